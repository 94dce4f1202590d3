// Channel gain and mute table.
#include <dsp/channel_gain.h>

#include <gtest/gtest.h>

namespace {

// Every channel starts at stored gain 1 and unmuted, and its entry in the float array from
// getChannelGains starts at 1 as well.
TEST(ChannelGain, DefaultsMuteAndUnmute)
{
    ChannelGainData* data = nullptr;
    initChannelGainData(&data, 4);
    ASSERT_NE(data, nullptr);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(getChannelGain(data, c), 1.0);
        EXPECT_EQ(getChannelMute(data, c), 0);
        EXPECT_EQ(getChannelGains(data)[c], 1.0f);
    }
    setChannelGain(data, 1, 0.25);
    EXPECT_EQ(getChannelGains(data)[1], 0.25f);
    setChannelMute(data, 1, 1);
    EXPECT_EQ(getChannelMute(data, 1), 1);
    // Muting zeroes the channel's entry in the float array, but getChannelGain still reads the
    // stored gain.
    EXPECT_EQ(getChannelGains(data)[1], 0.0f);
    // A gain changed while muted is stored and comes back on unmute.
    setChannelGain(data, 1, 0.5);
    EXPECT_EQ(getChannelGains(data)[1], 0.0f);
    EXPECT_EQ(getChannelGain(data, 1), 0.5);
    setChannelMute(data, 1, 0);
    EXPECT_EQ(getChannelGains(data)[1], 0.5f);
    freeChannelGainData(data);
}

// With two channels, index 2 is one past the end, -1 is negative and 1000 is far out of range.
TEST(ChannelGain, OutOfRangeAndMissingAreIgnored)
{
    ChannelGainData* data = nullptr;
    initChannelGainData(&data, 2);
    for (int index : { 2, -1, 1000 }) {
        SCOPED_TRACE(index);
        // The setters must leave the table untouched, so both in-range entries still read 1
        // afterwards.
        setChannelGain(data, index, 3.0);
        setChannelMute(data, index, 1);
        // Out-of-range reads give gain 0 and mute 0.
        EXPECT_EQ(getChannelGain(data, index), 0.0);
        EXPECT_EQ(getChannelMute(data, index), 0);
    }
    EXPECT_EQ(getChannelGains(data)[0], 1.0f);
    EXPECT_EQ(getChannelGains(data)[1], 1.0f);
    // A null table makes the getters return 0 or null, and the setter and free accept it without
    // effect.
    EXPECT_EQ(getChannelGain(nullptr, 0), 0.0);
    EXPECT_EQ(getChannelGains(nullptr), nullptr);
    setChannelGain(nullptr, 0, 1.0);
    freeChannelGainData(data);
    freeChannelGainData(nullptr);
}

} // namespace
