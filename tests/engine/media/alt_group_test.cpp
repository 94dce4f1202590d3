// The alternate-track group on its own: which alternate covers a viewing direction, when a head
// turn counts, the switch and its one-time report to the render side, the viewport yaw the cube
// map turns to, and the limits of a group.
#include "VideoStreamAltGroup.h"

#include "engine/core/test_allocator.h"
#include "movie_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An alternate whose format serves the viewport start..end.
KVR::VideoStream* alternate(float start, float end)
{
    KVR::MediaFormat* format = KVR::newStream<KVR::MediaFormat>(
        uint32_t(VMF::IsVideoTrack), VMF::FourCC("avc1"), &KVR::MIMETYPE_VIDEO_AVC);
    format->setOptimizedViewport(start, end);
    return KVR::newStream<KVR::VideoStream>(format);
}

// The four viewports of a multi-resolution cube map, in the order of the group.
void addQuarters(KVR::VideoStreamAltGroup& group)
{
    const float viewports[4][2] = { { 315, 45 }, { 225, 315 }, { 135, 225 }, { 45, 135 } };
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(group.addAlternateStream(alternate(viewports[i][0], viewports[i][1])), i);
    ASSERT_TRUE(group.setCurrentStream(0));
}

int32_t indexOf(const KVR::VideoStreamAltGroup& group, const KVR::VideoStream* stream)
{
    for (int32_t i = 0; i < group.getNrAltStreams(); ++i) {
        if (group.getAltStream(i) == stream)
            return i;
    }
    return -1;
}

TEST(AltGroup, TheAlternateOfAYawIsTheFirstWhoseViewportHoldsIt)
{
    kvrtest::MemorySystemScope engine;
    KVR::VideoStreamAltGroup group;
    addQuarters(group);
    const struct {
        float yaw;
        int32_t index;
    } cases[] = { { 0.0f, 0 }, { 44.9f, 0 }, { 315.0f, 0 }, { 359.9f, 0 }, { 45.0f, 3 }, { 134.9f, 3 },
        { 135.0f, 2 }, { 314.9f, 1 }, { 225.0f, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        EXPECT_EQ(indexOf(group, group.findStream(c.yaw)), c.index);
    }
    // A yaw no viewport covers leaves the pending choice alone.
    KVR::VideoStreamAltGroup half;
    ASSERT_EQ(half.addAlternateStream(alternate(0, 90)), 0);
    EXPECT_EQ(half.findStream(180.0f), nullptr);
}

TEST(AltGroup, AHeadTurnCountsFromHalfADegreeAndWhenItLeavesTheViewport)
{
    kvrtest::MemorySystemScope engine;
    KVR::VideoStreamAltGroup group;
    addQuarters(group);
    const struct {
        float yaw;
        bool answer;
    } steps[] = {
        { 10.0f, false }, // stored, inside 315..45
        { 10.4f, false }, // rounds to the last yaw
        { 9.6f, false }, // so does this
        { 10.6f, false }, // another degree, still inside
        { 100.0f, true }, // outside
        { 100.3f, false }, // jitter
        { 340.0f, false }, // back inside
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.yaw);
        EXPECT_EQ(group.setYaw(step.yaw), step.answer);
    }
}

TEST(AltGroup, ASwitchHappensOnlyWhenPendingAndIsReportedOnce)
{
    kvrtest::MemorySystemScope engine;
    KVR::VideoStreamAltGroup group;
    addQuarters(group);
    EXPECT_EQ(group.getViewportYaw(), 0.0f); // 315..45 runs through 0

    // Nothing pending: nothing changes.
    EXPECT_TRUE(group.switchStream(1000));
    EXPECT_EQ(group.getCurrentStream(), group.getAltStream(0));
    EXPECT_FALSE(group.isMetadataUpdated(2000));

    ASSERT_NE(group.findStream(100.0f), nullptr);
    EXPECT_EQ(group.getViewportYaw(), 90.0f); // the pending alternate's centre
    EXPECT_EQ(group.getCurrentStream(), group.getAltStream(0));
    EXPECT_TRUE(group.switchStream(5000));
    EXPECT_EQ(group.getCurrentStream(), group.getAltStream(3));
    EXPECT_EQ(group.getViewportYaw(), 90.0f);
    EXPECT_FALSE(group.isMetadataUpdated(4999));
    EXPECT_TRUE(group.isMetadataUpdated(5000));
    EXPECT_FALSE(group.isMetadataUpdated(6000));

    // A switch recorded at time 0 is never reported.
    ASSERT_NE(group.findStream(180.0f), nullptr);
    EXPECT_TRUE(group.switchStream(0));
    EXPECT_EQ(group.getCurrentStream(), group.getAltStream(2));
    EXPECT_FALSE(group.isMetadataUpdated(100));
}

TEST(AltGroup, HoldsFourAlternatesOneDecoderAndOneStreamId)
{
    kvrtest::MemorySystemScope engine;
    mediatest::MakerScope fake(&mediatest::FakeVideoDecoder::make);
    {
        KVR::VideoStreamAltGroup group;
        EXPECT_EQ(group.activate(), KVR::UNKNOWN_ERROR); // no alternate, no format
        EXPECT_FALSE(group.isEoF());
        addQuarters(group);
        KVR::VideoStream* fifth = alternate(0, 90);
        EXPECT_EQ(group.addAlternateStream(fifth), -1);
        KVR::deleteStream(fifth);
        EXPECT_EQ(group.getNrAltStreams(), 4);
        EXPECT_FALSE(group.setCurrentStream(4));

        EXPECT_EQ(group.activate(), KVR::OK);
        EXPECT_EQ(mediatest::FakeVideoDecoder::live, 1);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(group.getAltStream(i)->getDecoder(), nullptr);

        // The id set on the group is the one it answers, whichever alternate is current.
        group.setStreamId(7);
        ASSERT_NE(group.findStream(200.0f), nullptr);
        group.switchStream(1000);
        EXPECT_EQ(group.getStreamId(), 7);
    }
    KVR::VideoDecoder::releaseDecoders();
    EXPECT_EQ(mediatest::FakeVideoDecoder::live, 0);
}

} // namespace
