// Binaural rendering kernels: direct/ambient split, distance low-pass, direction index, panning
// with band renormalisation, cardioid ambient spreading and the ear renderer's refusals.
#include <dsp/amb_synth.h>
#include <dsp/binaural_common.h>
#include <dsp/binaural_ears.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/distance_lowpass.h>
#include <dsp/pan_data.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// The 513 bins are the half-spectrum (512 + 1) of the 1024-point frames used throughout these
// tests.
constexpr int kBins = 513;

float rad(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Fills both parts with constants, so the tests can tell which bins a kernel wrote or cleared. The
// views returned by `split` stay valid only while the vectors are neither moved nor resized.
struct Spectrum {
    Spectrum(float re = 0.0f, float im = 0.0f)
        : re(kBins, re)
        , im(kBins, im)
    {
    }
    DSPSplitComplex split() { return { re.data(), im.data() }; }
    std::vector<float> re, im;
};

TEST(DirAmbGains, RatiosDistancesAndChannelGains)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* label;
        float ratio, distance;
        uint8_t byDistance;
        float channelGain, direct, ambient;
    };
    // Across the cases, the direct gain is 0.8952·(1/d)^0.74, with d held between 0.25 and 100 m
    // and NaN read as 1 m. For example, 1000 m gives 0.8952·0.01^0.74 ≈ 0.0296. The ambient pieces
    // (0.2574 and 0.5545 scalings) agree at 10 m.
    const float near = 0.8952f * std::pow(4.0f, 0.74f);
    // When the distance flag is off, the expected values fit direct = √ratio and ambient = 0.5·√(1
    // − ratio). For example, 0.83 gives √0.83 = 0.9110 and 0.5·√0.17 = 0.2062, both then scaled by
    // the channel gain.
    const Case cases[] = {
        { "ratio 1", 1.0f, 5.0f, 0, 1.0f, 1.0f, 0.0f },
        { "ratio 0", 0.0f, 5.0f, 0, 1.0f, 0.0f, 0.5f },
        { "default ratio", 0.83f, 1.0f, 0, 1.0f, 0.9110f, 0.2062f },
        { "0.1 m is 0.25 m", 0.5f, 0.1f, 1, 1.0f, near, 0.2574f * 0.5f },
        { "1000 m is 100 m", 0.5f, 1000.0f, 1, 1.0f, 0.8952f * std::pow(0.01f, 0.74f),
            0.5545f * 0.5f * 0.1f },
        { "pieces meet at 10 m", 0.5f, 10.0f, 1, 1.0f, 0.8952f * std::pow(0.1f, 0.74f),
            0.2574f * 0.5f * std::pow(0.1f, 0.1667f) },
        { "infinite is 100 m", 0.5f, inf, 1, 1.0f, 0.8952f * std::pow(0.01f, 0.74f), 0.5545f * 0.5f * 0.1f },
        { "NaN is 1 m", 0.5f, nan, 1, 1.0f, 0.8952f, 0.2574f * 0.5f },
        { "channel gain", 1.0f, 5.0f, 0, 0.5f, 0.5f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The outputs start at -1, so a case that writes nothing fails.
        float direct = -1, ambient = -1;
        computeDirAmbGains(&c.ratio, &c.distance, &c.byDistance, &direct, &ambient, 12, 1, &c.channelGain);
        EXPECT_NEAR(direct, c.direct, 1e-4f);
        EXPECT_NEAR(ambient, c.ambient, 1e-4f);
    }
    // Without a channel-gain array nothing is scaled.
    const float ratio = 0.83f, distance = 1.0f;
    const uint8_t off = 0;
    float direct = 0, ambient = 0;
    computeDirAmbGains(&ratio, &distance, &off, &direct, &ambient, 12, 1, nullptr);
    EXPECT_NEAR(direct, 0.9110f, 1e-4f);
}

TEST(DistanceLowpass, TablesByRoundedDistance)
{
    DistanceLowpassFilter* f = nullptr;
    initDistanceLowpassFilter(&f, 1024, 48000);
    ASSERT_TRUE(f);
    struct Case {
        float distance;
        uint8_t enabled;
        int table; // -1: untouched
    };
    // Distances of 10 m or less, disabled inputs and NaN leave the spectrum untouched. Beyond
    // that, the rounded distance picks the table: 10.4 picks table 10, and 150 and 1e30 both clamp
    // to table 99.
    const Case cases[] = { { 10.0f, 1, -1 }, { 10.4f, 1, 10 }, { 11.0f, 1, 11 }, { 150.0f, 1, 99 },
        { 1e30f, 1, 99 }, { 50.0f, 0, -1 }, { std::numeric_limits<float>::quiet_NaN(), 1, -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Starting from re 1 and im -1, the output should be g and -g, which shows one real gain
        // applied to both parts.
        Spectrum s(1.0f, -1.0f);
        DSPSplitComplex split = s.split();
        applyDistanceLowpassFilter(f, &split, &c.distance, &c.enabled, 1);
        for (int j : { 0, 100, 512 }) {
            const float g = c.table < 0 ? 1.0f : f->gainTables[c.table][j];
            EXPECT_EQ(s.re[size_t(j)], g);
            EXPECT_EQ(s.im[size_t(j)], -g);
        }
    }
    // Table 10 passes Nyquist unchanged and later tables attenuate it more. Within table 99, bin 1
    // is louder than bin 512, which makes it a low-pass.
    EXPECT_EQ(f->gainTables[10][512], 1.0f);
    EXPECT_LT(f->gainTables[11][512], 1.0f);
    EXPECT_LT(f->gainTables[99][512], f->gainTables[50][512]);
    EXPECT_GT(f->gainTables[99][1], f->gainTables[99][512]);
    freeDistanceLowpassFilter(f);
}

TEST(PanDirectionIndex, GridSteps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float azimuth, elevation;
        int index;
    };
    // The expected indices fit row·180 + column. The row is round(el/5°) + 18, giving 37 rows, and
    // the column is round(az/2°) mod 180, giving 37 × 180 = 6660 cells. For example, az -90° gives
    // 270/2 = 135, and 359.5° rounds to 180, which wraps to 0. NaN counts as 0 in either angle,
    // and huge values give index 0.
    const Case cases[] = {
        { rad(-0.5f), 0, 18 * 180 },
        { rad(359.5f), 0, 18 * 180 },
        { rad(0.98f), 0, 18 * 180 },
        { rad(1.02f), 0, 18 * 180 + 1 },
        { rad(90.0f), rad(90.0f), 36 * 180 + 45 },
        { rad(-90.0f), rad(-90.0f), 135 },
        { nan, 0, 18 * 180 },
        { rad(10.0f), nan, 18 * 180 + 5 },
        { 1e30f, 0, 0 }, // off the table
        { 0, -1e30f, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(panDirectionIndex(c.azimuth, c.elevation, 6660), c.index)
            << c.azimuth << " " << c.elevation;
}

// Four loudspeakers with 32 bands. The outputs are preset to 9, so any bin left unwritten shows
// up. `speakers` points into `out`, so a Panner must not be copied.
struct Panner {
    Panner()
    {
        initPanData(&pan, 4, 1024, 32, 15, 6660);
        for (int s = 0; s < 4; ++s)
            speakers.push_back(out[s].split());
    }
    ~Panner() { freePanData(pan); }

    void run(Spectrum& input, float azimuth, float direct)
    {
        DSPSplitComplex in = input.split();
        const float elevation = 0.0f;
        std::vector<float> bandGains(32, 1.0f);
        panSources(pan, &in, 1, speakers.data(), &azimuth, &elevation, &direct, bandGains.data());
    }

    PanData* pan = nullptr;
    Spectrum out[4] = { Spectrum(9), Spectrum(9), Spectrum(9), Spectrum(9) };
    std::vector<DSPSplitComplex> speakers;
};

TEST(PanSources, SingleLoudspeakerTakesTheSourceUnchanged)
{
    Panner p;
    ASSERT_TRUE(p.pan);
    const int front = 18 * 180;
    // This is the az 0°, el 0° cell. The expectations assume the other loudspeakers' entries there
    // stay zero.
    p.pan->gainTable[2][front] = 1.0f;
    Spectrum input(0.5f, -0.25f);
    p.run(input, 0.0f, 1.0f);
    for (int s = 0; s < 4; ++s)
        for (int n : { 0, 36, 37, 512 }) {
            EXPECT_NEAR(p.out[s].re[size_t(n)], s == 2 ? 0.5f : 0.0f, 1e-6f) << s << " " << n;
            EXPECT_NEAR(p.out[s].im[size_t(n)], s == 2 ? -0.25f : 0.0f, 1e-6f);
        }
    // A silent direct part leaves every loudspeaker clear.
    p.run(input, 0.0f, 0.0f);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(p.out[s].re[0], 0.0f);
}

TEST(PanSources, LowBandsMoveFromAmplitudeToEnergyNormalisation)
{
    Panner p;
    const int front = 18 * 180;
    // The gains 0.6 and 0.8 already have squares that sum to 1 (0.36 + 0.64) but amplitudes that
    // sum to 1.4. So a low band rescales them so that g0^p + g1^p = 1, while the highest bands use
    // them as they are.
    p.pan->gainTable[0][front] = 0.6f;
    p.pan->gainTable[1][front] = 0.8f;
    Spectrum input(1.0f, 0.0f);
    p.run(input, 0.0f, 1.0f);
    auto sumAt = [&](int bin, double power) {
        return std::pow(double(p.out[0].re[size_t(bin)]), power)
            + std::pow(double(p.out[1].re[size_t(bin)]), power);
    };
    // Bins 0, 36 and 37 fall in bands 0, 14 and 15. The exponent p rises from about 1 to 2, so
    // band 0 gives roughly 0.6/1.4 ≈ 0.43 and 0.8/1.4 ≈ 0.57.
    EXPECT_NEAR(sumAt(0, 1.0045), 1.0, 1e-3); // band 0: p about 1, amplitudes sum to 1
    EXPECT_NEAR(sumAt(36, 1.9874), 1.0, 1e-3); // band 14: p about 2
    EXPECT_NEAR(sumAt(37, 2.0), 1.0, 1e-6); // band 15 on: the table's own energy normalisation
    EXPECT_NEAR(p.out[1].re[512], 0.8f, 1e-6f);
}

TEST(AmbientSynthesis, CardioidAroundTheDecorrelatorTargets)
{
    DecorrData* decorr = nullptr;
    initDecorrData(&decorr, 512, 4096, 12, 1);
    ASSERT_TRUE(decorr);
    // All 36 loudspeakers face front except 4 and 30. The expected target directions fit the unit
    // vector (cos el cos az, cos el sin az, sin el), so channel 1's front loudspeaker gives x = 1.
    std::vector<float> speakerAz(36, 0.0f), speakerEl(36, 0.0f);
    speakerAz[4] = rad(90.0f); // decorrelator 0 feeds loudspeaker 4
    speakerEl[30] = rad(90.0f); // decorrelator 11 feeds loudspeaker 30
    AmbSynthData* amb = nullptr;
    initAmbSynthData(&amb, 1024, 12);
    ASSERT_TRUE(amb);
    computeFixedAmbSynthData(amb, decorr, 12, speakerAz.data(), speakerEl.data());
    EXPECT_NEAR(amb->dirY[0], 1.0f, 1e-6f);
    EXPECT_NEAR(amb->dirZ[11], 1.0f, 1e-6f);
    EXPECT_NEAR(amb->dirX[1], 1.0f, 1e-6f);

    Spectrum input(2.0f, 1.0f);
    DSPSplitComplex in = input.split();
    std::vector<Spectrum> out(12, Spectrum(7));
    std::vector<DSPSplitComplex> outs;
    for (auto& o : out)
        outs.push_back(o.split());
    // A source at +y: full weight on channel 0, half on the horizontal front ones.
    const float x = 0, y = 1, z = 0, gain = 0.5f;
    std::vector<float> bandGains(32, 1.0f);
    bandGains[31] = 0.25f;
    // With no band limits and a count of 0, the outputs, preset to 7, are only cleared.
    synthesizeAmbient(amb, &in, 1, outs.data(), &x, &y, &z, &gain, bandGains.data(), nullptr, 0);
    EXPECT_EQ(out[0].re[0], 0.0f); // no bands: cleared only
    // Band b's limit is b, and band 31 reaches 512. So bin 0 takes band 0's gain, and bin 512
    // takes band 31's 0.25, giving 2·0.5·1·0.25 = 0.25.
    int32_t limits[32];
    for (int b = 0; b < 32; ++b)
        limits[b] = b == 31 ? 512 : b;
    synthesizeAmbient(amb, &in, 1, outs.data(), &x, &y, &z, &gain, bandGains.data(), limits, 32);
    EXPECT_NEAR(out[0].re[0], 1.0f, 1e-6f);
    EXPECT_NEAR(out[0].im[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1].re[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[0].re[512], 0.25f, 1e-6f);
    freeAmbSynthData(amb);
    freeDecorrData(decorr);
}

TEST(CommonBinauralData, SizesAndRefusals)
{
    CommonBinauralData* d = nullptr;
    // Arguments are 5 inputs and 36 loudspeakers with sizes 1024 and 512. The fields read here
    // must start at zero. A size of 1000 and -1 inputs are both refused and leave `d` null.
    initCommonBinauralData(&d, 5, 36, 1024, 512, 12);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numInputs, 5);
    EXPECT_EQ(d->directGains[4], 0.0f);
    EXPECT_EQ(d->distanceEnabled[4], 0);
    EXPECT_EQ(d->speakerSignals[35][511], 0.0f);
    EXPECT_EQ(d->rightOut[511], 0.0f);
    freeCommonBinauralData(d);
    initCommonBinauralData(&d, 5, 36, 1000, 512, 12);
    EXPECT_EQ(d, nullptr);
    initCommonBinauralData(&d, -1, 36, 1024, 512, 12);
    EXPECT_EQ(d, nullptr);
    PanData* pan = nullptr;
    initPanData(&pan, 36, 2048, 32, 15, 6660); // the band limits end at 512
    EXPECT_EQ(pan, nullptr);
    freeCommonBinauralData(nullptr);
    freePanData(nullptr);
}

TEST(BinauralEars, RefusesSizesAndTablesItCannotRender)
{
    struct Sizes {
        const char* label;
        int inputs, ambient, n, hop, decorrelatorFft;
    };
    // Each set must leave `d` null, including a size that is not a power of two, a hop that is not
    // half the size, and a decorrelator size that is not whole hops or is shorter than a hop.
    const Sizes refused[] = {
        { "1000 points", 5, 12, 1000, 500, 4000 },
        { "hop not half", 5, 12, 1024, 256, 4096 },
        { "decorrelator size not whole hops", 5, 12, 1024, 512, 4000 },
        { "decorrelator shorter than a hop", 5, 12, 1024, 512, 256 },
        { "negative inputs", -1, 12, 1024, 512, 4096 },
    };
    for (const Sizes& c : refused) {
        SCOPED_TRACE(c.label);
        BinauralEarsData* d = nullptr;
        initBinauralEarsData(&d, c.inputs, c.ambient, c.n, c.hop, c.decorrelatorFft);
        EXPECT_EQ(d, nullptr);
    }
    freeBinauralEarsData(nullptr);

    // Tables whose sizes or targets do not fit the record are refused too.
    PanData* pan = nullptr;
    AmbSynthData* amb = nullptr;
    initPanData(&pan, 36, 1024, 32, 15, 6660);
    initAmbSynthData(&amb, 1024, 12);
    struct Tables {
        const char* label;
        int loudspeakers, hrtfHop, decorrelatorFft;
        int expected;
    };
    // `prepareBinauralEars` returns 0 for matching tables and 1 for each mismatch. The panner and
    // ambient tables are built once and shared by every case.
    const Tables tables[] = {
        { "matching", 36, 512, 4096, 0 },
        { "targets past the loudspeakers", 12, 512, 4096, 1 },
        { "HRTFs of another hop", 36, 256, 4096, 1 },
        { "decorrelators longer than the record", 36, 512, 8192, 1 },
    };
    for (const Tables& t : tables) {
        SCOPED_TRACE(t.label);
        BinauralEarsData* d = nullptr;
        ConvToBinData* hrtf = nullptr;
        DecorrData* decorr = nullptr;
        initBinauralEarsData(&d, 5, 12, 1024, 512, 4096);
        // The HRTF set is built with a length of twice its hop, so a 256 hop differs from the
        // record's 512.
        initConvToBinData(&hrtf, t.loudspeakers, 2 * t.hrtfHop, t.hrtfHop);
        initDecorrData(&decorr, 512, t.decorrelatorFft, 12, 1);
        ASSERT_TRUE(d && hrtf && decorr && pan && amb);
        EXPECT_EQ(prepareBinauralEars(d, pan, hrtf, amb, decorr), t.expected);
        freeBinauralEarsData(d);
        freeConvToBinData(hrtf);
        freeDecorrData(decorr);
    }
    freePanData(pan);
    freeAmbSynthData(amb);
}

} // namespace
