// Direction analysis of the eight-microphone array on plane waves of noise (tests/support's
// fixture), silence and independent noise.
#include "spac_chain.h"

#include "support/plane_wave.h"

#include <spac/mic_selector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using vexotest::MicArray;
using vexotest::PlaneWave;
using vexotest::SpacChain;

// Converts the metadata's radians to the degrees in which the fixture's sources are given.
constexpr double kRadToDeg = 180.0 / M_PI;

// Device type 0 simulates the first array and every other type the second, so the plane waves are
// heard at the same geometry the chain under test was built for.
MicArray arrayOf(int deviceType)
{
    return deviceType == 0 ? MicArray::Trelk0 : MicArray::Trelk1;
}

// Degrees between two azimuths, wrapped into 0..180.
double azimuthError(double a, double b)
{
    // The absolute difference folded into 0..360 and then taken the short way round; for example a
    // = 170, b = -170 gives 340, which becomes 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// Sweeps 24 azimuths, 15° apart, at three elevations for both devices. Every band must stay within
// ±π, but only bands 5..30 are held to 15°. The worst errors of every band are printed for
// inspection.
TEST(DirectionAnalysis, PlaneWavesReadTheirAzimuthInBandsFiveToThirty)
{
    for (int device : { 0, 1 }) {
        SpacChain chain(device);
        ASSERT_TRUE(chain.ready());
        // Maxima over all sources and frames, one per band. They feed only the printout and never
        // fail the test.
        double worst[SpacChain::kBands] = {}, worstElevation[SpacChain::kBands] = {};
        for (double elevation : { -30.0, 0.0, 30.0 })
            for (double azimuth = -180; azimuth < 180; azimuth += 15) {
                PlaneWave wave;
                wave.azimuth = azimuth;
                wave.elevation = elevation;
                // Eight hops of signal, so each source gets eight analysis frames.
                const auto slots = vexotest::planeWaveSlots(arrayOf(device), wave, 8 * SpacChain::kHop);
                for (size_t f = 0; f < 8; ++f) {
                    chain.analyse(slots, f);
                    if (f == 0)
                        continue; // the first frame holds half a frame of silence
                    for (int b = 0; b < SpacChain::kBands; ++b) {
                        const float a = chain.metadata->azimuth[b];
                        // The bound is float π rounded up slightly, so a reading of exactly ±π
                        // passes.
                        ASSERT_LE(std::fabs(a), 3.1415927f) << "band " << b;
                        const double error = azimuthError(a * kRadToDeg, azimuth);
                        worst[b] = std::max(worst[b], error);
                        // Elevation errors are recorded but not asserted.
                        worstElevation[b] = std::max(worstElevation[b],
                            std::fabs(chain.metadata->elevation[b] * kRadToDeg - elevation));
                        // Bands outside 5..30 are left out of the 15° check; they appear only in
                        // the printout.
                        if (b >= 5 && b <= 30) {
                            EXPECT_LE(error, 15.0) << "device " << device << " source (" << azimuth << ", "
                                                   << elevation << ") band " << b << " frame " << f;
                        }
                    }
                }
            }
        // Diagnostic output on stdout. It is not checked.
        std::printf("device %d, worst azimuth | elevation error per band (degrees):\n", device);
        for (int b = 0; b < SpacChain::kBands; ++b)
            std::printf("  %2d: %6.3f | %6.3f\n", b, worst[b], worstElevation[b]);
    }
}

// The low-band patterns are the cube's: on "trelk0" they read a quarter turn to the left until
// the offset turns them back. A source at 143.1° reads about -172° (-3.0 rad) before the offset,
// which takes it below -180° and back round to 2.4977873 rad.
TEST(DirectionAnalysis, FirstRevisionLowBandsReadAQuarterTurnOffBeforeTheOffset)
{
    // The second source is 2.4977873 rad (about 143.1°), given in degrees so it can be compared
    // with the analysis output after converting to degrees.
    for (double source : { 0.0, 2.4977873 * kRadToDeg }) {
        SCOPED_TRACE(testing::Message() << "source " << source);
        SpacChain chain(0);
        ASSERT_TRUE(chain.ready());
        // The first revision's azimuth offset is -π/4 rad, that is -45°.
        EXPECT_FLOAT_EQ(chain.fixed->azimuthOffset, -0.7853982f);
        PlaneWave wave;
        wave.azimuth = source;
        const auto slots = vexotest::planeWaveSlots(MicArray::Trelk0, wave, 4 * SpacChain::kHop);
        // Two frames are analysed and the second is checked, because frame 0 is partly silence.
        chain.analyse(slots, 0);
        chain.analyse(slots, 1);
        // Bands 1..12 are the low bands where device 0 rests at the offset (see the silence test).
        for (int b = 1; b < 13; ++b) {
            EXPECT_LE(azimuthError(chain.metadata->azimuth[b] * kRadToDeg, source), 2.0) << "band " << b;
            // A side check: the 143.1° source must come out wrapped to the positive side (above 2
            // rad) and not left as a reading near -π.
            EXPECT_GT(chain.metadata->azimuth[b], source > 90 ? 2.0f : -1.0f) << "band " << b;
        }
        // The offset is changed on the live chain, so the next frame shows the raw reading. This
        // shows the offset is read from the fixed data on each frame.
        chain.fixed->azimuthOffset = 0.0f;
        // Without the offset, the readings sit 45° on from the source. For 143.1° that is 188.1°,
        // which azimuthError matches against a reading near -171.9°.
        chain.analyse(slots, 2);
        for (int b = 1; b < 13; ++b)
            EXPECT_LE(azimuthError(chain.metadata->azimuth[b] * kRadToDeg, source + 45.0), 2.0)
                << "band " << b;
    }
}

TEST(DirectionAnalysis, SilenceGivesRestingDirectionsAndTheLowestRatio)
{
    for (int device : { 0, 1 }) {
        SpacChain chain(device);
        ASSERT_TRUE(chain.ready());
        // Eight channels of two hops of zeros, enough for one frame fully past the start.
        const std::vector<std::vector<float>> silence(8, std::vector<float>(2 * SpacChain::kHop, 0.0f));
        chain.analyse(silence, 0);
        chain.analyse(silence, 1);
        for (int b = 0; b < SpacChain::kBands; ++b) {
            SCOPED_TRACE(testing::Message() << "device " << device << " band " << b);
            // On device 0 the low bands rest at the offset itself, since a zero reading plus -π/4
            // gives -π/4. Every other band rests at zero.
            const float resting = device == 0 && b < 13 ? -0.7853982f : 0.0f;
            EXPECT_EQ(chain.metadata->azimuth[b], resting);
            EXPECT_EQ(chain.metadata->elevation[b], 0.0f);
            EXPECT_EQ(chain.metadata->analysisEnergy[b], 0.0f);
            // Silence gives the floor ratio 0.1 exactly, not zero.
            EXPECT_EQ(chain.metadata->ratio[b], 0.1f);
            // Every shift correlates alike: the first (-4 samples) is kept.
            EXPECT_EQ(chain.metadata->shiftIndex1[b], 0);
            // Index 0 is the first shift, -4 samples.
            EXPECT_EQ(chain.metadata->shiftIndex2[b], 0);
        }
    }
}

// Two separate chains, so the plane wave and the independent noise never share analysis state.
TEST(DirectionAnalysis, RatioSeparatesAPlaneWaveFromIndependentNoise)
{
    for (int device : { 0, 1 }) {
        SpacChain wave(device), diffuse(device);
        ASSERT_TRUE(wave.ready() && diffuse.ready());
        PlaneWave plane;
        plane.azimuth = 40;
        plane.elevation = 10;
        PlaneWave independent;
        independent.independent = true;
        // 64 frames are run on each chain before the ratios are read.
        const size_t frames = 64;
        const auto planeSlots = vexotest::planeWaveSlots(arrayOf(device), plane, frames * SpacChain::kHop);
        const auto noiseSlots
            = vexotest::planeWaveSlots(arrayOf(device), independent, frames * SpacChain::kHop);
        for (size_t f = 0; f < frames; ++f) {
            wave.analyse(planeSlots, f);
            diffuse.analyse(noiseSlots, f);
        }
        // Only bands 5..14 are held to the ratio bounds.
        for (int b = 5; b <= 14; ++b) {
            EXPECT_GT(wave.metadata->ratio[b], 0.5f) << "device " << device << " band " << b;
            EXPECT_LT(diffuse.metadata->ratio[b], 0.3f) << "device " << device << " band " << b;
        }
        // Band 31 is expected to repeat band 30's ratio and shifts exactly.
        EXPECT_EQ(wave.metadata->ratio[31], wave.metadata->ratio[30]);
        EXPECT_EQ(wave.metadata->shiftIndex1[31], wave.metadata->shiftIndex1[30]);
        EXPECT_EQ(wave.metadata->shiftIndex2[31], wave.metadata->shiftIndex2[30]);
    }
}

// The best shift of each pair matches the later arrival of the triplet's second and third
// microphones (bands below 1.7 kHz, where a band's phase is unambiguous over the shifts).
TEST(DirectionAnalysis, TimeShiftsFollowTheTripletDelays)
{
    // Device 1 only; micDelaySamples is asked about the second array.
    SpacChain chain(1);
    ASSERT_TRUE(chain.ready());
    for (double azimuth : { -150.0, -60.0, 20.0, 100.0 }) {
        PlaneWave wave;
        wave.azimuth = azimuth;
        wave.elevation = 15;
        const auto slots = vexotest::planeWaveSlots(MicArray::Trelk1, wave, 4 * SpacChain::kHop);
        chain.analyse(slots, 0);
        chain.analyse(slots, 1);
        for (int b = 5; b <= 14; ++b) {
            float gains[3];
            int32_t mics[3];
            // The selector takes degrees, so the analysed radians are converted with the same
            // float π.
            micSelectorGetTriplet(chain.fixed->micSelector, gains, mics,
                chain.metadata->azimuth[b] / 3.1415927f * 180.0f,
                chain.metadata->elevation[b] / 3.1415927f * 180.0f);
            // Arrival delays in samples, made relative to the triplet's first microphone.
            const double first = vexotest::micDelaySamples(MicArray::Trelk1, mics[0], wave);
            const double later1 = vexotest::micDelaySamples(MicArray::Trelk1, mics[1], wave) - first;
            const double later2 = vexotest::micDelaySamples(MicArray::Trelk1, mics[2], wave) - first;
            SCOPED_TRACE(testing::Message() << "azimuth " << azimuth << " band " << b);
            // Shift index minus 4 is the shift in samples (index 0 is -4). It must be within one
            // sample of the true delay.
            EXPECT_NEAR(chain.metadata->shiftIndex1[b] - 4, later1, 1.0);
            EXPECT_NEAR(chain.metadata->shiftIndex2[b] - 4, later2, 1.0);
        }
    }
}

TEST(DirectionAnalysis, DecoderKeepsTransmittedDirectionsAndFindsTheSameShifts)
{
    // Two chains on device 1: one analyses, and the other only transforms and then runs the
    // decoder-side analysis.
    SpacChain analysed(1), decoded(1);
    ASSERT_TRUE(analysed.ready() && decoded.ready());
    PlaneWave wave;
    wave.azimuth = -70;
    wave.elevation = -20;
    const auto slots = vexotest::planeWaveSlots(MicArray::Trelk1, wave, 2 * SpacChain::kHop);
    analysed.analyse(slots, 0);
    analysed.analyse(slots, 1);
    // The decoded chain's metadata gets the transmitted directions plus a ratio of 0.42 that the
    // analysis would not give, so any overwrite would show.
    SpatialMetaData* md = decoded.metadata;
    for (int b = 0; b < SpacChain::kBands; ++b) {
        md->azimuth[b] = analysed.metadata->azimuth[b];
        md->elevation[b] = analysed.metadata->elevation[b];
        md->ratio[b] = 0.42f;
    }
    // Only the transform runs here, filling the spectra for frames 0 and 1 without touching the
    // metadata.
    decoded.transform(slots, 0);
    decoded.transform(slots, 1);
    // The decoder keeps direction and ratio, and recomputes energy and shifts from the spectra.
    // These must match the analysing chain bit for bit.
    directionAnalysisDecoder(decoded.analysis, md, decoded.fixed, decoded.spectra);
    for (int b = 0; b < SpacChain::kBands; ++b) {
        SCOPED_TRACE(testing::Message() << "band " << b);
        EXPECT_EQ(md->azimuth[b], analysed.metadata->azimuth[b]);
        EXPECT_EQ(md->elevation[b], analysed.metadata->elevation[b]);
        EXPECT_EQ(md->ratio[b], 0.42f);
        EXPECT_EQ(md->analysisEnergy[b], analysed.metadata->analysisEnergy[b]);
        EXPECT_EQ(md->shiftIndex1[b], analysed.metadata->shiftIndex1[b]);
        EXPECT_EQ(md->shiftIndex2[b], analysed.metadata->shiftIndex2[b]);
    }
}

} // namespace
