// Public API records: named layouts, counts and positions, the code of every refused edit, and
// the stream configuration's defaults and device name.
#include <vexoaudioprocessor/spatial_processor.h>

#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace vexoaudioprocessor;

// Angles are in degrees, as returned by `LoudspeakerPosition`.
struct Position {
    double azimuth, elevation;
};

// Positions are read from index 0 upward until the first non-Ok code. The result's length is the
// number of readable positions, and it is empty for a cleared or never-set layout.
std::vector<Position> positions(const LoudspeakerConfig& c)
{
    std::vector<Position> p;
    double a = 0, e = 0;
    for (int i = 0; c.LoudspeakerPosition(i, a, e) == Ok; ++i)
        p.push_back({ a, e });
    return p;
}

struct NamedCase {
    const char* name;
    int count;
    // This index must be below `count`, since it subscripts the vector returned by `positions`.
    int probe; // a loudspeaker whose position is checked
    Position at;
};

TEST(PublicLoudspeakerConfig, NamedLayoutsSetTheirCountAndPositions)
{
    const NamedCase cases[] = {
        { "two_dot_0_vexo", 2, 1, { -30, 0 } },
        { "four_dot_0_vexo", 4, 3, { -135, 0 } },
        { "five_dot_0_vexo", 5, 2, { 0, 0 } },
        { "five_dot_0_pt", 5, 1, { 0, 0 } },
        { "five_dot_0_iso", 5, 0, { 0, 0 } },
        { "five_dot_1_iso", 6, 5, { 0, 0 } },
        { "five_dot_1_itu_bs775", 6, 4, { 110, 0 } },
        { "five_dot_1_pt", 6, 3, { 110, 0 } },
        { "seven_dot_0_vexo", 7, 6, { -150, 0 } },
        { "seven_dot_0_nu", 7, 5, { 90, 0 } },
        { "seven_dot_1_nu", 8, 4, { 150, 0 } },
        { "seven_dot_1_pt", 8, 7, { 0, 0 } },
        { "seven_dot_1_iso", 8, 3, { 45, 0 } },
        { "eight_dot_0_vexo", 8, 4, { 180, 0 } },
        { "ten_dot_0_vexo", 10, 9, { -135, 30 } },
        { "thirteen_dot_0_vexo", 13, 12, { 0, 90 } },
        { "fourteen_dot_0_vexo", 14, 13, { -135, -25 } },
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoudspeakerConfig layout;
        // The probe positions below are compared exactly, so named layouts must store these degree
        // values without rounding.
        ASSERT_EQ(layout.SetLayout(c.name), Ok);
        EXPECT_STREQ(layout.Layout(), c.name);
        EXPECT_EQ(layout.ChannelCount(), c.count);
        const std::vector<Position> p = positions(layout);
        ASSERT_EQ(int(p.size()), c.count);
        EXPECT_EQ(p[size_t(c.probe)].azimuth, c.at.azimuth);
        EXPECT_EQ(p[size_t(c.probe)].elevation, c.at.elevation);
        // Only "custom" positions can be written.
        EXPECT_EQ(layout.SetLoudspeakerPosition(0, 10, 0), ErrorLayoutNotCustom);
    }
}

// The processor's default positions come back in radians. They are converted to degrees and must
// match each vexo layout within 1e-4 degrees.
TEST(PublicLoudspeakerConfig, VexoLayoutsAreTheProcessorsDefaultPositions)
{
    const char* names[] = { "two_dot_0_vexo", "four_dot_0_vexo", "five_dot_0_vexo", "seven_dot_0_vexo",
        "eight_dot_0_vexo", "ten_dot_0_vexo", "thirteen_dot_0_vexo", "fourteen_dot_0_vexo" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        LoudspeakerConfig layout;
        ASSERT_EQ(layout.SetLayout(name), Ok);
        const int n = layout.ChannelCount();
        std::vector<float> az(static_cast<size_t>(n)), el(static_cast<size_t>(n));
        // Writes `n` azimuths and elevations into the buffers, which are sized to the layout's own
        // count.
        computeDefaultLoudspeakerPositions(az.data(), el.data(), n);
        const std::vector<Position> p = positions(layout);
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(double(az[size_t(i)]) * 180.0 / M_PI, p[size_t(i)].azimuth, 1e-4) << i;
            EXPECT_NEAR(double(el[size_t(i)]) * 180.0 / M_PI, p[size_t(i)].elevation, 1e-4) << i;
        }
    }
}

// A default config has an empty name and count 0. Setting "" clears the name and every readable
// position but keeps the count, here 8.
TEST(PublicLoudspeakerConfig, ClearingAndUnknownNamesDropNameAndPositions)
{
    LoudspeakerConfig layout;
    EXPECT_STREQ(layout.Layout(), "");
    EXPECT_EQ(layout.ChannelCount(), 0);
    ASSERT_EQ(layout.SetLayout("seven_dot_1_iso"), Ok);
    ASSERT_EQ(layout.SetLayout(""), Ok);
    EXPECT_EQ(layout.ChannelCount(), 8);
    EXPECT_STREQ(layout.Layout(), "");
    double a = 0, e = 0;
    // Count and positions are independent: the count stays 8, yet index 0 is unreadable.
    EXPECT_EQ(layout.LoudspeakerPosition(0, a, e), ErrorIndex);

    ASSERT_EQ(layout.SetLayout("five_dot_0_iso"), Ok);
    // An unknown name is refused, yet it still drops the previous name and positions, unlike the
    // refused counts below.
    EXPECT_EQ(layout.SetLayout("five_dot_0"), ErrorLayoutUnknown);
    EXPECT_STREQ(layout.Layout(), "");
    EXPECT_EQ(layout.LoudspeakerPosition(0, a, e), ErrorIndex);
    // A null name is accepted like "".
    EXPECT_EQ(layout.SetLayout(nullptr), Ok);
}

TEST(PublicLoudspeakerConfig, ChannelCountMakesACustomLayout)
{
    LoudspeakerConfig layout;
    ASSERT_EQ(layout.SetLayout("five_dot_0_pt"), Ok);
    // A count of 33 or -1 is refused and leaves the layout, name and five positions untouched. The
    // accepted counts show the range runs from 0 to 32.
    for (int refused : { 33, -1 }) {
        EXPECT_EQ(layout.SetChannelCount(refused), ErrorCountMismatch);
        EXPECT_EQ(layout.ChannelCount(), 5);
        EXPECT_STREQ(layout.Layout(), "five_dot_0_pt");
        EXPECT_EQ(positions(layout).size(), 5u);
    }
    // A count of 0 is accepted and clears the name.
    EXPECT_EQ(layout.SetChannelCount(0), Ok);
    EXPECT_EQ(layout.ChannelCount(), 0);
    EXPECT_STREQ(layout.Layout(), "");

    // Any non-zero count makes the layout "custom", with one readable position per channel.
    ASSERT_EQ(layout.SetChannelCount(32), Ok);
    EXPECT_STREQ(layout.Layout(), "custom");
    EXPECT_EQ(positions(layout).size(), 32u);

    // The pass-through layout keeps the count set before it.
    ASSERT_EQ(layout.SetChannelCount(6), Ok);
    ASSERT_EQ(layout.SetLayout("bypass"), Ok);
    EXPECT_STREQ(layout.Layout(), "bypass");
    // Bypass keeps the count set before it; all of its positions read as 0, 0, and none can be
    // written.
    EXPECT_EQ(layout.ChannelCount(), 6);
    const std::vector<Position> p = positions(layout);
    ASSERT_EQ(p.size(), 6u);
    for (const Position& q : p)
        EXPECT_TRUE(q.azimuth == 0 && q.elevation == 0);
    EXPECT_EQ(layout.SetLoudspeakerPosition(0, 10, 0), ErrorLayoutNotCustom);
}

TEST(PublicLoudspeakerConfig, CustomPositionWrites)
{
    struct Case {
        int index;
        double azimuth, elevation;
        int code;
    };
    // The boundary angles ±180 for azimuth and ±90 for elevation are accepted. Anything beyond
    // them, NaN or infinity is refused with ErrorAngle, and an index outside 0..2 is refused with
    // ErrorIndex.
    const Case cases[] = {
        { 0, 180, -90, Ok }, { 1, -180, 90, Ok }, { 2, 180.5, 0, ErrorAngle }, { 2, 0, -90.5, ErrorAngle },
        { 2, NAN, 0, ErrorAngle }, { 2, 0, NAN, ErrorAngle }, { 2, INFINITY, 0, ErrorAngle },
        { -1, 0, 0, ErrorIndex }, { 3, 0, 0, ErrorIndex },
        { 3, NAN, 0, ErrorIndex }, // the index is checked first
    };
    LoudspeakerConfig layout;
    // The count of 3 makes a custom layout whose three positions start at 0, 0.
    ASSERT_EQ(layout.SetChannelCount(3), Ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.azimuth << " " << c.elevation);
        EXPECT_EQ(layout.SetLoudspeakerPosition(c.index, c.azimuth, c.elevation), c.code);
    }
    const std::vector<Position> p = positions(layout);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_TRUE(p[0].azimuth == 180 && p[0].elevation == -90);
    EXPECT_TRUE(p[1].azimuth == -180 && p[1].elevation == 90);
    // Index 2 still reads 0, 0 after all its refused writes, so a refused write changes nothing.
    EXPECT_TRUE(p[2].azimuth == 0 && p[2].elevation == 0);
    double a = 0, e = 0;
    // Reads outside the count are refused just as writes are.
    EXPECT_EQ(layout.LoudspeakerPosition(-1, a, e), ErrorIndex);
    EXPECT_EQ(layout.LoudspeakerPosition(3, a, e), ErrorIndex);
}

TEST(PublicLoudspeakerConfig, CopiesAreDeepAndIndependent)
{
    LoudspeakerConfig a;
    ASSERT_EQ(a.SetChannelCount(2), Ok);
    ASSERT_EQ(a.SetLoudspeakerPosition(1, 40, 5), Ok);
    // Both the copy constructor and assignment are checked. The source is then changed, and
    // neither copy may follow.
    LoudspeakerConfig b(a);
    LoudspeakerConfig c;
    c = a;
    LoudspeakerConfig& same = c;
    // Self-assignment must keep the custom layout and its positions.
    c = same; // self-assignment keeps it
    ASSERT_EQ(a.SetLoudspeakerPosition(1, -40, 0), Ok);
    for (const LoudspeakerConfig* copy : { &b, &c }) {
        EXPECT_STREQ(copy->Layout(), "custom");
        double az = 0, el = 0;
        ASSERT_EQ(copy->LoudspeakerPosition(1, az, el), Ok);
        EXPECT_EQ(az, 40);
        EXPECT_EQ(el, 5);
    }

    SpatialProcessorConfig config;
    config.outputChannelCount = 2;
    ASSERT_EQ(config.outputLayout.SetLayout("two_dot_0_vexo"), Ok);
    SpatialProcessorConfig copy;
    // Assigning the whole stream configuration copies its layout too. Clearing the source's layout
    // afterwards leaves the copy's name and count.
    copy = config;
    config.outputLayout.SetLayout("");
    EXPECT_STREQ(copy.outputLayout.Layout(), "two_dot_0_vexo");
    EXPECT_EQ(copy.outputChannelCount, 2);
}

TEST(StreamConfig, DefaultsAndDeviceName)
{
    StreamConfig s;
    EXPECT_EQ(s.channelCount, 0);
    // The default sample format is 1, the same value buildProcessorConfig hands on as the
    // processor's format.
    EXPECT_EQ(s.sampleFormat, 1);
    EXPECT_EQ(s.inputType, InputLoudspeakers);
    EXPECT_EQ(s.layout.ChannelCount(), 0);
    EXPECT_STREQ(s.layout.Layout(), "");
    EXPECT_STREQ(s.GetDeviceName(), "");

    s.SetDeviceName("trelk0");
    // Matching is exact and case-sensitive: neither an upper-case name nor a prefix matches.
    EXPECT_TRUE(s.DeviceNameMatches("trelk0"));
    EXPECT_FALSE(s.DeviceNameMatches("TRELK0"));
    EXPECT_FALSE(s.DeviceNameMatches("trelk"));
    StreamConfig copy;
    copy = s;
    // A null device name clears it. Both "" and null then match the cleared name, and the earlier
    // copy keeps its own.
    s.SetDeviceName(nullptr);
    EXPECT_STREQ(s.GetDeviceName(), "");
    EXPECT_TRUE(s.DeviceNameMatches(""));
    EXPECT_TRUE(s.DeviceNameMatches(nullptr));
    EXPECT_STREQ(copy.GetDeviceName(), "trelk0");

    const SpatialProcessorConfig config;
    EXPECT_EQ(config.inputChannelCount, 0);
    EXPECT_EQ(config.outputChannelCount, 0);
    EXPECT_EQ(config.reserved, 0);
    EXPECT_EQ(config.playbackMode, 0);
    EXPECT_EQ(config.frameSize, 0);
    EXPECT_EQ(config.sampleRate, 0);
    EXPECT_STREQ(config.outputLayout.Layout(), "");
}

} // namespace
