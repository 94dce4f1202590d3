// AAC access-unit queue: its bound, recycling, flush, and decoding with the error codes and
// sample counts the renderer relies on.
#include "KeltoAACDecoder.h"

#include "aac_clip.h"
#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(KeltoAACDecoder, QueueHoldsAThousandAndTwentyFourUnits)
{
    kvrtest::MemorySystemScope engine;
    KVR::KeltoAACDecoder decoder;
    EXPECT_EQ(decoder.initialUnitCapacity(), 6144);
    EXPECT_FALSE(decoder.hasInput());
    const std::vector<uint8_t> unit(7000, 0x5a);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(decoder.writeData(unit.data(), unit.size()), KVR::OK) << i;
    EXPECT_EQ(decoder.writeData(unit.data(), unit.size()), KVR::BUFFER_FULL);
    int samples = -1;
    KVR::Error error = KVR::OK;
    decoder.decode(samples, error); // not configured: the unit fails, but leaves the queue
    EXPECT_NE(error, KVR::OK);
    EXPECT_EQ(decoder.writeData(unit.data(), unit.size()), KVR::OK);
    EXPECT_EQ(decoder.flush(), 1024);
    EXPECT_FALSE(decoder.hasInput());
    EXPECT_EQ(decoder.flush(), 0);
}

TEST(KeltoAACDecoder, EmptyQueueDecodesNothing)
{
    kvrtest::MemorySystemScope engine;
    KVR::KeltoAACDecoder decoder;
    int samples = 77;
    KVR::Error error = KVR::OK;
    EXPECT_EQ(decoder.decode(samples, error), nullptr);
    EXPECT_EQ(error, KVR::NOT_CHANGED);
    EXPECT_EQ(samples, 77);
}

TEST(KeltoAACDecoder, RefusedConfigurationIsReported)
{
    kvrtest::MemorySystemScope engine;
    KVR::KeltoAACDecoder decoder;
    const uint8_t mainProfile[] = { 0x0a, 0x10 }; // object type 1 (Main), 44.1 kHz, stereo
    int16_t channels = -1;
    int32_t rate = -1;
    EXPECT_EQ(decoder.initialize(mainProfile, sizeof mainProfile, channels, rate), KVR::NOT_INITIALIZED);
    EXPECT_EQ(decoder.initialize(nullptr, 0, channels, rate), KVR::NOT_INITIALIZED);
}

// Real units decode to ffmpeg's PCM; a broken unit gives 301 with the last good frame's count so
// that the renderer can keep the timeline with silence.
TEST(KeltoAACDecoder, DecodesUnitsAndReportsBrokenOnes)
{
    kvrtest::MemorySystemScope engine;
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 0.5);
    ASSERT_TRUE(clip.ok);
    KVR::KeltoAACDecoder decoder;
    int16_t channels = 0;
    int32_t rate = 0;
    ASSERT_EQ(decoder.initialize(clip.asc.data(), clip.asc.size(), channels, rate), KVR::OK);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);

    const std::vector<uint8_t> broken(40, 0xff);
    int samples = -1;
    KVR::Error error = KVR::OK;
    ASSERT_EQ(decoder.writeData(broken.data(), broken.size()), KVR::OK);
    EXPECT_EQ(decoder.decode(samples, error), nullptr);
    EXPECT_EQ(error, KVR::INVALID_ARGUMENT);
    EXPECT_EQ(samples, 0);

    std::vector<int16_t> pcm;
    for (const auto& unit : clip.units) {
        ASSERT_EQ(decoder.writeData(unit.data(), unit.size()), KVR::OK);
        const int16_t* frame = decoder.decode(samples, error);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(samples, 2048);
        pcm.insert(pcm.end(), frame, frame + samples);
    }
    ASSERT_EQ(decoder.writeData(broken.data(), broken.size()), KVR::OK);
    EXPECT_EQ(decoder.decode(samples, error), nullptr);
    EXPECT_EQ(samples, 2048);
    // An empty unit is queued like any other and fails to decode.
    ASSERT_EQ(decoder.writeData(nullptr, 0), KVR::OK);
    EXPECT_EQ(decoder.decode(samples, error), nullptr);
    EXPECT_EQ(error, KVR::INVALID_ARGUMENT);

    const aactest::Comparison cmp = aactest::compare(pcm, clip.reference, 2, 48000);
    ASSERT_TRUE(cmp.ok);
    EXPECT_GE(cmp.snrDb, 85.0);
}

// After a flush (a seek) the next units decode as a fresh decoder decodes them: the overlap of the
// last unit decoded before it must not sound at the new place.
TEST(KeltoAACDecoder, AfterAFlushUnitsDecodeAsAStreamsFirst)
{
    kvrtest::MemorySystemScope engine;
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 0.5);
    ASSERT_TRUE(clip.ok);
    ASSERT_GE(clip.units.size(), 20u);
    const auto decodeUnits = [](KVR::KeltoAACDecoder& decoder, const std::vector<std::vector<uint8_t>>& units,
                                 size_t from, size_t to) {
        std::vector<int16_t> pcm;
        for (size_t i = from; i < to; ++i) {
            EXPECT_EQ(decoder.writeData(units[i].data(), units[i].size()), KVR::OK);
            int samples = 0;
            KVR::Error error = KVR::OK;
            const int16_t* frame = decoder.decode(samples, error);
            EXPECT_NE(frame, nullptr) << i;
            if (frame)
                pcm.insert(pcm.end(), frame, frame + samples);
        }
        return pcm;
    };
    int16_t channels = 0;
    int32_t rate = 0;
    KVR::KeltoAACDecoder fresh;
    ASSERT_EQ(fresh.initialize(clip.asc.data(), clip.asc.size(), channels, rate), KVR::OK);
    const std::vector<int16_t> expected = decodeUnits(fresh, clip.units, 4, 8);

    KVR::KeltoAACDecoder sought;
    ASSERT_EQ(sought.initialize(clip.asc.data(), clip.asc.size(), channels, rate), KVR::OK);
    decodeUnits(sought, clip.units, 10, 20);
    // One unit still queued at the flush is dropped with it.
    ASSERT_EQ(sought.writeData(clip.units[20].data(), clip.units[20].size()), KVR::OK);
    EXPECT_EQ(sought.flush(), 1);
    const std::vector<int16_t> after = decodeUnits(sought, clip.units, 4, 8);
    ASSERT_EQ(after.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i)
        differing += after[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "of " << after.size() << " values";
}

} // namespace
