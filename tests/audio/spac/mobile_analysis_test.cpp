// The compact devices' encoder and its analysis front on plane waves of noise heard at each
// device's microphone positions (tests/support's fixture without directivity): lags, azimuths,
// front/back decisions, coherence and ratios, and the device queries.
#include "support/plane_wave.h"

#include <spac/mobile_analysis.h>
#include <spac/spac_encoder.h>

#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using vexotest::MicPoint;
using vexotest::PlaneWave;

constexpr double kRadToDeg = 180.0 / M_PI;
constexpr size_t kHops = 8; // the fixture needs a power of two

// One compact device under test, given by its name in the device table and its microphone count.
struct Device {
    const char* name;
    int mics;
    // Azimuths read within 15° up to this far off the front. "tarvik"'s vertical pair (its
    // microphones 3 and 0) lies across the device: a source off the front reads a vertical lag that
    // takes from its azimuth's cosine.
    double readsAzimuthUpTo;
};

const Device kDevices[] = { { "tarvik", 4, 15.0 }, { "tarvik10", 3, 45.0 }, { "skolvane", 4, 45.0 } };

// One encoder state and a metadata record of 32 bands.
class Mobile {
public:
    // The encoder state is looked up by device name; the metadata holds kMobileBands bands.
    explicit Mobile(const char* name)
    {
        initAnalysisDataMobile(&state, name);
        initSpatialMetaData(&metadata, kMobileBands);
    }
    ~Mobile()
    {
        freeAnalysisDataMobile(state);
        freeSpatialMetaData(metadata);
    }
    Mobile(const Mobile&) = delete;
    Mobile& operator=(const Mobile&) = delete;

    int mics() const { return spac_impl_tuning(state)->numMics; }

    // Converts the tuning's microphone azimuth, elevation (radians) and distance into Cartesian
    // points for the fixture.
    std::vector<MicPoint> points() const
    {
        const SpacTuning* t = spac_impl_tuning(state);
        std::vector<MicPoint> p;
        for (int i = 0; i < t->numMics; ++i) {
            const double a = t->micAzimuth[i], e = t->micElevation[i], d = t->micDistance[i];
            p.push_back({ d * std::cos(a) * std::cos(e), d * std::sin(a) * std::cos(e), d * std::sin(e) });
        }
        return p;
    }

    // Encoder channels of hop h: inputs 2, 1, 0 (and 3).
    std::vector<const float*> channels(const std::vector<std::vector<float>>& inputs, size_t h) const
    {
        // Each pointer starts at hop h, so every call reads kMobileHop fresh samples of the same
        // inputs.
        std::vector<const float*> c
            = { &inputs[2][h * kMobileHop], &inputs[1][h * kMobileHop], &inputs[0][h * kMobileHop] };
        if (mics() == 4)
            c.push_back(&inputs[3][h * kMobileHop]);
        return c;
    }

    struct Lags {
        int F[kSpacEncoderBands], L[kSpacEncoderBands], V[kSpacEncoderBands];
        float C[kSpacEncoderBands], quantised[kSpacEncoderBands];
    };

    // The three-microphone path has no vertical lag, so V stays at the zero that r {} set.
    Lags encode(const std::vector<std::vector<float>>& inputs, size_t h)
    {
        Lags r {};
        const std::vector<const float*> c = channels(inputs, h);
        if (mics() == 4)
            spac_impl_spac_ana_4chan(c[0], c[1], c[2], c[3], state, r.F, r.L, r.quantised, r.V, r.C);
        else
            spac_impl_spac_ana(c[0], c[1], c[2], state, r.F, r.L, r.quantised, r.C);
        return r;
    }

    void analyse(const std::vector<std::vector<float>>& inputs, size_t h)
    {
        const std::vector<const float*> c = channels(inputs, h);
        directionAnalysisMobile(state, metadata, c.data(), mics());
    }

    // Band k spans row[k]..row[k+1]; a non-increasing pair means no bins, and such bands are
    // skipped by the tests.
    bool emptyBand(int k) const
    {
        const int16_t* row = spac_band_edge_row(spac_impl_tuning(state)->bandRow);
        return row[k + 1] <= row[k];
    }

    SpacEncoder* state = nullptr;
    SpatialMetaData* metadata = nullptr;
};

// A plane wave without directivity heard at the given points. The default seed 3 gives every call
// the same noise.
std::vector<std::vector<float>> hear(
    const std::vector<MicPoint>& points, double azimuth, double elevation = 0.0, uint32_t seed = 3)
{
    PlaneWave wave;
    wave.azimuth = azimuth;
    wave.elevation = elevation;
    wave.directivity = false;
    wave.seed = seed;
    return vexotest::planeWaveAt(points, wave, kHops * kMobileHop);
}

TEST(MobileAnalysis, PlaneWavesFromTheFrontGiveTheirLagAndAzimuth)
{
    for (const Device& device : kDevices) {
        for (double azimuth : { -45.0, -30.0, -15.0, 0.0, 15.0, 30.0, 45.0 }) {
            SCOPED_TRACE(testing::Message() << device.name << " at " << azimuth);
            // Separate states for the lag encoder and the direction analysis, so neither call's
            // state affects the other.
            Mobile lags(device.name), directions(device.name);
            ASSERT_EQ(lags.mics(), device.mics);
            const std::vector<MicPoint> points = lags.points();
            const std::vector<std::vector<float>> inputs = hear(points, azimuth);
            // Input 1 arrives this many lag steps after input 0.
            PlaneWave wave;
            wave.azimuth = azimuth;
            // The arrival difference in fixture samples, divided by the tuning's lagStep, gives
            // the expected lag in lag steps.
            const double expected
                = (vexotest::arrivalSamples(points[1], wave) - vexotest::arrivalSamples(points[0], wave))
                / spac_impl_tuning(lags.state)->lagStep;
            for (size_t h = 0; h < kHops; ++h) {
                const Mobile::Lags r = lags.encode(inputs, h);
                directions.analyse(inputs, h);
                if (h == 0)
                    continue; // half a window of silence
                // Only bands 9..29 are checked.
                for (int k = 9; k <= 29; ++k) {
                    if (lags.emptyBand(k))
                        continue;
                    SCOPED_TRACE(testing::Message() << "hop " << h << " band " << k);
                    ASSERT_NE(r.L[k], kSpacNoLag);
                    EXPECT_NEAR(r.L[k], expected, 1.0);
                    // F is 1 for a source judged to be in front.
                    EXPECT_EQ(r.F[k], 1);
                    // Azimuth is checked only within the device's readsAzimuthUpTo limit; the lag
                    // is checked at every angle.
                    if (std::fabs(azimuth) <= device.readsAzimuthUpTo) {
                        EXPECT_NEAR(directions.metadata->azimuth[k] * kRadToDeg, azimuth, 15.0);
                    }
                }
            }
        }
    }
}

TEST(MobileAnalysis, VerticalPairReadsTheElevation)
{
    // "skolvane"'s fourth microphone sits below its first.
    for (double elevation : { -30.0, 30.0 }) {
        SCOPED_TRACE(elevation);
        Mobile m("skolvane");
        const std::vector<std::vector<float>> inputs = hear(m.points(), 0.0, elevation);
        for (size_t h = 0; h < 3; ++h) {
            m.analyse(inputs, h);
            // The h > 0 condition skips the first hop, which holds half a window of silence.
            for (int k = 9; k <= 29 && h > 0; ++k) {
                EXPECT_NEAR(m.metadata->elevation[k] * kRadToDeg, elevation, 15.0) << k;
                EXPECT_NEAR(m.metadata->azimuth[k] * kRadToDeg, 0.0, 15.0) << k;
            }
        }
    }
}

TEST(MobileAnalysis, IdenticalChannelsGiveLagZeroAndFullCoherence)
{
    for (const Device& device : kDevices) {
        SCOPED_TRACE(device.name);
        Mobile m(device.name), directions(device.name);
        // Noise heard at one point is copied to every input, so all channels are identical.
        const std::vector<float> noise = hear({ { 0, 0, 0 } }, 0.0)[0];
        const std::vector<std::vector<float>> inputs(size_t(m.mics()), noise);
        for (size_t h = 0; h < 3; ++h) {
            const Mobile::Lags r = m.encode(inputs, h);
            directions.analyse(inputs, h);
            if (h == 0)
                continue;
            for (int k = 9; k <= 29; ++k) {
                if (m.emptyBand(k))
                    continue;
                SCOPED_TRACE(k);
                EXPECT_EQ(r.L[k], 0);
                EXPECT_NEAR(r.C[k], 1.0f, 1e-3f);
                EXPECT_EQ(r.V[k], 0);
                // Identical channels read as fully directional: ratio 1 and azimuth exactly 0.
                EXPECT_NEAR(directions.metadata->ratio[k], 1.0f, 0.01f);
                EXPECT_EQ(directions.metadata->azimuth[k], 0.0f);
            }
        }
    }
}

TEST(MobileAnalysis, ThirdMicrophoneOnTheOtherSideFlipsFrontToBack)
{
    for (const Device& device : kDevices) {
        for (double azimuth : { -30.0, 0.0, 30.0 }) {
            SCOPED_TRACE(testing::Message() << device.name << " at " << azimuth);
            Mobile front(device.name), back(device.name);
            // The reference microphone moves along the wave so that it hears as much before the
            // main pair (aligned on its first microphone) as it heard after it.
            std::vector<MicPoint> mirrored = back.points();
            PlaneWave wave;
            wave.azimuth = azimuth;
            double u[3];
            vexotest::unitVector(azimuth, 0.0, u);
            // The reference microphone's lead in samples over microphone 0.
            const double lead
                = vexotest::arrivalSamples(mirrored[0], wave) - vexotest::arrivalSamples(mirrored[2], wave);
            // Converts minus twice the lead into metres using the speed of sound and the fixture
            // rate. Moving microphone 2 that far along the wave's unit vector reverses the sign of
            // its lead.
            const double metres = -2.0 * lead * vexotest::kSpeedOfSound / vexotest::kFixtureRate;
            mirrored[2] = { mirrored[2].x + metres * u[0], mirrored[2].y + metres * u[1],
                mirrored[2].z + metres * u[2] };
            const std::vector<std::vector<float>> a = hear(front.points(), azimuth);
            const std::vector<std::vector<float>> b = hear(mirrored, azimuth);
            // Only bands where both encoders found a lag are counted.
            int fronts = 0, backs = 0, bands = 0;
            for (size_t h = 0; h < kHops; ++h) {
                const Mobile::Lags rf = front.encode(a, h), rb = back.encode(b, h);
                for (int k = 9; k <= 29 && h > 0; ++k)
                    if (rf.L[k] != kSpacNoLag && rb.L[k] != kSpacNoLag) {
                        ++bands;
                        fronts += rf.F[k];
                        backs += 1 - rb.F[k];
                    }
            }
            ASSERT_GT(bands, 0);
            // The unmoved layout must read front in every counted band, and the mirrored one back
            // in every counted band.
            EXPECT_EQ(fronts, bands);
            EXPECT_EQ(backs, bands);
        }
    }
}

TEST(MobileAnalysis, EveryValueIsFiniteEvenWithoutATuning)
{
    // A name outside the device table has no microphones and no spacing: ratio 0, never NaN.
    for (const char* name : { "trelk1AnalysisMicEq", "tarvik" }) {
        SCOPED_TRACE(name);
        Mobile m(name);
        ASSERT_NE(m.state, nullptr);
        const std::vector<float> noise = hear({ { 0, 0, 0 } }, 0.0)[0];
        // Four equal inputs, each starting one hop in, but the analysis is told three channels.
        std::vector<std::vector<float>> inputs(4, noise);
        std::vector<const float*> c;
        for (auto& i : inputs)
            c.push_back(&i[kMobileHop]);
        for (size_t h = 0; h < 2; ++h)
            directionAnalysisMobile(m.state, m.metadata, c.data(), 3);
        for (int k = 0; k < kMobileBands; ++k) {
            EXPECT_TRUE(std::isfinite(m.metadata->azimuth[k]));
            EXPECT_TRUE(std::isfinite(m.metadata->elevation[k]));
            EXPECT_TRUE(m.metadata->ratio[k] >= 0.0f && m.metadata->ratio[k] <= 1.0f) << k;
        }
        // Band 0 must give ratio 0.
        EXPECT_EQ(m.metadata->ratio[0], 0.0f);
    }
    // All-zero input on a known device gives azimuth 0 and ratio 0 in every band.
    Mobile silent("skolvane");
    const std::vector<std::vector<float>> zeros(4, std::vector<float>(kMobileHop));
    silent.analyse(zeros, 0);
    for (int k = 0; k < kMobileBands; ++k) {
        EXPECT_EQ(silent.metadata->azimuth[k], 0.0f);
        EXPECT_EQ(silent.metadata->ratio[k], 0.0f);
    }
}

TEST(MobileAnalysis, DeviceQueries)
{
    struct Case {
        const char* name;
        int type;
        int mics;
        float firstLimit; // Hz
        float eqAt1000;
    };
    // "Tarvik" differs from "tarvik" only in case and is expected as unknown: type 0, no
    // microphones, EQ gain 0. The band grid is the same for all.
    const Case cases[] = {
        { "tarvik", 4, 4, 35.15625f, 1.375f },
        { "tarvik10", 11, 3, 35.15625f, 1.375f },
        { "skolvane", 10, 4, 35.15625f, 1.0f },
        { "dravun360", 7, 3, 35.15625f, 1.0f },
        { "Tarvik", 0, 0, 35.15625f, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mobileDeviceType(c.name), c.type);
        Mobile m(c.name);
        float limits[33], centres[32], gains[32], frequencies[32];
        EXPECT_EQ(getFreqBandLimits(m.state, limits, kMobileBands), 0);
        // Bins are 48000 / 2048 = 23.4375 Hz apart, so 35.15625 Hz is bin 1.5 and 23988.28125 Hz
        // is bin 1023.5.
        EXPECT_FLOAT_EQ(limits[0], c.firstLimit);
        EXPECT_FLOAT_EQ(limits[31], 23988.28125f);
        EXPECT_EQ(getBandCenterFrequencies(m.state, centres, kMobileBands), 0);
        EXPECT_FLOAT_EQ(centres[0], 1.5f / 2048 * 48000);
        // The last centre is the midpoint of bins 750 and 1024, that is bin 887, about 20789 Hz.
        EXPECT_FLOAT_EQ(centres[31], (750 + 1024) * 0.5f / 2048 * 48000);
        std::fill(frequencies, frequencies + 32, 1000.0f);
        EXPECT_EQ(getDeviceEqGains(m.state, gains, frequencies, kMobileBands), 0);
        EXPECT_FLOAT_EQ(gains[0], c.eqAt1000);
        float az[5] = { 9, 9, 9, 9, 9 }, el[5], dist[5];
        // Exactly the microphone count is accepted and one more is refused. The refused call
        // writes nothing at index c.mics, which keeps its 9.
        EXPECT_EQ(getMicPositions(m.state, az, el, dist, c.mics), 0);
        EXPECT_EQ(getMicPositions(m.state, az, el, dist, c.mics + 1), -1);
        EXPECT_EQ(az[c.mics], 9.0f);
    }

    Mobile tarvik("tarvik");
    float limits[33];
    std::fill(limits, limits + 33, -1.0f);
    // 31 or 33 bands are refused without writing, so limits[0] keeps -1.
    for (int bands : { 31, 33 })
        EXPECT_EQ(getFreqBandLimits(tarvik.state, limits, bands), -1);
    EXPECT_EQ(limits[0], -1.0f);
    EXPECT_EQ(getFreqBandLimits(nullptr, limits, 32), -1);

    // The sloped curve at its ends and between grid points; outside the grid it holds.
    const float frequencies[] = { 20, 60, 105, 13500, 20000 };
    // At 20 and 60 Hz the curve holds its first value; 105 Hz sits halfway between two grid
    // points; 13500 and 20000 Hz hold 0.5.
    const float expected[] = { 1.8417f, 1.8417f, 0.5f * (1.8417f + 1.7833f), 0.5f, 0.5f };
    float in[32] = {}, out[32] = {};
    std::copy(frequencies, frequencies + 5, in);
    // The return value is not checked here; only the gains are.
    getDeviceEqGains(tarvik.state, out, in, kMobileBands);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << frequencies[i];
}

} // namespace
