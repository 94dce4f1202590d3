// Spatial metadata defaults and accessors, and rotation of directions by yaw, pitch and roll.
#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Kept in double so that expected angles in radians carry no float rounding into the comparisons.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The destructor frees the record even when an ASSERT returns from the test early.
struct Metadata {
    explicit Metadata(int n) { initSpatialMetaData(&m, n); }
    ~Metadata() { freeSpatialMetaData(m); }
    SpatialMetaData* m = nullptr;
};

TEST(SpatialMetaData, DefaultsFollowTheLayoutForTheCount)
{
    // Five channels get the listed azimuths, stored in radians, zero elevation, a ratio of exactly
    // 0.83f and a distance of 1; six channels get no such layout and every azimuth is 0.
    Metadata five(5);
    ASSERT_NE(five.m, nullptr);
    const double az[] = { 30, -30, 0, 110, -110 };
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(five.m->azimuth[k], az[k] * kDeg, 1e-6);
        EXPECT_EQ(five.m->elevation[k], 0.0f);
        EXPECT_EQ(five.m->ratio[k], 0.83f);
        EXPECT_EQ(five.m->distance[k], 1.0f);
    }
    Metadata six(6);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(six.m->azimuth[k], 0.0f);

    std::vector<float> a(14), e(14);
    // For 14 positions, index 13 is at -135 degrees azimuth and -25 elevation; for 13, index 12
    // points straight up.
    computeDefaultLoudspeakerPositions(a.data(), e.data(), 14);
    EXPECT_NEAR(a[13], -135 * kDeg, 1e-6);
    EXPECT_NEAR(e[13], -25 * kDeg, 1e-6);
    computeDefaultLoudspeakerPositions(a.data(), e.data(), 13);
    EXPECT_NEAR(e[12], 90 * kDeg, 1e-6);
}

TEST(SpatialMetaData, PositionRoundTripAndBounds)
{
    Metadata md(4);
    // setChannelPosition takes degrees and getChannelPosition returns degrees, though the arrays
    // hold radians, as the defaults test shows.
    setChannelPosition(md.m, 2, -72.5f, 33.0f, 2.5f);
    float az = 0, el = 0, dist = 0;
    getChannelPosition(md.m, 2, &az, &el, &dist);
    EXPECT_NEAR(az, -72.5f, 1e-4f);
    EXPECT_NEAR(el, 33.0f, 1e-4f);
    EXPECT_EQ(dist, 2.5f);
    // Indices outside the record neither write nor read beyond it.
    setChannelPosition(md.m, 4, 10.0f, 10.0f, 10.0f);
    // An out-of-range read writes zeros to the outputs, overwriting the -72.5 and 2.5 left there
    // by the read above.
    getChannelPosition(md.m, 4, &az, &el, &dist);
    EXPECT_EQ(az, 0.0f);
    EXPECT_EQ(dist, 0.0f);
    // A count of 100, beyond the record's four channels, still resets channel 2's distance from
    // 2.5 to 1.
    computeFixedSpatialMetaData(md.m, 100);
    EXPECT_EQ(md.m->distance[2], 1.0f);
}

struct RotationCase {
    const char* name;
    double azimuth, elevation, yaw, pitch, roll;
    double expectedAzimuth, expectedElevation;
};

TEST(SpatialMetaData, RotationCases)
{
    // An expected azimuth of 999 marks a pole, where azimuth has no meaning, so only elevation is
    // checked; worked case: azimuth 10 under a yaw of 30 becomes -20.
    const RotationCase cases[] = {
        { "identity", 40, 20, 0, 0, 0, 40, 20 },
        { "yaw 90 turns left to front", 90, 0, 90, 0, 0, 0, 0 },
        { "positive yaw reduces azimuth", 10, 0, 30, 0, 0, -20, 0 },
        { "up stays up under yaw", 0, 90, 123, 0, 0, 999, 90 },
        { "positive pitch lowers the front", 0, 0, 0, 30, 0, 0, -30 },
        { "positive roll raises the left", 90, 0, 0, 0, 30, 90, 30 },
        { "full turns are the identity", -150, -35, 360, 360, 360, -150, -35 },
    };
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        Metadata md(1);
        setChannelPosition(md.m, 0, float(c.azimuth), float(c.elevation), 1.0f);
        float yawOut = 0;
        // yawOut receives the yaw itself, in radians.
        rotateDirections(md.m, 1, &yawOut, c.yaw, c.pitch, c.roll);
        EXPECT_NEAR(yawOut, c.yaw * kDeg, 1e-6);
        if (c.expectedAzimuth != 999) {
            EXPECT_NEAR(md.m->rotatedAzimuth[0], c.expectedAzimuth * kDeg, 2e-5);
        }
        EXPECT_NEAR(md.m->rotatedElevation[0], c.expectedElevation * kDeg, 2e-5);
        const double a = md.m->rotatedAzimuth[0], e = md.m->rotatedElevation[0];
        // The Cartesian fields must agree with the rotated angles: x = cos a cos e, y = sin a cos
        // e, z = sin e.
        EXPECT_NEAR(md.m->x[0], std::cos(a) * std::cos(e), 2e-5);
        EXPECT_NEAR(md.m->y[0], std::sin(a) * std::cos(e), 2e-5);
        EXPECT_NEAR(md.m->z[0], std::sin(e), 2e-5);
    }
}

// Any yaw, pitch and roll keep unit length, and full turns of each axis change nothing.
TEST(SpatialMetaData, RotationKeepsUnitLengthAndFullTurnsAreIdentity)
{
    // The fixed seed keeps the run repeatable; keeping elevations within 89 degrees keeps points
    // off the poles, where comparing azimuths after the full turns would mean nothing.
    const int n = 32;
    Metadata md(n);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> az(-180, 180), el(-89, 89);
    for (int k = 0; k < n; ++k)
        setChannelPosition(md.m, k, az(rng), el(rng), 1.0f);
    float yaw = 0;
    rotateDirections(md.m, n, &yaw, 37, -61, 113);
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR(md.m->x[k] * md.m->x[k] + md.m->y[k] * md.m->y[k] + md.m->z[k] * md.m->z[k], 1.0, 1e-5);
    // Each call rotates the stored azimuth and elevation afresh, not the previous result, so the
    // full turns are checked against the originals.
    rotateDirections(md.m, n, &yaw, -360, 720, 360);
    for (int k = 0; k < n; ++k) {
        const double expected = md.m->azimuth[k];
        // remainder by 2 pi folds a wrap of one full turn, near plus or minus 180 degrees, to
        // zero.
        EXPECT_NEAR(std::remainder(md.m->rotatedAzimuth[k] - expected, 2 * M_PI), 0.0, 5e-5) << k;
        EXPECT_NEAR(md.m->rotatedElevation[k], md.m->elevation[k], 5e-5) << k;
    }
    // With no channels nothing is rotated, but the yaw is still written.
    rotateDirections(md.m, 0, &yaw, 45, 0, 0);
    EXPECT_NEAR(yaw, 45 * kDeg, 1e-6);

    // Pass-through copies the unrotated angles bit for bit.
    passThroughDirections(md.m, n);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(md.m->rotatedAzimuth[k], md.m->azimuth[k]);
}

TEST(SpatialMetaData, CartesianAndComplexHelpers)
{
    float x, y, z;
    // 90 degrees to the left at distance 2 lands on (0, 2, 0).
    spherical2Cartesian(&x, &y, &z, float(90 * kDeg), 0.0f, 2.0f);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, 2.0f, 1e-6f);
    EXPECT_NEAR(z, 0.0f, 1e-6f);

    std::vector<float> ar = { 1, 3 }, ai = { 2, -1 }, br = { 3, 0 }, bi = { 4, 1 }, cr(2), ci(2);
    // Worked: (1 + 2i)(3 + 4i) = -5 + 10i and (3 - i)(0 + i) = 1 + 3i.
    vexo_sigv_cpxmulvectors(ar.data(), ai.data(), br.data(), bi.data(), cr.data(), ci.data(), 2);
    EXPECT_EQ(cr, (std::vector<float> { -5, 1 }));
    EXPECT_EQ(ci, (std::vector<float> { 10, 3 }));
}

} // namespace
