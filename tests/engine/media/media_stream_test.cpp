// Media streams over a stand-in reader: the packet pool and its rings, the sample cursor with
// configuration and segment changes, timestamps and searches, and the video stream's decoder and
// image sources.
#include "AudioStream.h"
#include "MediaStream.h"
#include "VideoStream.h"

#include "engine/core/test_allocator.h"
#include "fake_reader.h"
#include "movie_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using mediatest::FakeReader;
using mediatest::track;

// The engine's memory system on an allocator that counts live blocks.
struct CountedEngine {
    // The constructor body runs after heap is built and the destructor body runs before heap is
    // torn down, so the memory system never outlives the allocator it counts on.
    CountedEngine() { KVR::MemorySystem::Create(&heap, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE); }
    ~CountedEngine() { KVR::MemorySystem::Destroy(); }
    kvrtest::CountingAllocator heap;
};

// Builds an AVC video format with no decoder configuration records, carrying configId as its
// configuration identifier.
KVR::MediaFormat* avcFormat(uint32_t configId)
{
    KVR::MediaFormat* format = KVR::newStream<KVR::MediaFormat>(
        uint32_t(VMF::IsVideoTrack), VMF::FourCC("avc1"), &KVR::MIMETYPE_VIDEO_AVC);
    format->setDecoderConfigInfo(KVR::MediaFormat::ConfigRecords(), configId);
    return format;
}

// A stream with no track reports stream id 255, track id UINT32_MAX and first PTS -1, and it is at
// end of stream. It hands out no empty packets, and peekNextSample leaves its out-parameter as it
// was (7 stays 7).
TEST(MediaStream, FreshStreamHasNoTrackAndNoPackets)
{
    kvrtest::MemorySystemScope engine;
    KVR::MediaStream stream(nullptr);
    EXPECT_EQ(stream.getStreamId(), 255);
    EXPECT_EQ(stream.getTrackId(), UINT32_MAX);
    EXPECT_EQ(stream.getFirstPtsMs(), -1);
    EXPECT_EQ(stream.getCount(), 0u);
    EXPECT_EQ(stream.getConfigId(), 0u);
    EXPECT_TRUE(stream.isEoF());
    EXPECT_EQ(stream.getNextEmptyPacket(), nullptr);
    uint32_t id = 7;
    EXPECT_EQ(stream.peekNextSample(id), KVR::END_OF_STREAM);
    EXPECT_EQ(id, 7u);
}

// Packets come from the pool with a capacity of 300, the value given to track here. They point at
// the metadata stream that was set before setTrack.
TEST(MediaStream, PoolReusesPacketsInOrderAndPointsThemAtTheMetadataStream)
{
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation info = track(1, { 0, 0, 0 }, {}, 300);
    KVR::MediaStream stream(nullptr);
    KVR::MediaStream* metadata = KVR::newStream<KVR::MediaStream>(nullptr);
    stream.setMetadataStream(metadata);
    stream.setTrack(&info);

    KVR::VMFMediaPacket* first = stream.getNextEmptyPacket();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getCapacity(), 300u);
    EXPECT_EQ(first->getMetaPacketsQueue(), metadata);
    first->setDataSize(10);
    // Returning a packet clears its data size, and because it is the only pooled packet, the next
    // request hands it out again.
    stream.returnEmptyPacket(first);
    EXPECT_EQ(first->getDataSize(), 0u);
    EXPECT_EQ(stream.getNextEmptyPacket(), first);

    // Asked for while first is still out, so the pool yields a different packet.
    KVR::VMFMediaPacket* second = stream.getNextEmptyPacket();
    ASSERT_NE(second, first);
    EXPECT_FALSE(stream.hasFilledPackets());
    EXPECT_FALSE(stream.popFirstFilledPacket());
    // Filled packets leave in the order they were stored: peek leaves first in place, pop removes
    // it, then getNextFilledPacket yields second and finally null.
    stream.storeFilledPacket(first);
    stream.storeFilledPacket(second);
    EXPECT_EQ(stream.peekNextFilledPacket(), first);
    EXPECT_TRUE(stream.popFirstFilledPacket());
    EXPECT_EQ(stream.getNextFilledPacket(), second);
    EXPECT_EQ(stream.getNextFilledPacket(), nullptr);

    stream.storeFilledPacket(first);
    stream.storeFilledPacket(second);
    // resetPackets sends the filled packets back to the empty side in their stored order, as the
    // next two requests return first and then second.
    stream.resetPackets();
    EXPECT_FALSE(stream.hasFilledPackets());
    EXPECT_EQ(stream.getNextEmptyPacket(), first);
    EXPECT_EQ(stream.getNextEmptyPacket(), second);
    // Both packets are handed back before the stream is destroyed so its teardown accounts for
    // them.
    stream.returnEmptyPacket(first);
    stream.returnEmptyPacket(second);
}

TEST(MediaStream, AFullRingFreesThePacketItCannotHold)
{
    CountedEngine engine;
    VMF::TrackInformation info = track(1, { 0 });
    // Taken after the track is built, so the final check counts only blocks made inside the scope.
    const int idle = engine.heap.live;
    {
        KVR::MediaStream stream(nullptr);
        stream.setTrack(&info);
        std::vector<KVR::VMFMediaPacket*> packets;
        // Each packet costs two live blocks, the packet and its buffer, as the drops by two below
        // show.
        for (int i = 0; i < 101; ++i)
            packets.push_back(stream.getNextEmptyPacket());
        const int live = engine.heap.live;
        for (KVR::VMFMediaPacket* packet : packets)
            stream.storeFilledPacket(packet);
        // The 101st packet and its buffer are gone; the first 100 wait in order.
        EXPECT_EQ(engine.heap.live, live - 2);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(stream.getNextFilledPacket(), packets[i]);
        for (int i = 0; i < 100; ++i)
            stream.returnEmptyPacket(packets[i]);
        // All 100 empty-ring slots already hold the packets just returned, so this packet from
        // outside the pool cannot be held: the stream frees it and its buffer, and live falls by
        // two.
        KVR::VMFMediaPacket* extra = KVR::newStream<KVR::VMFMediaPacket>(uint64_t(8), nullptr);
        const int before = engine.heap.live;
        stream.returnEmptyPacket(extra);
        EXPECT_EQ(engine.heap.live, before - 2);
    }
    // Destroying the stream frees every pooled packet, bringing the count back to where it was
    // before the scope.
    EXPECT_EQ(engine.heap.live, idle);
}

TEST(MediaStream, PacketsCrossBetweenProducerAndConsumerThreads)
{
    // The metadata ring as the provider fills it and the audio thread drains it.
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation info = track(1, { 0 });
    KVR::MediaStream stream(nullptr);
    stream.setTrack(&info);
    // 20000 packets pass through rings of 100 slots many times over, so wrap-around is exercised
    // on both sides.
    constexpr int kPackets = 20000;
    std::atomic<int> received { 0 };
    std::atomic<bool> giveUp { false };
    bool ordered = true;
    // The consumer checks that tags arrive as 0, 1, 2, ... and publishes its count in received,
    // which the producer waits on. giveUp lets it stop if the producer quits early, and ordered is
    // read only after join.
    std::thread consumer([&] {
        int expected = 0;
        while (expected < kPackets && !giveUp) {
            KVR::VMFMediaPacket* packet = stream.getNextFilledPacket();
            if (!packet) {
                std::this_thread::yield();
                continue;
            }
            ordered = ordered && packet->getTag() == expected;
            ++expected;
            received = expected;
            stream.returnEmptyPacket(packet);
        }
    });
    for (int i = 0; i < kPackets; ++i) {
        // Stay below a full ring (a full ring frees the packet); the empty side is given back by
        // the consumer alone.
        while (i - received.load() >= 90)
            std::this_thread::yield();
        KVR::VMFMediaPacket* packet = stream.getNextEmptyPacket();
        // A null packet ends both loops through giveUp, so join cannot hang waiting for packets
        // that never come.
        if (!packet) {
            ADD_FAILURE() << "no packet";
            giveUp = true;
            break;
        }
        packet->setTag(i);
        stream.storeFilledPacket(packet);
    }
    consumer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received.load(), kPackets);
}

// The second list gives each sample's segment and the third its description index. The format's
// config id 1 matches samples 0 and 1, so no change is reported until sample 2 switches to 2.
// Sample 3 keeps description 2 but starts segment 1, and it still reports a new configuration
// together with the segment change.
TEST(MediaStream, CursorReportsConfigurationAndSegmentChanges)
{
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation info = track(1, { 0, 0, 0, 1 }, { 1, 1, 2, 2 });
    KVR::MediaStream stream(avcFormat(1));
    stream.setTrack(&info);
    struct Step {
        uint32_t id;
        bool newConfig;
        uint32_t configId;
        bool segmentChanged;
    } steps[]
        = { { 0, false, 0, false }, { 1, false, 0, false }, { 2, true, 2, false }, { 3, true, 2, true } };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.id);
        EXPECT_EQ(stream.getConfigId(), info.sampleProperties[step.id].sampleDescriptionIndex);
        // untouched starts at 42 to show that getNextSample leaves that out-parameter alone on
        // this stream.
        uint32_t peeked = 99, id = 99, untouched = 42, configId = 0;
        bool newConfig = false, segmentChanged = false;
        ASSERT_EQ(stream.peekNextSample(peeked), KVR::OK);
        ASSERT_EQ(stream.getNextSample(id, untouched, newConfig, configId, segmentChanged), KVR::OK);
        EXPECT_EQ(peeked, step.id);
        EXPECT_EQ(id, step.id);
        EXPECT_EQ(untouched, 42u);
        EXPECT_EQ(newConfig, step.newConfig);
        if (step.newConfig) {
            EXPECT_EQ(configId, step.configId);
        }
        EXPECT_EQ(segmentChanged, step.segmentChanged);
    }
    uint32_t id = 0, untouched = 0, configId = 0;
    bool newConfig = false, segmentChanged = false;
    // Past the fourth sample the stream reports end of stream; getCount counts the four samples
    // taken and getFrameCount the four in the track.
    EXPECT_EQ(stream.getNextSample(id, untouched, newConfig, configId, segmentChanged), KVR::END_OF_STREAM);
    EXPECT_TRUE(stream.isEoF());
    EXPECT_EQ(stream.getCount(), 4u);
    EXPECT_EQ(stream.getFrameCount(), 4u);
}

TEST(MediaStream, TimestampsAndSearches)
{
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation info = track(3, { 0, 0, 0, 0 });
    FakeReader reader;
    // Presentation order differs from decoding order (B-frames).
    reader.timestamps[3] = { { 40, 0 }, { 73, 2 }, { 106, 1 }, { 140, 3 } };
    KVR::MediaStream stream(nullptr);
    stream.setTrack(&info);
    // The pairs are read from the reader under track id 3, and the first PTS becomes 40, the time
    // of the first pair.
    ASSERT_TRUE(stream.setTimestamps(&reader));
    EXPECT_EQ(stream.getFirstPtsMs(), 40);
    reader.timestamps[3].front().timeStamp = 10;
    // The second call refreshes the times the searches use (the first is now 10) but leaves the
    // first PTS alone.
    ASSERT_TRUE(stream.setTimestamps(&reader));
    EXPECT_EQ(stream.getFirstPtsMs(), 40); // the first time found stays
    EXPECT_FALSE(KVR::MediaStream(nullptr).setTimestamps(&reader)); // no such track

    // A search finds the first pair whose time is at least the one asked for. With times 10, 73,
    // 106 and 140, both 0 and 10 land on 10 (item 0), and 74 lands on 106 (item 1). 141 is past
    // the last time, so nothing is found.
    struct Search {
        uint32_t time;
        bool found;
        uint32_t foundTime, sampleId;
    } searches[] = { { 0, true, 10, 0 }, { 10, true, 10, 0 }, { 74, true, 106, 1 }, { 106, true, 106, 1 },
        { 140, true, 140, 3 }, { 141, false, 0, 0 } };
    for (const Search& s : searches) {
        SCOPED_TRACE(s.time);
        uint32_t foundTime = 0, sampleId = 0;
        ASSERT_EQ(stream.findSampleIdByTime(s.time, foundTime, sampleId), s.found);
        if (s.found) {
            EXPECT_EQ(foundTime, s.foundTime);
            EXPECT_EQ(sampleId, s.sampleId);
        }
    }
    uint32_t sampleId = 0;
    // Index 1 is the second pair, whose item id is 2; index 4 is past the four pairs.
    EXPECT_TRUE(stream.findSampleIdByIndex(1, sampleId));
    EXPECT_EQ(sampleId, 2u);
    EXPECT_FALSE(stream.findSampleIdByIndex(4, sampleId));

    VMF::TimestampIDPair pair {};
    // getNextSampleTs takes the first pair, so the peek sees the second (time 73, item 2) and the
    // count of samples taken is one.
    ASSERT_EQ(stream.getNextSampleTs(pair), KVR::OK);
    ASSERT_EQ(stream.peekNextSampleTs(pair), KVR::OK);
    EXPECT_EQ(pair.timeStamp, 73u);
    EXPECT_EQ(pair.itemId, 2u);
    EXPECT_EQ(stream.getCount(), 1u);
}

TEST(MediaStream, SeeksBySampleIdAndFollowsDroppedSegments)
{
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation first = track(1, { 1, 1, 1, 2, 2, 2, 3, 3 });
    KVR::MediaStream stream(nullptr);
    stream.setTrack(&first);
    uint32_t id = 0;
    stream.setNextSampleId(99); // unknown: the cursor stays
    ASSERT_EQ(stream.peekNextSample(id), KVR::OK);
    EXPECT_EQ(id, 0u);
    stream.setNextSampleId(4); // the second sample of segment 2
    ASSERT_EQ(stream.peekNextSample(id), KVR::OK);
    EXPECT_EQ(id, 4u);

    // Segment 1 dropped from the front: the same sample is found at its new index.
    VMF::TrackInformation second = track(1, { 2, 2, 2, 3, 3, 4 });
    // Adding 3 shifts the ids past the three dropped samples, so sample id 4 is now the list's
    // second entry and its segment is index 0.
    for (size_t i = 0; i < second.sampleProperties.size; ++i)
        second.sampleProperties[i].sampleId += 3;
    stream.setTrack(&second);
    ASSERT_EQ(stream.peekNextSample(id), KVR::OK);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(stream.getCurrentSegmentIndex(), 0u);

    // Everything up to the current segment dropped: the cursor starts the list.
    VMF::TrackInformation third = track(1, { 5, 5 });
    stream.setTrack(&third);
    ASSERT_EQ(stream.peekNextSample(id), KVR::OK);
    EXPECT_EQ(id, 0u);
    // Without a track the stream is at end of stream again.
    stream.setTrack(nullptr);
    EXPECT_TRUE(stream.isEoF());
}

// Placed past its last sample (a seek lands after it) a stream reads nothing, and stays after the
// samples it had when the list drops segments from its front and gains one at its end; moved back,
// it reads again.
TEST(MediaStream, PastItsLastSampleReadsNothingUntilMovedBack)
{
    kvrtest::MemorySystemScope engine;
    VMF::TrackInformation first = track(1, { 1, 1, 2, 2, 2 });
    KVR::MediaStream stream(nullptr);
    stream.setTrack(&first);
    // The cursor is placed after sample 4, the last of the five samples.
    stream.setNextSampleAtEnd();
    uint32_t id = 0, untouched = 0, configId = 0;
    bool newConfig = false, segmentChanged = false;
    EXPECT_EQ(stream.peekNextSample(id), KVR::END_OF_STREAM);
    EXPECT_EQ(stream.getNextSample(id, untouched, newConfig, configId, segmentChanged), KVR::END_OF_STREAM);
    EXPECT_TRUE(stream.isEoF());

    VMF::TrackInformation second = track(1, { 2, 2, 2, 3 });
    // The ids become 2..5 after the two dropped samples, so samples 2–4 are the old segment 2, and
    // the new segment-3 sample, id 5, is the first after the cursor.
    for (size_t i = 0; i < second.sampleProperties.size; ++i)
        second.sampleProperties[i].sampleId += 2;
    stream.setTrack(&second);
    ASSERT_EQ(stream.peekNextSample(id), KVR::OK);
    EXPECT_EQ(id, 5u);
    // Moving the cursor to an id still in the list makes the stream read again.
    stream.setNextSampleId(3);
    ASSERT_EQ(stream.getNextSample(id, untouched, newConfig, configId, segmentChanged), KVR::OK);
    EXPECT_EQ(id, 3u);
}

TEST(VideoStream, ActivationGetsADecoderOrFailsWithoutOne)
{
    kvrtest::MemorySystemScope engine;
    // The maker is cleared so the first activation cannot build a decoder; previous is restored at
    // the end so later tests get their maker back.
    const KVR::VideoDecoder::Maker previous = KVR::VideoDecoder::setMaker(nullptr);
    {
        KVR::VideoStream stream(avcFormat(1));
        EXPECT_EQ(stream.activate(), KVR::UNKNOWN_ERROR);
        EXPECT_FALSE(stream.isActive());
        EXPECT_EQ(stream.getDecoder(), nullptr);
        EXPECT_FALSE(stream.isEoF());

        KVR::VideoDecoder::setMaker(&mediatest::FakeVideoDecoder::make);
        EXPECT_EQ(stream.activate(), KVR::OK);
        EXPECT_TRUE(stream.isActive());
        EXPECT_EQ(mediatest::FakeVideoDecoder::live, 1);
        EXPECT_TRUE(stream.isEoF()); // the decoder's answer
        EXPECT_EQ(stream.activate(), KVR::OK); // keeps its decoder
        EXPECT_EQ(mediatest::FakeVideoDecoder::live, 1);
        EXPECT_EQ(stream.deactivate(), KVR::OK);
        EXPECT_FALSE(stream.isActive());
        EXPECT_EQ(mediatest::FakeVideoDecoder::live, 1); // retired until the pool is released
        EXPECT_EQ(stream.activate(), KVR::OK);
        // Reactivation builds a new decoder instead of reusing the retired one, so two fake
        // decoders are alive.
        EXPECT_EQ(mediatest::FakeVideoDecoder::live, 2);
    }
    // Once the stream's scope has ended, releasing the pool leaves no fake decoder alive.
    KVR::VideoDecoder::releaseDecoders();
    EXPECT_EQ(mediatest::FakeVideoDecoder::live, 0);
    KVR::VideoDecoder::setMaker(previous);
}

// Ids 10 to 17 fill eight slots, and the ninth, 18, is refused. contains is true once the set
// shares at least one id with the stream: an empty set gives false, {3} gives false and {3, 12}
// gives true.
TEST(VideoStream, HoldsAtMostEightSourcesAndMatchesSets)
{
    kvrtest::MemorySystemScope engine;
    KVR::VideoStream stream(nullptr);
    for (uint8_t id = 10; id < 18; ++id)
        ASSERT_TRUE(stream.addSource(id));
    EXPECT_FALSE(stream.addSource(18));
    EXPECT_EQ(stream.getSources().getSize(), 8u);
    EXPECT_EQ(stream.getSources()[7], 17);

    KVR::VideoStream::SourceIds ids;
    EXPECT_FALSE(stream.contains(ids));
    ids.add(3);
    EXPECT_FALSE(stream.contains(ids));
    ids.add(12);
    EXPECT_TRUE(stream.contains(ids));
}

TEST(VideoStream, TakesTheMetadataStreamAndTracksOfItsOwnId)
{
    kvrtest::MemorySystemScope engine;
    FakeReader reader;
    reader.timestamps[9] = { { 0, 0 } };
    VMF::TrackInformation video = track(2, { 0 });
    VMF::TrackInformation metadata = track(9, { 0 });
    VMF::TrackInformation other = track(5, { 0 });
    KVR::VideoStream stream(nullptr);
    stream.setTrack(&video);

    VMF::DynArray<unsigned int> ids(2);
    ids[0] = 7;
    ids[1] = 8;
    KVR::MediaStream* described = KVR::newStream<KVR::MediaStream>(nullptr);
    described->setTrack(&other);
    // The described stream is bound to track 5. With the id list {7, 8} no match is made, and none
    // is assigned; once the list holds 2, the video stream's own track id, the stream is assigned.
    EXPECT_FALSE(stream.matchAndAssignMetadataStream(described, ids));
    EXPECT_EQ(stream.getMetadataStream(), nullptr);
    ids[1] = 2;
    EXPECT_TRUE(stream.matchAndAssignMetadataStream(described, ids));
    EXPECT_EQ(stream.getMetadataStream(), described);

    // Only the metadata stream's own track id 5 is accepted, and track 9 is refused; across the
    // two calls the reader is asked for timestamps once.
    EXPECT_FALSE(stream.updateMetadataStream(&metadata, &reader));
    EXPECT_TRUE(stream.updateMetadataStream(&other, &reader));
    EXPECT_EQ(reader.timestampCalls, 1);

    // A track with another id (5) is refused. A null track unbinds the stream, leaving zero
    // frames, and the video track then binds again with its one frame.
    EXPECT_FALSE(stream.updateTrack(&other));
    EXPECT_TRUE(stream.updateTrack(nullptr)); // unbound, keeps its id
    EXPECT_EQ(stream.getFrameCount(), 0u);
    EXPECT_TRUE(stream.updateTrack(&video));
    EXPECT_EQ(stream.getFrameCount(), 1u);
    EXPECT_FALSE(stream.setYaw(90.0f));
    EXPECT_FALSE(stream.hasAlternates());
}

TEST(AudioStream, BufferedCountNeverWrapsBelowZero)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioStream stream(nullptr);
    EXPECT_TRUE(stream.isAudio());
    // Two packets sent and one consumed leave one buffered.
    stream.packetSent();
    stream.packetSent();
    stream.packetConsumed();
    EXPECT_EQ(stream.getBufferedPacketCount(), 1u);
    stream.packetConsumed();
    stream.packetConsumed(); // a late report after a flush
    EXPECT_EQ(stream.getBufferedPacketCount(), 0u);
    // A negative setting reads back as zero.
    stream.setMetaPerAudio(-3);
    EXPECT_EQ(stream.getMetaPerAudio(), 0u);
}

} // namespace
