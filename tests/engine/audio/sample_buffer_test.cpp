// Sample ring: sizes from the stream's counts, wrapping copies, short reads, flushes, and the
// metadata timeline with its snapshot positions and first-snapshot notice.
#include "AudioSampleBuffer.h"

#include "audio_test_util.h"
#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Counts onMetadataAvailable calls, so a test can check how often the buffer told each registered
// player.
struct Player : KVR::AudioSampleBufferObserver {
    void onMetadataAvailable() override { ++notices; }
    int notices = 0;
};

// Fills n samples with consecutive values starting at from; for example, ramp(300, 1) gives 1 to
// 300. Each value then shows where it sat in the stream, even after a wrap.
std::vector<int16_t> ramp(size_t n, int16_t from)
{
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(AudioSampleBuffer, FiveSecondsOfTheStreamOrRefused)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    // Capacity is channels times rate times five: 2 × 48000 × 5 = 480000. A second init on the
    // same buffer resizes it, so 6 × 48000 × 5 = 1440000.
    EXPECT_EQ(buffer.init(2, 48000), KVR::OK);
    EXPECT_EQ(buffer.capacity(), 480000u);
    EXPECT_TRUE(buffer.hasSpace(480000));
    EXPECT_FALSE(buffer.hasData());
    EXPECT_EQ(buffer.init(6, 48000), KVR::OK);
    EXPECT_EQ(buffer.capacity(), 1440000u);

    const struct {
        int channels;
        int rate;
    } refused[] = { { 0, 48000 }, { 33, 48000 }, { -1, 48000 }, { 2, 0 }, { 2, 192001 }, { 2, -48000 } };
    // Each refused pair leaves a fresh buffer uninitialised with no storage. 192000 Hz is still
    // accepted below, while 192001 Hz and 33 channels are not.
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        KVR::AudioSampleBuffer fresh;
        EXPECT_EQ(fresh.init(c.channels, c.rate), KVR::INVALID_ARGUMENT);
        EXPECT_FALSE(fresh.isInitialized());
        EXPECT_EQ(fresh.capacity(), 0u);
    }
    EXPECT_EQ(buffer.init(1, 192000), KVR::OK);
    // 1 × 192000 × 5 = 960000 samples.
    EXPECT_EQ(buffer.capacity(), 960000u);
}

TEST(AudioSampleBuffer, WritesAndReadsWrapAroundTheStorage)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    ASSERT_EQ(buffer.init(1, 200), KVR::OK);
    // 1 × 200 × 5 = 1000 samples, small enough to drive both indices round the storage.
    ASSERT_EQ(buffer.capacity(), 1000u);
    std::vector<int16_t> out(1000);
    size_t got = 0;

    // Move both indices to 100 samples before the end.
    ASSERT_TRUE(buffer.writeSilence(900, 0));
    EXPECT_EQ(buffer.readSamples(900, out.data(), got, 0), KVR::AudioSampleBuffer::Done);
    EXPECT_EQ(got, 900u);
    const std::vector<int16_t> in = ramp(300, 1);
    // Starting at position 900, these 300 samples split into 100 at the storage's end and 200 at
    // its start. Reading them back in order proves the wrap.
    ASSERT_TRUE(buffer.write(in.data(), in.size(), 0));
    EXPECT_EQ(buffer.readSamples(300, out.data(), got, 0), KVR::AudioSampleBuffer::Done);
    ASSERT_EQ(got, 300u);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 300), in);

    // A write of exactly the free space fills the ring; a read ending at the storage's end
    // leaves the next one starting at its beginning.
    const std::vector<int16_t> whole = ramp(1000, -500);
    ASSERT_TRUE(buffer.write(whole.data(), 1000, 0));
    EXPECT_FALSE(buffer.hasSpace(1));
    // A write that does not fit entirely is refused rather than cut short.
    EXPECT_FALSE(buffer.write(whole.data(), 1, 0));
    // Both indices sit at 200 after the full write. Reading 800 takes positions 200 to 999, so the
    // read index lands back on 0.
    EXPECT_EQ(buffer.readSamples(800, out.data(), got, 0), KVR::AudioSampleBuffer::Done);
    EXPECT_EQ(out[799], whole[799]);
    // These 5 go to positions 200 to 204, after the 200 samples still filled at 0 to 199
    // (whole[800] onward).
    ASSERT_TRUE(buffer.write(whole.data(), 5, 0));

    // Asking for more than is filled gives what there is.
    EXPECT_EQ(buffer.readSamples(1024, out.data(), got, 0), KVR::AudioSampleBuffer::Short);
    // 200 left plus 5 new makes 205. out[199] and out[200] check the join between the old samples
    // and the new.
    EXPECT_EQ(got, 205u);
    EXPECT_EQ(out[199], whole[999]);
    EXPECT_EQ(out[200], whole[0]);
    EXPECT_EQ(buffer.readSamples(10, out.data(), got, 0), KVR::AudioSampleBuffer::Short);
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(buffer.hasSpace(1000));
}

TEST(AudioSampleBuffer, FlushDropsEverythingFilled)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    size_t dropped = 12345;
    EXPECT_EQ(buffer.flush(dropped), KVR::AudioSampleBuffer::Done); // not initialised
    ASSERT_EQ(buffer.init(2, 48000), KVR::OK);
    // Flushing an empty buffer leaves dropped as it was; only a flush that drops samples writes a
    // count.
    EXPECT_EQ(buffer.flush(dropped), KVR::AudioSampleBuffer::Done);
    EXPECT_EQ(dropped, 12345u);

    ASSERT_TRUE(buffer.writeSilence(700, 0));
    EXPECT_EQ(buffer.flush(dropped), KVR::AudioSampleBuffer::Done);
    EXPECT_EQ(dropped, 700u);
    EXPECT_FALSE(buffer.hasData());
    EXPECT_TRUE(buffer.hasSpace(480000));
    const std::vector<int16_t> in = ramp(10, 7);
    // The ring is usable straight after a flush: written samples come back unchanged.
    ASSERT_TRUE(buffer.write(in.data(), in.size(), 0));
    std::vector<int16_t> out(10);
    size_t got = 0;
    buffer.readSamples(10, out.data(), got, 0);
    EXPECT_EQ(out, in);
}

TEST(AudioSampleBuffer, FirstSnapshotTellsEveryPlayerOnce)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    ASSERT_EQ(buffer.init(2, 48000), KVR::OK);
    Player a, b;
    buffer.addPlayer(&a);
    buffer.addPlayer(&b);
    EXPECT_TRUE(buffer.hasPlayer());

    audiotest::MetadataMap empty;
    // Neither an empty map nor one whose container has been cleared counts as a snapshot:
    // getMetadata stays null and no player is told.
    EXPECT_TRUE(buffer.writeMetadata(empty.build(), 0));
    audiotest::MetadataMap cleared;
    cleared.add().clear();
    EXPECT_TRUE(buffer.writeMetadata(cleared.build(), 0));
    EXPECT_EQ(buffer.getMetadata(), nullptr);
    EXPECT_EQ(a.notices, 0);

    auto source = audiotest::MetadataMap::plainSource();
    EXPECT_TRUE(buffer.writeMetadata(source->build(), 0));
    EXPECT_EQ(a.notices, 1);
    EXPECT_EQ(b.notices, 1);
    // Later snapshots, and a cleared one after them, notify no one again. The notice marks only
    // the first snapshot.
    EXPECT_TRUE(buffer.writeMetadata(source->build(), 0));
    EXPECT_TRUE(buffer.writeMetadata(cleared.build(), 0));
    EXPECT_EQ(a.notices, 1);
}

// Containers are copied: the snapshot outlives the parser's map and keeps the first container of
// a repeated channel index.
TEST(AudioSampleBuffer, SnapshotsAreOwnedCopiesKeyedByChannel)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    ASSERT_EQ(buffer.init(2, 48000), KVR::OK);
    KVR::AudioMetadataMap* snapshot = nullptr;
    {
        auto parser = std::make_unique<audiotest::MetadataMap>();
        KVR::VRAudioLoudspeakerMetadata first(3);
        first.speakerPosition = 4;
        KVR::VRAudioLoudspeakerMetadata second(7);
        parser->add().setMetadata(first);
        parser->add().setMetadata(second);
        KVR::AudioMetadataMap& map = parser->build();
        // A second map entry whose container names channel 3 again.
        auto duplicate = std::make_unique<KVR::AudioMetadataContainer>();
        KVR::VRAudioLoudspeakerMetadata again(3);
        again.speakerPosition = 9;
        duplicate->setMetadata(again);
        // Key 200 is a second entry naming channel 3, and the snapshot drops it. Three entries
        // therefore give size 2, and channel 3 keeps speakerPosition 4 rather than 9.
        map.insert(200, duplicate.get());
        buffer.writeMetadata(map, 0);
        snapshot = buffer.getMetadata();
    }
    // The parser and its map were destroyed at the end of the scope, yet the snapshot is still
    // readable, which holds only because the buffer copied the containers.
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->getSize(), 2u);
    auto it = snapshot->find(3);
    ASSERT_NE(it, KVR::AudioMetadataMap::InvalidIterator);
    EXPECT_EQ(it.getValue()->getVRMetadata().speakerPosition, 4);
    EXPECT_EQ(it.getValue()->getType(), KVR::AudioMetadataContainer::Loudspeaker);
}

// A snapshot at 1.5 s of 48 kHz stereo applies from sample 144000 on: it takes over once reading
// has passed that position.
TEST(AudioSampleBuffer, SnapshotTakesOverAtItsSamplePosition)
{
    kvrtest::MemorySystemScope engine;
    KVR::AudioSampleBuffer buffer;
    ASSERT_EQ(buffer.init(2, 48000), KVR::OK);
    auto first = audiotest::MetadataMap::plainSource();
    audiotest::MetadataMap second;
    KVR::AudioSourceMetadata0 record {};
    record.sourceId = 5;
    second.add().setMetadata(record);
    buffer.writeMetadata(first->build(), 0);
    // Timestamps are in microseconds: 1500000 is 1.5 s, and 1.5 × 48000 × 2 = 144000 interleaved
    // samples.
    buffer.writeMetadata(second.build(), 1500000);
    KVR::AudioMetadataMap* atStart = buffer.getMetadata();

    // 200000 samples of silence reach past 144000, so no read here comes up short.
    ASSERT_TRUE(buffer.writeSilence(200000, 0));
    std::vector<int16_t> out(144000);
    size_t got = 0;
    // A read ending exactly at sample 144000 reports MetadataChanged, yet the snapshot served is
    // still the first. The second waits until reading goes past that position.
    EXPECT_EQ(buffer.readSamples(144000, out.data(), got, 0), KVR::AudioSampleBuffer::MetadataChanged);
    EXPECT_EQ(buffer.getMetadata(), atStart);
    // One sample further crosses 144000, and the second snapshot, the one with sourceId 5, takes
    // over.
    EXPECT_EQ(buffer.readSamples(1, out.data(), got, 0), KVR::AudioSampleBuffer::MetadataChanged);
    ASSERT_NE(buffer.getMetadata(), atStart);
    EXPECT_NE(buffer.getMetadata()->find(5), KVR::AudioMetadataMap::InvalidIterator);
    // The last snapshot applies: nothing more to fetch.
    EXPECT_EQ(buffer.readSamples(1, out.data(), got, 0), KVR::AudioSampleBuffer::Done);
}

} // namespace
