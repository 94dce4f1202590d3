// Spatial synthesis: direct and ambient split by the ratio, panning by table and by VBAP, and the
// transient detector's moves from the ambient channels to their dry loudspeakers.
#include <spac/ambient_channels.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// kBins is the bin count of a 1024-point transform, and kDegree converts degrees to radians.
constexpr int kBins = 513;
constexpr int kBands = 32;
constexpr float kDegree = 3.1415927f / 180.0f;

// Owns `count` channels of real and imaginary bins, with `split` pointing into them, so the
// vectors must not be resized after construction.
struct Spectra {
    Spectra(int count)
        : re(size_t(count), std::vector<float>(kBins))
        , im(size_t(count), std::vector<float>(kBins))
    {
        for (int c = 0; c < count; ++c)
            split.push_back({ re[size_t(c)].data(), im[size_t(c)].data() });
    }
    // Sums the squared magnitudes over all 513 bins in double precision.
    double energy(int c) const
    {
        double e = 0;
        for (int k = 0; k < kBins; ++k)
            e += double(re[size_t(c)][size_t(k)]) * re[size_t(c)][size_t(k)]
                + double(im[size_t(c)][size_t(k)]) * im[size_t(c)][size_t(k)];
        return e;
    }
    // Puts `value` in the real part of every bin, or only in `onlyBin` when it is not negative,
    // and clears the imaginary parts.
    void fill(float value, int onlyBin = -1)
    {
        for (auto& channel : re)
            for (int k = 0; k < kBins; ++k)
                channel[size_t(k)] = onlyBin < 0 || k == onlyBin ? value : 0.0f;
        for (auto& channel : im)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }
    std::vector<std::vector<float>> re, im;
    std::vector<DSPSplitComplex> split;
};

// The "trelk1" array feeding `speakers` outputs and `ambient` channels; loudspeaker mode when
// angles are given (VBAP), binaural mode with a caller-filled table otherwise.
struct Rig {
    // `ok` becomes true only after every set-up step succeeds; an early return leaves it false,
    // and the destructor still frees whatever was made.
    Rig(int speakers, int ambient, const std::vector<float>& azimuths = {})
        : mics(8)
        , speakerSpectra(speakers)
        , ambientSpectra(ambient)
        , targets(size_t(ambient))
    {
        const bool binaural = azimuths.empty();
        initFixedSpatialData(&fixed, kBands, 8, speakers, 20, 1024, 1);
        initSpatialSynthData(&synth, speakers, ambient, 8, kBands, 15, kBins, true, binaural, 1);
        initSpatialMetaData(&metadata, kBands);
        if (!fixed || !synth || !metadata || initMicSelectorForSpac(fixed) != 0)
            return;
        // Loudspeaker angles must be set before initVbapForSynth, which reads them from the fixed
        // record.
        for (int s = 0; s < int(azimuths.size()); ++s)
            setSpeakerAngles(fixed, s, azimuths[size_t(s)], 0.0f);
        if (!binaural && initVbapForSynth(synth, fixed) != 0)
            return;
        // Each ambient channel's dry loudspeaker is its index modulo the loudspeaker count, e.g. 4
        // channels on 2 loudspeakers give 0, 1, 0, 1.
        for (int c = 0; c < ambient; ++c)
            targets[size_t(c)] = c % speakers;
        for (int b = 0; b < kBands; ++b)
            metadata->shiftIndex1[b] = metadata->shiftIndex2[b] = 4; // no shift
        setDirection(0, 0);
        setRatio(0.5f);
        ok = true;
    }
    ~Rig()
    {
        unInitMicSelectorForSpac(fixed);
        freeFixedSpatialData(fixed);
        freeSpatialSynthData(synth);
        freeSpatialMetaData(metadata);
    }
    void setDirection(float azimuth, float elevation)
    {
        for (int b = 0; b < kBands; ++b) {
            // Raw and rotated angles are set together so either one the synthesis reads gives the
            // same direction.
            metadata->azimuth[b] = metadata->rotatedAzimuth[b] = azimuth * kDegree;
            metadata->elevation[b] = metadata->rotatedElevation[b] = elevation * kDegree;
        }
    }
    void setRatio(float ratio)
    {
        for (int b = 0; b < kBands; ++b)
            metadata->ratio[b] = ratio;
    }
    // Every frame reuses the same weights, which give each frame's gains alone.
    void run(int frames = 1)
    {
        for (int f = 0; f < frames; ++f)
            spatialSynth(synth, metadata, fixed, mics.split.data(), newWeight, oldWeight,
                speakerSpectra.split.data(), ambientSpectra.split.data(), targets.data());
    }

    bool ok = false;
    FixedSpacData* fixed = nullptr;
    SynthesisData* synth = nullptr;
    SpatialMetaData* metadata = nullptr;
    Spectra mics, speakerSpectra, ambientSpectra;
    std::vector<int32_t> targets;
    float newWeight[kBands]
        = { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    float oldWeight[kBands] = {};
};

// Azimuths in degrees for the five loudspeakers, indexed 0 to 4 as listed.
const std::vector<float> kFiveZero = { 30, -30, 0, 110, -110 };

// With ratio 1, after three frames the ambient channels hold exactly zero energy while loudspeaker
// 0 still gets signal.
TEST(SpatialSynthesis, RatioOneLeavesNoAmbience)
{
    Rig rig(5, 4, kFiveZero);
    ASSERT_TRUE(rig.ok);
    rig.setRatio(1.0f);
    rig.mics.fill(1.0f);
    rig.run(3);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(rig.ambientSpectra.energy(c), 0.0) << c;
    EXPECT_GT(rig.speakerSpectra.energy(0), 0.0);
}

TEST(SpatialSynthesis, VbapPansTheDirectSoundToTheNearestLoudspeaker)
{
    Rig rig(5, 4, kFiveZero);
    ASSERT_TRUE(rig.ok);
    rig.setRatio(1.0f);
    rig.mics.fill(1.0f);
    // Each loudspeaker's own azimuth must put more than 99% of the output energy on that
    // loudspeaker.
    for (int s = 0; s < 5; ++s) {
        rig.setDirection(kFiveZero[size_t(s)], 0);
        rig.run(); // new weight 1, old 0: this frame's gains alone
        double total = 0;
        for (int t = 0; t < 5; ++t)
            total += rig.speakerSpectra.energy(t);
        EXPECT_GT(rig.speakerSpectra.energy(s), 0.99 * total) << "loudspeaker " << s;
    }
}

// Two loudspeakers whose table gains are cos and sin of a quarter turn spread over the 6660
// directions: the ratio of their spectra gives back the table row a direction reads.
TEST(SpatialSynthesis, BinauralTableRowOfARotatedDirection)
{
    Rig rig(2, 2);
    ASSERT_TRUE(rig.ok);
    // Trace: the gains are cos a and sin a with a = (k + 0.5)/6660·π/2, so atan2 returns a and
    // a/(π/2)·6660 = k + 0.5, which truncates to k; the half step keeps truncation away from a row
    // boundary.
    for (int k = 0; k < rig.synth->numDirections; ++k) {
        const double angle = (k + 0.5) / 6660.0 * M_PI / 2;
        rig.synth->gainTable[0][k] = float(std::cos(angle));
        rig.synth->gainTable[1][k] = float(std::sin(angle));
    }
    rig.setRatio(1.0f);
    rig.mics.fill(1.0f);
    // A NaN azimuth is expected to read the same row as azimuth 0, and a NaN elevation row 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float azimuth, elevation; // degrees
        int row;
    } cases[] = {
        { 0, 0, 3240 },
        { 0.99f, 0, 3240 },
        { 1.01f, 0, 3241 },
        { -0.5f, 0, 3240 },
        { 359.5f, 0, 3240 },
        { 180, 0, 3330 },
        { -92, 0, 3374 },
        { 0, 90, 6480 },
        { 0, -90, 0 },
        { 0, 2.6f, 3420 },
        { 0, 120, 0 },
        { nan, 0, 3240 },
        { 0, nan, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.azimuth << ", " << c.elevation << ")");
        for (int b = 0; b < kBands; ++b) {
            rig.metadata->rotatedAzimuth[b] = c.azimuth * kDegree;
            rig.metadata->rotatedElevation[b] = c.elevation * kDegree;
        }
        rig.run();
        const int bin = 100; // band 21: energy normalisation, so the ratio is the table's
        const double angle = std::atan2(rig.speakerSpectra.re[1][bin], rig.speakerSpectra.re[0][bin]);
        EXPECT_EQ(int(angle / (M_PI / 2) * 6660.0), c.row);
    }
}

// A steady tone after it settles: with the binaural settings nothing leaves the ambient
// channels; with the loudspeaker ones a fifth of each bin moves to the channel's loudspeaker.
TEST(SpatialSynthesis, SteadyToneStaysAmbientExceptTheLoudspeakerFifth)
{
    // Both rigs have four ambient channels and differ only in the mode and the loudspeaker count.
    Rig binaural(2, 4), speakers(5, 4, kFiveZero);
    ASSERT_TRUE(binaural.ok && speakers.ok);
    for (Rig* rig : { &binaural, &speakers }) {
        rig->setRatio(0.0f);
        // Only bin 40 carries a value, and 40 frames let the detector settle on the steady tone.
        rig->mics.fill(0.3f, 40);
        rig->run(40);
    }
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(testing::Message() << "ambient channel " << c);
        const float kept = speakers.ambientSpectra.re[size_t(c)][40];
        const float whole = binaural.ambientSpectra.re[size_t(c)][40];
        ASSERT_NE(whole, 0.0f);
        // Trace: the loudspeaker rig keeps 0.8 of the binaural rig's ambient bin, and its target
        // loudspeaker gets 0.25 of what was kept, i.e. 0.25·0.8 = 0.2, the fifth that moved.
        EXPECT_NEAR(kept / whole, 0.8f, 1e-5f);
        // Ratio 0: the loudspeakers hold only what moved.
        const int target = speakers.targets[size_t(c)];
        EXPECT_NEAR(speakers.speakerSpectra.re[size_t(target)][40], 0.25f * kept, 1e-6f);
        // In binaural mode with ratio 0 and nothing moved, both loudspeakers stay silent.
        EXPECT_EQ(binaural.speakerSpectra.energy(0) + binaural.speakerSpectra.energy(1), 0.0);
    }
}

TEST(SpatialSynthesis, ClickOnsetMovesMostlyToTheDryLoudspeaker)
{
    for (bool binaural : { true, false }) {
        SCOPED_TRACE(binaural ? "binaural" : "loudspeakers");
        // Binaural mode uses four loudspeakers so each of the four ambient channels gets its own
        // target; five loudspeakers give targets 0 to 3 in either mode.
        Rig rig(binaural ? 4 : 5, 4, binaural ? std::vector<float> {} : kFiveZero);
        ASSERT_TRUE(rig.ok);
        rig.setRatio(0.0f);
        rig.mics.fill(0.0f);
        // Five silent frames come first so the jump to all ones is an onset.
        rig.run(5);
        rig.mics.fill(1.0f);
        rig.run();
        for (int c = 0; c < 4; ++c)
            EXPECT_GT(rig.speakerSpectra.energy(rig.targets[size_t(c)]), 2.0 * rig.ambientSpectra.energy(c))
                << c;
    }
}

TEST(SpatialSynthesis, LimitsAndFailedVbapSetUp)
{
    SynthesisData* s = nullptr;
    // 33 bands exceed the band limit.
    initSpatialSynthData(&s, 36, 8, 8, 33, 15, kBins, true, true, 0);
    EXPECT_EQ(s, nullptr);
    // A fifth argument of 16 is refused where 15 is accepted.
    initSpatialSynthData(&s, 36, 8, 8, 32, 16, kBins, true, true, 0);
    EXPECT_EQ(s, nullptr);
    freeSpatialSynthData(nullptr);
    // Two loudspeakers 5° apart cannot be panned between.
    Rig rig(2, 2, { 2.5f, -2.5f });
    EXPECT_FALSE(rig.ok);
    // Calling initVbapForSynth again still fails with 1 and leaves no VBAP data.
    EXPECT_EQ(initVbapForSynth(rig.synth, rig.fixed), 1);
    EXPECT_EQ(rig.synth->vbap, nullptr);
}

} // namespace
