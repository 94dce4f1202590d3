// The stereo pair of the eight-microphone analysis: per band the two chosen microphones take the
// gain that matches their energy to their share of the whole array's (at most +6 dB).
#include <spac/spac_data.h>
#include <spac/stereo_equalizer.h>

#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kBins = 513;

TEST(StereoEqualizer, PairTakesItsShareOfTheArrayEnergy)
{
    FixedSpacData* fixed = nullptr;
    initFixedSpatialData(&fixed, 32, 8, 36, 20, 1024, 1);
    StereoEqualizerData* eq = nullptr;
    // Microphones 0 and 6 form the chosen pair among 8, over 32 bands.
    initStereEqualizerData(&eq, fixed, 32, 8, 0, 6);
    SpatialMetaData* md = nullptr;
    initSpatialMetaData(&md, 32);
    ASSERT_TRUE(fixed && eq && md);

    struct Case {
        const char* name;
        float pairEnergy; // of each chosen microphone
        float total; // of all eight
        float gain;
    };
    // Trace: the gain is sqrt(0.25·total / pair energy), with the pair energy being both chosen
    // microphones together; equal gives 0.25·8/2 = 1, twice as loud gives sqrt(2.5/4), a silent
    // pair is capped at 2 (+6 dB), and a silent array gives 0.
    const Case cases[] = {
        { "equal energies", 1.0f, 8.0f, 1.0f },
        { "pair twice as loud", 2.0f, 10.0f, std::sqrt(0.25f * 10.0f / 4.0f) },
        { "pair silent", 0.0f, 6.0f, 2.0f },
        { "all silent", 0.0f, 0.0f, 0.0f },
    };
    std::vector<std::vector<float>> re(8, std::vector<float>(kBins)), im = re;
    std::vector<DSPSplitComplex> mics(8);
    for (int m = 0; m < 8; ++m) {
        for (int k = 0; k < kBins; ++k) {
            // Microphone m's real part is m + 1, so output 0 reads 1 times the gain and output 1
            // (microphone 6) reads 7; the imaginary parts vary with the bin.
            re[size_t(m)][size_t(k)] = float(m + 1);
            im[size_t(m)][size_t(k)] = -float(k % 7);
        }
        mics[size_t(m)] = { re[size_t(m)].data(), im[size_t(m)].data() };
    }
    std::vector<float> outRe[2] = { std::vector<float>(kBins), std::vector<float>(kBins) };
    std::vector<float> outIm[2] = { std::vector<float>(kBins), std::vector<float>(kBins) };
    DSPSplitComplex outputs[2]
        = { { outRe[0].data(), outIm[0].data() }, { outRe[1].data(), outIm[1].data() } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int b = 0; b < 32; ++b) {
            md->analysisEnergy[b] = c.total;
            for (int m = 0; m < 8; ++m)
                md->analysisMicEnergy[m][b] = m == 0 || m == 6 ? c.pairEnergy : 0.5f;
        }
        processStereoEqualizer(eq, md, mics.data(), outputs);
        for (int k : { 0, 1, 100, 512 }) {
            EXPECT_NEAR(outRe[0][size_t(k)], 1.0f * c.gain, 1e-5f) << k;
            EXPECT_NEAR(outRe[1][size_t(k)], 7.0f * c.gain, 1e-5f) << k;
            EXPECT_NEAR(outIm[1][size_t(k)], -float(k % 7) * c.gain, 1e-5f) << k;
        }
    }

    // `refused` starts as `eq` so the check proves the refusal writes null, while `eq` is kept to
    // be freed.
    StereoEqualizerData* refused = eq;
    initStereEqualizerData(&refused, fixed, 32, 8, 0, 8); // no microphone 8
    EXPECT_EQ(refused, nullptr);
    freeStereoEqualizerData(eq);
    freeSpatialMetaData(md);
    freeFixedSpatialData(fixed);
}

} // namespace
