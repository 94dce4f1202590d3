// Microphone selector: triplet table rows and columns, ordering by closeness, null release.
#include <spac/mic_selector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace {

// The "trelk1" cube: corners at azimuths ±45°, ±135° and elevations ±35.26°.
constexpr float kCubeAzimuths[8] = { 45, 135, -135, -45, 45, 135, -135, -45 };
// ±35.2644° places the eight microphones on the corners of a cube.
constexpr float kCubeElevations[8]
    = { -35.2644f, -35.2644f, -35.2644f, -35.2644f, 35.2644f, 35.2644f, 35.2644f, 35.2644f };

// Owns the selector for the test's scope and frees it even when init left null.
struct Selector {
    Selector(const float* azimuths, const float* elevations, int count)
    {
        micSelectorInit(&s, azimuths, elevations, count);
    }
    ~Selector() { micSelectorFree(s); }
    MicSelector* s = nullptr;
};

// The row is the azimuth rounded to a whole degree and wrapped into 0..359. The column is the
// elevation plus 90, rounded and clamped to 0..180. Worked cases: 359.6 rounds to 360, giving row
// 0; -0.6 gives 359; -370 gives 350; 725 gives 5; -1e6 wraps to 80; 95 clamps to column 180. A NaN
// azimuth falls to row 0 and a NaN elevation to column 90.
TEST(MicSelector, LookUpTakesTheNearestWholeDegreeRowAndColumn)
{
    Selector cube(kCubeAzimuths, kCubeElevations, 8);
    ASSERT_TRUE(cube.s);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float azimuth, elevation;
        int row, column;
    } cases[] = {
        { 359.6f, 0, 0, 90 },
        { -0.4f, 0, 0, 90 },
        { 0.6f, 0, 1, 90 },
        { -0.6f, 0, 359, 90 },
        { 10, 95, 10, 180 },
        { 10, -95, 10, 0 },
        { 10, 44.6f, 10, 135 },
        { -370, 0, 350, 90 },
        { 725, 0, 5, 90 },
        { -1e6f, 0, 80, 90 },
        { nan, 20, 0, 110 },
        { 30, nan, 30, 90 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.azimuth << ", " << c.elevation << ")");
        float gains[3];
        int32_t mics[3];
        micSelectorGetTriplet(cube.s, gains, mics, c.azimuth, c.elevation);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(mics[j], cube.s->triplets[c.row][c.column][j]);
            // Gains are indexed by microphone, not by triplet entry.
            EXPECT_EQ(gains[j], cube.s->gains[mics[j]]);
        }
    }
}

TEST(MicSelector, NearestMicrophoneComesFirst)
{
    Selector cube(kCubeAzimuths, kCubeElevations, 8);
    ASSERT_TRUE(cube.s);
    // Aimed straight at each corner, that corner leads with a gain above 0.9 and three distinct
    // microphones.
    for (int m = 0; m < 8; ++m) {
        float gains[3];
        int32_t mics[3];
        micSelectorGetTriplet(cube.s, gains, mics, kCubeAzimuths[m], kCubeElevations[m]);
        EXPECT_EQ(mics[0], m);
        EXPECT_GT(gains[0], 0.9f);
        EXPECT_EQ(std::set<int32_t>(mics, mics + 3).size(), 3u);
    }
}

TEST(MicSelector, ThreeMicrophonesFillEveryEntryOrderedByCloseness)
{
    // Three microphones at different heights, so they are not on one circle and a triplet exists.
    const float azimuths[3] = { 0, 120, -120 }, elevations[3] = { 30, -20, 10 };
    Selector three(azimuths, elevations, 3);
    ASSERT_TRUE(three.s);
    double x[3], y[3], z[3];
    for (int m = 0; m < 3; ++m) {
        const double a = azimuths[m] * M_PI / 180, e = elevations[m] * M_PI / 180;
        x[m] = std::cos(a) * std::cos(e);
        y[m] = std::sin(a) * std::cos(e);
        z[m] = std::sin(e);
    }
    // Samples the table every 7° of azimuth and 9° of elevation.
    for (int a = 0; a < 360; a += 7)
        for (int e = 0; e < 181; e += 9) {
            const int32_t* t = three.s->triplets[a][e];
            ASSERT_EQ(std::set<int32_t>(t, t + 3), (std::set<int32_t> { 0, 1, 2 }));
            // Column e stands for elevation e - 90.
            const double az = a * M_PI / 180, el = (e - 90) * M_PI / 180;
            auto dot = [&](int m) {
                return x[m] * std::cos(az) * std::cos(el) + y[m] * std::sin(az) * std::cos(el)
                    + z[m] * std::sin(el);
            };
            // Closeness is the dot product of unit vectors. Each entry must be no further than the
            // next, with 0.001 of slack for ties.
            EXPECT_GE(dot(t[0]) + 0.001, dot(t[1])) << a << ", " << e - 90;
            EXPECT_GE(dot(t[1]) + 0.001, dot(t[2])) << a << ", " << e - 90;
        }
}

TEST(MicSelector, RefusedLayoutLeavesNullAndNullIsReleased)
{
    const float flat[3] = { 0, 120, -120 }, zero[3] = { 0, 0, 0 };
    Selector none(flat, zero, 3); // three microphones on one circle make no triplet
    EXPECT_EQ(none.s, nullptr);
    // A single microphone is refused as well.
    Selector one(flat, zero, 1);
    EXPECT_EQ(one.s, nullptr);
    micSelectorFree(nullptr);
}

} // namespace
