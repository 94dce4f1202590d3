// The first-order SH kernels: encoding of positioned channels, rotation of the field, the
// SH-to-binaural filters and their generated table.
#include <dsp/channel_gain.h>
#include <dsp/sh_binaural_filter.h>
#include <dsp/sh_rotation.h>
#include <dsp/sh_tables.h>
#include <dsp/sh_transform.h>
#include <dsp/spatial_metadata.h>

#include "support/reference_dft.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Every kernel here runs on 512-sample frames.
constexpr int kN = 512;
constexpr double kPi = 3.14159265358979323846;

using Frame = std::vector<std::vector<float>>; // channel × kN

Frame frame(int channels, float value = 0.0f)
{
    return Frame(size_t(channels), std::vector<float>(kN, value));
}

// The pointers aim into f's channel vectors and stay valid only while f is not resized.
std::vector<const float*> pointers(const Frame& f)
{
    std::vector<const float*> p;
    for (const auto& c : f)
        p.push_back(c.data());
    return p;
}

std::vector<float*> pointers(Frame& f)
{
    std::vector<float*> p;
    for (auto& c : f)
        p.push_back(c.data());
    return p;
}

// Plane-wave gains in the channel order W, Y, Z, X; for example, azimuth 90 with elevation 0 gives
// (1, 1, 0, 0).
std::array<double, 4> planeWave(double azimuthDeg, double elevationDeg)
{
    const double a = azimuthDeg * kPi / 180.0, e = elevationDeg * kPi / 180.0;
    return { 1.0, std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e) };
}

// Owns both the transform and the channel gains that setShtChannelPosition and setChannelMute act
// on.
struct Sht {
    Sht(int inputs, int order, std::vector<float> az, std::vector<float> el)
    {
        initShtData(&s, inputs, order, kN, az.data(), el.data());
        initChannelGainData(&gains, inputs);
    }
    ~Sht()
    {
        freeShtData(s);
        freeChannelGainData(gains);
    }
    Frame run(const Frame& in)
    {
        // The output starts as NaN, so any sample processSht leaves unwritten fails the
        // comparisons.
        Frame out = frame(s->numSh, NAN);
        // The temporary pointer vectors live until the end of this full expression, which covers
        // the call.
        processSht(s, pointers(in).data(), pointers(out).data());
        return out;
    }
    ShtData* s = nullptr;
    ChannelGainData* gains = nullptr;
};

TEST(ShTransform, EncodesPlaneWaveGainsFromTheFirstFrame)
{
    struct Case {
        float azimuth, elevation;
    };
    const Case cases[]
        = { { 90, 0 }, { -90, 0 }, { 0, 0 }, { 180, 0 }, { 0, 90 }, { 30, -45 }, { -135, 20 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.azimuth << ", " << c.elevation);
        const float d2r = float(kPi / 180.0);
        // initShtData takes its directions in radians.
        Sht t(1, 1, { c.azimuth * d2r }, { c.elevation * d2r });
        Frame in = frame(1);
        in[0] = vexotest::randomSignal(kN, 7);
        const Frame out = t.run(in);
        const auto g = planeWave(c.azimuth, c.elevation);
        // The gains hold exactly from sample 0 of the first frame: there is no fade in from
        // silence.
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < kN; ++k)
                ASSERT_NEAR(out[size_t(q)][size_t(k)], g[size_t(q)] * in[0][size_t(k)], 1e-6)
                    << q << " " << k;
    }
}

TEST(ShTransform, DistanceMuteAndMovesCrossfadeOverOneFrame)
{
    struct Case {
        const char* name;
        int flag;
        float distance;
        bool mute;
        float azimuth;
        double gain; // of the target, relative to the plane wave at azimuth
    };
    // Distance scales the gain by its inverse with a 0.25 m floor: 0.1 m gives 4 and 2 m gives
    // 0.5, NaN gives 4 too, and with the flag at 0 distance has no effect.
    const Case cases[] = {
        { "near source clamped at 0.25 m", 1, 0.1f, false, 90, 4.0 },
        { "two metres", 1, 2.0f, false, 90, 0.5 },
        { "distance ignored without the flag", 0, 2.0f, false, 90, 1.0 },
        { "NaN distance takes the 0.25 m limit", 1, NAN, false, 90, 4.0 },
        { "muted", 1, 2.0f, true, 90, 0.0 },
        { "moved to the right", 0, 1.0f, false, -90, 1.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 0 starts at the left and channel 1 at the front; setShtChannelPosition then
        // moves channel 0 using degrees.
        Sht t(2, 1, { float(kPi / 2), 0.0f }, { 0.0f, 0.0f });
        t.s->distanceFlag[0] = c.flag;
        setChannelMute(t.gains, 0, c.mute ? 1 : 0);
        setShtChannelPosition(t.s, t.gains, 0, c.azimuth, 0.0f, c.distance);
        const Frame in = frame(2, 1.0f);
        // Channel 1 (in front, untouched) adds (1, 0, 0, 1) throughout.
        const Frame first = t.run(in), second = t.run(in);
        // The first frame crossfades linearly, sample k carrying (k + 1) / 512 of the new gains:
        // sample 0 is (511 old + new) / 512 and sample 511 is fully new. The second frame holds
        // the target throughout.
        const auto from = planeWave(90, 0), to = planeWave(c.azimuth, 0);
        for (int q = 0; q < 4; ++q) {
            const double front = q == 0 || q == 3 ? 1.0 : 0.0;
            const double target = c.gain * to[size_t(q)] + front;
            EXPECT_NEAR(first[size_t(q)][0],
                (from[size_t(q)] * (kN - 1) + c.gain * to[size_t(q)]) / kN + front, 1e-5);
            EXPECT_NEAR(first[size_t(q)][kN - 1], target, 1e-5);
            EXPECT_NEAR(second[size_t(q)][0], target, 1e-5);
            EXPECT_NEAR(second[size_t(q)][kN / 2], target, 1e-5);
        }
    }
}

TEST(ShTransform, RefusesOrdersAboveOneAndEmptyShapes)
{
    const float zero[2] = {};
    const int shapes[][3] = { { 2, 2, kN }, { 2, -1, kN }, { 0, 1, kN }, { 2, 1, 0 } };
    for (const auto& s : shapes) {
        // A non-null sentinel proves that each refusal writes nullptr; the shapes tried are order
        // 2, order -1, no inputs and a zero-length frame.
        ShtData* d = reinterpret_cast<ShtData*>(1);
        initShtData(&d, s[0], s[1], s[2], zero, zero);
        EXPECT_EQ(d, nullptr);
    }
    ShtData* d = nullptr;
    // Order 0 is accepted, with one SH channel.
    initShtData(&d, 2, 0, kN, zero, zero);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->numSh, 1);
    freeShtData(d);
    freeShtData(nullptr);
}

struct Rotation {
    explicit Rotation(int order) { initRotateShData(&r, order, kN); }
    ~Rotation() { freeRotateShData(r); }
    Frame run(const Frame& in, float yaw, float pitch, float roll)
    {
        // processRotateSh writes into the object's own output buffers; run copies numSh channels
        // of kN samples out.
        processRotateSh(r, pointers(in).data(), yaw, pitch, roll);
        Frame out;
        for (int q = 0; q < r->numSh; ++q)
            out.emplace_back(r->outputs[q], r->outputs[q] + kN);
        return out;
    }
    RotateShData* r = nullptr;
};

Frame randomField(unsigned seed)
{
    Frame f = frame(4);
    for (int q = 0; q < 4; ++q)
        f[size_t(q)] = vexotest::randomSignal(kN, seed + unsigned(q));
    return f;
}

TEST(ShRotation, ZeroRotationIsTheIdentityFromTheFirstFrame)
{
    Rotation r(1);
    for (unsigned f = 0; f < 2; ++f) {
        // A new field each frame, seeds 0 and 10, so the identity is not a leftover of the
        // previous frame.
        const Frame in = randomField(10 * f);
        const Frame out = r.run(in, 0, 0, 0);
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < kN; ++k)
                ASSERT_NEAR(out[size_t(q)][size_t(k)], in[size_t(q)][size_t(k)], 1e-6);
    }
}

TEST(ShRotation, YawOfNinetyTurnsXIntoYAfterTheFade)
{
    Rotation r(1);
    const Frame in = randomField(3);
    // A yaw of 90 carries a source from azimuth 90 to 0, so Y moves into X and X into -Y; W must
    // pass bit-exact.
    const Frame first = r.run(in, 90, 0, 0), second = r.run(in, 90, 0, 0);
    for (int k = 0; k < kN; ++k) {
        ASSERT_EQ(second[0][size_t(k)], in[0][size_t(k)]);
        ASSERT_NEAR(second[3][size_t(k)], in[1][size_t(k)], 1e-6); // X' = Y
        ASSERT_NEAR(second[1][size_t(k)], -in[3][size_t(k)], 1e-6); // Y' = -X
        ASSERT_NEAR(second[2][size_t(k)], in[2][size_t(k)], 1e-6);
    }
    // The first frame starts unrotated and ends rotated.
    EXPECT_NEAR(first[3][0], in[3][0] * (kN - 1.0) / kN + in[1][0] / kN, 1e-5);
    // The same linear crossfade as encoding applies, with weight (k + 1) / 512 on the rotated
    // value.
    EXPECT_NEAR(first[3][kN - 1], in[1][kN - 1], 1e-5);
}

TEST(ShRotation, PlaneWavesLeaveFromTheirRotatedDirections)
{
    struct Case {
        float azimuth, elevation, yaw, pitch, roll;
    };
    const Case cases[] = { { 30, 10, 50, 0, 0 }, { -100, -45, 20, 30, 0 }, { 0, 0, 0, 0, 40 },
        { 120, 60, -70, -20, 15 }, { 90, 0, 360, 0, 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.azimuth << " " << c.elevation << " by " << c.yaw << " " << c.pitch << " " << c.roll);
        SpatialMetaData* md = nullptr;
        initSpatialMetaData(&md, 1);
        setChannelPosition(md, 0, c.azimuth, c.elevation, 1.0f);
        float yaw = 0;
        // The expected gains come from the metadata rotation, reordered from x, y, z to W, Y, Z,
        // X, so both rotations must share one convention.
        rotateDirections(md, 1, &yaw, c.yaw, c.pitch, c.roll);
        const std::array<double, 4> expected = { 1.0, md->y[0], md->z[0], md->x[0] };
        freeSpatialMetaData(md);

        Rotation r(1);
        const auto g = planeWave(c.azimuth, c.elevation);
        Frame in = frame(4);
        const auto s = vexotest::randomSignal(kN, 5);
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < kN; ++k)
                in[size_t(q)][size_t(k)] = float(g[size_t(q)] * s[size_t(k)]);
        // The first frame is dropped to get past the crossfade.
        r.run(in, c.yaw, c.pitch, c.roll);
        const Frame out = r.run(in, c.yaw, c.pitch, c.roll);
        for (int q = 0; q < 4; ++q)
            for (int k = 0; k < kN; k += 37)
                ASSERT_NEAR(out[size_t(q)][size_t(k)], expected[size_t(q)] * s[size_t(k)], 2e-6) << q;
    }
}

TEST(ShRotation, OrderZeroPassesWAlone)
{
    Rotation r(0);
    ASSERT_NE(r.r, nullptr);
    Frame in = frame(1);
    in[0] = vexotest::randomSignal(kN, 9);
    // One input pointer only: an order-0 rotation reads and writes nothing else.
    const Frame out = r.run(in, 40, 10, 5);
    // W must come through exactly.
    EXPECT_EQ(out[0], in[0]);
    RotateShData* refused = nullptr;
    // Order 2 is refused.
    initRotateShData(&refused, 2, kN);
    EXPECT_EQ(refused, nullptr);
}

// The response whose 1024-point DFT is the table's filter (ear, channel).
std::vector<double> tableResponse(int ear, int channel)
{
    std::vector<vexotest::Complexd> bins(kShBinauralBins);
    // The table is laid out by ear, then channel, each filter a block of kShBinauralBins bins.
    const size_t start = size_t(kShBinauralChannels * ear + channel) * kShBinauralBins;
    for (int k = 0; k < kShBinauralBins; ++k)
        bins[size_t(k)] = { SH_TO_BINAURAL_FILTER_REAL[start + size_t(k)],
            SH_TO_BINAURAL_FILTER_IMAG[start + size_t(k)] };
    std::vector<double> h = vexotest::referenceRealInverse(bins, 1024);
    for (double& v : h)
        v /= 1024.0;
    return h;
}

TEST(ShBinauralTable, RealEndsHeadSymmetryAndAtMost513Taps)
{
    const size_t leftW = 0;
    EXPECT_FLOAT_EQ(SH_TO_BINAURAL_FILTER_REAL[leftW], 0.6668f);
    const char* names[] = { "W", "Y", "Z", "X" };
    for (int ear = 0; ear < 2; ++ear)
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(testing::Message() << (ear ? "right " : "left ") << names[j]);
            const size_t start = size_t(4 * ear + j) * kShBinauralBins;
            // Bin 0 and the last bin have zero imaginary parts, as the DC and Nyquist bins of any
            // real response do.
            EXPECT_EQ(SH_TO_BINAURAL_FILTER_IMAG[start], 0.0f);
            EXPECT_EQ(SH_TO_BINAURAL_FILTER_IMAG[start + kShBinauralBins - 1], 0.0f);
            const auto h = tableResponse(ear, j);
            double peak = 0, beyond = 0;
            for (size_t n = 0; n < h.size(); ++n)
                (n < 513 ? peak : beyond) = std::max(n < 513 ? peak : beyond, std::fabs(h[n]));
            EXPECT_LT(beyond, 1e-5 * peak);
        }
    // A symmetric head: the ears' Y filters are near negatives, W, Z and X near equal.
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(names[j]);
        const double sign = j == 1 ? -1.0 : 1.0;
        double diff = 0, energy = 0;
        for (int k = 0; k < kShBinauralBins; ++k) {
            // The left filter of channel j sits at block j and the right one 4 blocks later; Y is
            // compared with its sign flipped.
            const size_t l = size_t(j) * kShBinauralBins + size_t(k), r = l + 4 * kShBinauralBins;
            diff += std::pow(SH_TO_BINAURAL_FILTER_REAL[l] - sign * SH_TO_BINAURAL_FILTER_REAL[r], 2)
                + std::pow(SH_TO_BINAURAL_FILTER_IMAG[l] - sign * SH_TO_BINAURAL_FILTER_IMAG[r], 2);
            energy += std::pow(SH_TO_BINAURAL_FILTER_REAL[l], 2) + std::pow(SH_TO_BINAURAL_FILTER_IMAG[l], 2);
        }
        // The ears must match to at least 30 dB below the left filter's energy.
        EXPECT_LT(10.0 * std::log10(diff / energy), -30.0);
    }
}

TEST(ShBinauralFilter, WImpulseGivesItsResponseAcrossTwoFrames)
{
    ShBinauralFFTFilterData* f = nullptr;
    initShBinauralFFTFilterData(&f, 1, kN);
    ASSERT_NE(f, nullptr);
    Frame in = frame(4), out = frame(2);
    // A unit impulse on W alone; cleared after the first frame, so the second frame carries only
    // the response's tail.
    in[0][0] = 1.0f;
    std::vector<float> ears[2];
    for (int frameIndex = 0; frameIndex < 2; ++frameIndex) {
        processShBinauralFFTFilter(f, pointers(in).data(), pointers(out).data());
        for (int ear = 0; ear < 2; ++ear)
            ears[ear].insert(ears[ear].end(), out[size_t(ear)].begin(), out[size_t(ear)].end());
        in[0][0] = 0.0f;
    }
    // The two frames together, 1024 samples, must equal each ear's W response from the table with
    // no added delay.
    for (int ear = 0; ear < 2; ++ear) {
        const auto h = tableResponse(ear, 0);
        for (size_t n = 0; n < 1024; ++n)
            ASSERT_NEAR(ears[ear][n], h[n], 1e-5) << ear << " " << n;
    }
    freeShBinauralFFTFilterData(f);
}

TEST(ShBinauralFilter, RefusesOtherFrameSizesAndOrders)
{
    // Of these shapes, only order 1 at 512 samples would be accepted.
    const int shapes[][2] = { { 1, 1024 }, { 1, 256 }, { 2, kN }, { -1, kN } };
    for (const auto& s : shapes) {
        ShBinauralFFTFilterData* f = nullptr;
        initShBinauralFFTFilterData(&f, s[0], s[1]);
        EXPECT_EQ(f, nullptr) << s[0] << " " << s[1];
    }
    freeShBinauralFFTFilterData(nullptr);
}

} // namespace
