// Post-processing: the bypass of mono and stereo, pulls as 16-bit and float samples, the
// processed-block queue, head angles, and where the stream's channels stand for the processor.
#include "AudioPostProcessor.h"
#include "StreamLayout.h"

#include "audio_test_util.h"
#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using KVR::AudioPostProcessor;
using KVR::PlaybackMode;
using KVR::StreamLayout;

// Fills the input block with in and processes it.
void feed(AudioPostProcessor& post, const std::vector<int16_t>& in)
{
    size_t capacity = 0;
    int16_t* block = post.getInputBuffer(capacity);
    ASSERT_NE(block, nullptr);
    ASSERT_LE(in.size(), capacity);
    std::memcpy(block, in.data(), in.size() * sizeof(int16_t));
    post.process(in.size());
}

TEST(AudioPostProcessor, StereoBypassScalesByTheGain)
{
    kvrtest::MemorySystemScope engine;
    AudioPostProcessor post;
    size_t capacity = 99;
    EXPECT_EQ(post.getInputBuffer(capacity), nullptr);
    EXPECT_EQ(capacity, 0u);
    ASSERT_EQ(
        post.init(nullptr, true, PlaybackMode::HeadphonesTracked, 2, 2, 48000, KVR::AudioOutputRange::Unit),
        KVR::OK);
    EXPECT_TRUE(post.interleavedProcessor()->bypassed());
    post.getInputBuffer(capacity);
    EXPECT_EQ(capacity, 1024u);
    EXPECT_EQ(post.convert2InputSampleCount(1024), 1024u);

    std::vector<int16_t> in(1024);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(i * 61 - 32768);
    EXPECT_TRUE(post.setGain(0.75));
    EXPECT_FALSE(post.setGain(0.75));
    feed(post, in);
    std::vector<float> out(1024);
    size_t got = 0;
    ASSERT_TRUE(post.getNextProcessed(out.data(), out.size(), got));
    ASSERT_EQ(got, 1024u);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], float(in[i]) * 0.75f / 32768.0f) << i;
    EXPECT_FALSE(post.getNextProcessed(out.data(), out.size(), got));
    EXPECT_EQ(got, 0u);
}

TEST(AudioPostProcessor, MonoBecomesBothChannels)
{
    kvrtest::MemorySystemScope engine;
    AudioPostProcessor post;
    ASSERT_EQ(
        post.init(nullptr, false, PlaybackMode::Headphones, 1, 2, 44100, KVR::AudioOutputRange::Int16Scaled),
        KVR::OK);
    std::vector<int16_t> in(512);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = int16_t(1000 - int(i) * 7);
    feed(post, in);
    EXPECT_EQ(post.getNrProcessedSamples(), 1024u);
    std::vector<int16_t> out(1024);
    size_t got = 0;
    ASSERT_TRUE(post.getNextProcessed(out.data(), out.size(), got));
    ASSERT_EQ(got, 1024u);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[2 * i], in[i]) << i;
        ASSERT_EQ(out[2 * i + 1], in[i]) << i;
    }
    EXPECT_EQ(post.convert2InputSampleCount(1024), 512u);
}

// Pulls take consecutive pieces of the oldest block; float pulls follow the output range, 16-bit
// pulls truncate toward zero and saturate.
TEST(AudioPostProcessor, PullsInPiecesAndConverts)
{
    kvrtest::MemorySystemScope engine;
    for (const auto range : { KVR::AudioOutputRange::Unit, KVR::AudioOutputRange::Int16Scaled }) {
        SCOPED_TRACE(int(range));
        AudioPostProcessor post;
        ASSERT_EQ(post.init(nullptr, true, PlaybackMode::HeadphonesTracked, 2, 2, 48000, range), KVR::OK);
        post.setGain(1.5);
        std::vector<int16_t> in(1024);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = int16_t(i % 2 ? 32767 : -21845 + int(i));
        in[0] = 16384; // 0.75 after the gain
        feed(post, in);
        feed(post, in);
        EXPECT_EQ(post.processedCount(), 2u);
        EXPECT_EQ(post.getNrProcessedSamples(), 2048u);

        std::vector<float> first(100), second(200);
        size_t got = 0;
        ASSERT_TRUE(post.getNextProcessed(first.data(), first.size(), got));
        ASSERT_TRUE(post.getNextProcessed(second.data(), second.size(), got));
        EXPECT_EQ(post.getNrProcessedSamples(), 2048u - 300u);
        const bool unit = range == KVR::AudioOutputRange::Unit;
        EXPECT_EQ(first[0], unit ? 0.75f : 24576.0f);
        EXPECT_EQ(first[1], unit ? 1.0f : 32767.0f); // 1.5 limited
        EXPECT_EQ(second[0], float(in[100]) * 1.5f / 32768.0f * (unit ? 1.0f : 32768.0f)); // follows on
        EXPECT_EQ(second[1], unit ? 1.0f : 32767.0f);

        std::vector<int16_t> rest(2000);
        ASSERT_TRUE(post.getNextProcessed(rest.data(), rest.size(), got));
        EXPECT_EQ(got, 1024u - 300u); // the rest of the oldest block only
        EXPECT_EQ(rest[1], 32767);
        EXPECT_EQ(rest[0], int16_t(float(in[300]) * 1.5f)); // truncated toward zero
        post.flush();
        EXPECT_EQ(post.processedCount(), 0u);
        EXPECT_EQ(post.getNrProcessedSamples(), 0u);
    }
}

TEST(AudioPostProcessor, HeadAnglesFromTheOrientation)
{
    const struct {
        const char* name;
        KVR::Quaternion q;
        double yaw, pitch, roll;
    } cases[] = {
        { "identity", { 0, 0, 0, 1 }, 0, 0, 0 },
        { "90 about y", { 0, 0.7071068f, 0, 0.7071068f }, 90, 0, 0 },
        { "90 about x", { 0.7071068f, 0, 0, 0.7071068f }, 0, 90, 0 },
        { "90 about z", { 0, 0, 0.7071068f, 0.7071068f }, 0, 0, 90 },
        { "-45 about y", { 0, -0.3826834f, 0, 0.9238795f }, -45, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double yaw, pitch, roll;
        KVR::headAngles(c.q, yaw, pitch, roll);
        EXPECT_NEAR(yaw, c.yaw, 0.05);
        EXPECT_NEAR(pitch, c.pitch, 0.05);
        EXPECT_NEAR(roll, c.roll, 0.05);
    }
}

// Six channels of white noise in one channel, silence in the others.
std::vector<int16_t> noiseIn(int channel, size_t frames, uint32_t seed = 12345)
{
    std::vector<int16_t> in(frames * 6);
    for (size_t i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in[i * 6 + size_t(channel)] = int16_t(int32_t(seed >> 16) / 4 - 8192);
    }
    return in;
}

// Blocks of noiseIn(channel) through post, pulling every block made; the mean squares of both ears
// over the second half of the output.
void renderNoise(AudioPostProcessor& post, int channel, int blocks, double& left, double& right)
{
    const std::vector<int16_t> in = noiseIn(channel, size_t(512 * blocks));
    std::vector<float> out, chunk(1024);
    for (int b = 0; b < blocks; ++b) {
        feed(post, std::vector<int16_t>(in.begin() + b * 3072, in.begin() + (b + 1) * 3072));
        size_t got = 0;
        while (post.getNextProcessed(chunk.data(), chunk.size(), got))
            out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
    }
    left = right = 0;
    ASSERT_GE(out.size(), size_t(blocks / 2) * 1024);
    for (size_t i = out.size() / 4; i < out.size() / 2; ++i) {
        left += double(out[2 * i]) * out[2 * i];
        right += double(out[2 * i + 1]) * out[2 * i + 1];
    }
}

// Six-channel sound through the spatial processor: the channel order by count and input kind, and
// the positions from loudspeaker metadata, put a channel on its side, also at 44.1 kHz (converted to
// the processor's 48 kHz); what no processor takes (loudspeaker playback, a rate below the lowest
// AAC rate, positions out of range, a capture device without a name) is refused with 201.
TEST(AudioPostProcessor, SixChannelsStandWhereTheirLoudspeakersAre)
{
    kvrtest::MemorySystemScope engine;
    auto defined = [](uint8_t code) {
        auto m = std::make_unique<audiotest::MetadataMap>();
        KVR::VRAudioLoudspeakerMetadata speaker(0);
        speaker.definedLayout = code;
        m->add().setMetadata(speaker);
        return m;
    };
    auto perChannel = [](int16_t azimuth) {
        auto m = std::make_unique<audiotest::MetadataMap>();
        const uint8_t codes[] = { 2, 0, 1, 3, 4, 126 };
        for (uint8_t c = 0; c < 6; ++c) {
            KVR::VRAudioLoudspeakerMetadata speaker(c);
            speaker.speakerPosition = codes[c];
            speaker.azimuth = azimuth;
            m->add().setMetadata(speaker);
        }
        return m;
    };
    auto array = [] {
        auto m = std::make_unique<audiotest::MetadataMap>();
        KVR::AudioSourceMetadata0 record {};
        record.signalType = 3;
        m->add().setMetadata(record);
        return m;
    };
    enum Side { Left, Right, Refused };
    const struct {
        const char* name;
        std::unique_ptr<audiotest::MetadataMap> metadata;
        bool pcm;
        PlaybackMode mode;
        int rate;
        int channel; // the one channel with sound
        Side side;
    } cases[] = {
        { "PCM order: left first", nullptr, true, PlaybackMode::HeadphonesTracked, 48000, 0, Left },
        { "PCM order: right second", nullptr, true, PlaybackMode::Headphones, 48000, 1, Right },
        { "AAC order: centre first", nullptr, false, PlaybackMode::HeadphonesTracked, 48000, 1, Left },
        { "AAC order: right third", nullptr, false, PlaybackMode::HeadphonesTracked, 48000, 2, Right },
        { "AAC order: left surround", nullptr, false, PlaybackMode::HeadphonesTracked, 48000, 3, Left },
        { "defined layout 6", defined(6), true, PlaybackMode::HeadphonesTracked, 48000, 2, Right },
        { "position codes", perChannel(100), true, PlaybackMode::HeadphonesTracked, 48000, 2, Right },
        { "explicit position", perChannel(100), true, PlaybackMode::HeadphonesTracked, 48000, 5, Left },
        { "explicit position out of range", perChannel(500), true, PlaybackMode::HeadphonesTracked, 48000, 0,
            Refused },
        { "loudspeaker playback", nullptr, true, PlaybackMode::Loudspeakers, 48000, 0, Refused },
        { "44.1 kHz", nullptr, true, PlaybackMode::HeadphonesTracked, 44100, 0, Left },
        { "22.05 kHz", nullptr, false, PlaybackMode::HeadphonesTracked, 22050, 2, Right },
        { "4 kHz", nullptr, true, PlaybackMode::HeadphonesTracked, 4000, 0, Refused },
        { "capture device", array(), true, PlaybackMode::HeadphonesTracked, 48000, 0, Refused },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioPostProcessor post;
        const KVR::Error result = post.init(c.metadata ? &c.metadata->build() : nullptr, c.pcm, c.mode, 6,
            c.mode == PlaybackMode::Loudspeakers ? 6 : 2, c.rate, KVR::AudioOutputRange::Unit);
        if (c.side == Refused) {
            EXPECT_EQ(result, KVR::NOT_INITIALIZED);
            size_t capacity = 1;
            EXPECT_EQ(post.getInputBuffer(capacity), nullptr);
            continue;
        }
        ASSERT_EQ(result, KVR::OK);
        ASSERT_FALSE(post.interleavedProcessor()->bypassed());
        EXPECT_EQ(post.outputSampleRate(), 48000);
        EXPECT_EQ(post.convert2InputSampleCount(1024), 3072u);
        double left = 0, right = 0;
        renderNoise(post, c.channel, 12, left, right);
        EXPECT_GT(left + right, 1e-3);
        const double ild = 10 * std::log10(left / right);
        if (c.side == Left)
            EXPECT_GT(ild, 3.0);
        else
            EXPECT_LT(ild, -3.0);
    }
}

// Gain and mute reach the processor's output; a short block still gives a whole frame.
TEST(AudioPostProcessor, ProcessorOutputFollowsGainAndMute)
{
    kvrtest::MemorySystemScope engine;
    auto make = [](AudioPostProcessor& post) {
        return post.init(
            nullptr, true, PlaybackMode::HeadphonesTracked, 6, 2, 48000, KVR::AudioOutputRange::Unit);
    };
    AudioPostProcessor full, half, muted;
    ASSERT_EQ(make(full), KVR::OK);
    ASSERT_EQ(make(half), KVR::OK);
    ASSERT_EQ(make(muted), KVR::OK);
    half.setGain(0.5);
    muted.setMute(true);
    double fullLeft = 0, fullRight = 0, halfLeft = 0, halfRight = 0, mutedLeft = 0, mutedRight = 0;
    renderNoise(full, 0, 8, fullLeft, fullRight);
    renderNoise(half, 0, 8, halfLeft, halfRight);
    renderNoise(muted, 0, 8, mutedLeft, mutedRight);
    EXPECT_NEAR(10 * std::log10((halfLeft + halfRight) / (fullLeft + fullRight)), -6.02, 0.1);
    EXPECT_EQ(mutedLeft + mutedRight, 0.0);

    const std::vector<int16_t> partial = noiseIn(0, 300);
    feed(full, partial);
    EXPECT_EQ(full.getNrProcessedSamples(), 1024u);
}

// After a flush (a seek) blocks render as a fresh processor renders them: neither the loud sound
// before it, still in the processor's filters, nor the gain its automatic gain control came to may
// reach the new place, a tenth of a second of silence and then noise 36 dB down. 5.1, and four
// channels as first-order ambisonic sound plays.
TEST(AudioPostProcessor, AfterAFlushBlocksRenderAsAFreshStart)
{
    kvrtest::MemorySystemScope engine;
    // Silent frames, then frames of noise of the amplitude on every channel.
    const auto noise = [](int channels, size_t silent, size_t frames, int amplitude) {
        std::vector<int16_t> in((silent + frames) * size_t(channels));
        uint32_t seed = 99;
        for (size_t i = silent * size_t(channels); i < in.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            in[i] = int16_t(int32_t(seed >> 16) * amplitude / 32768 - amplitude);
        }
        return in;
    };
    const auto render = [](AudioPostProcessor& post, const std::vector<int16_t>& in, size_t block) {
        std::vector<float> out, chunk(1024);
        for (size_t at = 0; at < in.size(); at += block) {
            feed(post, std::vector<int16_t>(in.begin() + long(at), in.begin() + long(at + block)));
            size_t got = 0;
            while (post.getNextProcessed(chunk.data(), chunk.size(), got))
                out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
        }
        return out;
    };
    // The mean square of out[from, to) in dB of full scale.
    const auto dbfs = [](const std::vector<float>& out, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i)
            sum += double(out[i]) * out[i];
        return sum > 0 ? 10 * std::log10(sum / double(to - from)) : -INFINITY;
    };
    const struct {
        const char* name;
        int channels;
    } layouts[] = { { "5.1", 6 }, { "four channels", 4 } };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const size_t block = 512 * size_t(layout.channels);
        AudioPostProcessor fresh, sought;
        for (AudioPostProcessor* post : { &fresh, &sought })
            ASSERT_EQ(post->init(nullptr, false, PlaybackMode::HeadphonesTracked, layout.channels, 2, 48000,
                          KVR::AudioOutputRange::Unit),
                KVR::OK);
        const std::vector<int16_t> landing = noise(layout.channels, 5120, 512 * 10, 512);
        const std::vector<float> expected = render(fresh, landing, block);
        render(sought, noise(layout.channels, 0, 512 * 40, 16384), block);
        // One loud block still waiting to be pulled goes with the flush.
        feed(sought, noise(layout.channels, 0, 512, 16384));
        sought.flush();
        const std::vector<float> after = render(sought, landing, block);
        ASSERT_EQ(after.size(), expected.size());
        size_t differing = 0;
        for (size_t i = 0; i < after.size(); ++i)
            differing += after[i] != expected[i];
        const size_t tenth = 2 * 4800, quiet = 2 * 5120;
        std::printf("[ flush    ] %s: first 100 ms %.1f dBFS after the flush, %.1f fresh; "
                    "the quiet noise %.1f dBFS after, %.1f fresh\n",
            layout.name, dbfs(after, 0, tenth), dbfs(expected, 0, tenth), dbfs(after, quiet, after.size()),
            dbfs(expected, quiet, expected.size()));
        EXPECT_EQ(differing, 0u) << "of " << after.size() << " values";
    }
}

// Sound the processor renders at another rate is converted to 48 kHz before it: a 1 kHz tone at
// 44.1 kHz is a 1 kHz tone in the ears, in whole blocks as long as the input, the last filled up at
// the end of the input. What the conversion holds is counted, so that the input taken in adds up.
// Bypassed sound keeps its own rate.
TEST(AudioPostProcessor, ConvertsWhatTheProcessorRendersTo48000)
{
    kvrtest::MemorySystemScope engine;
    AudioPostProcessor bypassed;
    ASSERT_EQ(
        bypassed.init(nullptr, false, PlaybackMode::Headphones, 2, 2, 44100, KVR::AudioOutputRange::Unit),
        KVR::OK);
    EXPECT_EQ(bypassed.outputSampleRate(), 44100);
    EXPECT_EQ(bypassed.unitsPerInputSample(), 1u);
    EXPECT_EQ(bypassed.heldInputUnits(), 0u);
    EXPECT_FALSE(bypassed.finishInput());

    AudioPostProcessor post;
    ASSERT_EQ(post.init(nullptr, true, PlaybackMode::Headphones, 6, 2, 44100, KVR::AudioOutputRange::Unit),
        KVR::OK);
    EXPECT_EQ(post.outputSampleRate(), 48000);
    EXPECT_EQ(post.unitsPerInputSample(), 160u); // 48000 : 44100 = 160 : 147
    EXPECT_EQ(post.unitsPerProcessedSample(), 147u);
    const int blocks = 80;
    std::vector<int16_t> in(size_t(512 * 6 * blocks));
    for (size_t i = 0; i < in.size() / 6; ++i)
        in[i * 6] = int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * 1000 * double(i) / 44100)));
    std::vector<float> out, chunk(1024);
    size_t got = 0;
    for (int b = 0; b < blocks; ++b) {
        feed(post, std::vector<int16_t>(in.begin() + b * 3072, in.begin() + (b + 1) * 3072));
        // Every sample taken in is in a processed block or held by the conversion.
        const uint64_t processed = out.size() + post.getNrProcessedSamples();
        EXPECT_EQ(post.convert2InputSampleCount(processed) * 147 + post.heldInputUnits(),
            uint64_t(b + 1) * 3072 * 160)
            << b;
        while (post.getNextProcessed(chunk.data(), chunk.size(), got))
            out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
    }
    EXPECT_EQ(out.size() % 1024, 0u);
    EXPECT_LE(out.size() / 2, size_t(512 * blocks) * 48000 / 44100);
    EXPECT_TRUE(post.finishInput());
    EXPECT_FALSE(post.finishInput());
    while (post.getNextProcessed(chunk.data(), chunk.size(), got))
        out.insert(out.end(), chunk.begin(), chunk.begin() + long(got));
    EXPECT_NEAR(double(out.size() / 2), 512.0 * blocks * 48000 / 44100, 512);
    EXPECT_EQ(post.heldInputUnits(), 0u);

    // The left ear's tone, counted by its rising zero crossings over the middle half second.
    const size_t from = 9600, to = from + 24000;
    ASSERT_LE(to, out.size() / 2);
    int rising = 0;
    for (size_t i = from + 1; i < to; ++i)
        rising += out[2 * (i - 1)] < 0 && out[2 * i] >= 0;
    EXPECT_NEAR(rising, 500, 2); // 1000 Hz; unconverted it would be 1088 Hz

    // Input after the end is counted from nothing, however often the end was finished; a flush
    // drops what the conversion holds.
    feed(post, std::vector<int16_t>(in.begin(), in.begin() + 3072));
    EXPECT_EQ(post.convert2InputSampleCount(post.getNrProcessedSamples()) * 147 + post.heldInputUnits(),
        uint64_t(3072) * 160);
    post.flush();
    EXPECT_EQ(post.heldInputUnits(), 0u);
    EXPECT_EQ(post.processedCount(), 0u);
}

// Stream layouts by channel count, without metadata.
TEST(StreamLayout, ByChannelCount)
{
    const struct {
        int inputs;
        bool pcm;
        PlaybackMode mode;
        int outputs;
        StreamLayout::Kind kind;
        const char* layout;
        std::vector<int> feeds;
    } cases[] = {
        { 2, true, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Bypass, "", {} },
        { 1, false, PlaybackMode::Headphones, 2, StreamLayout::Kind::Bypass, "", {} },
        { 2, false, PlaybackMode::Loudspeakers, 2, StreamLayout::Kind::Failed, "", {} },
        { 6, false, PlaybackMode::Loudspeakers, 6, StreamLayout::Kind::Failed, "", {} },
        { 4, true, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Processor, "four_dot_0_vexo",
            { 0, 1, 2, 3 } },
        { 5, true, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Processor, "five_dot_0_vexo",
            { 0, 1, 2, 3, 4 } },
        // AAC 5.0 and 5.1 come centre first; the layout starts left, right, centre.
        { 5, false, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Processor, "five_dot_0_vexo",
            { 1, 2, 0, 3, 4 } },
        { 6, true, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Processor, "five_dot_0_vexo",
            { 0, 1, 2, 4, 5 } },
        { 6, false, PlaybackMode::HeadphonesTracked, 2, StreamLayout::Kind::Processor, "five_dot_0_vexo",
            { 1, 2, 0, 3, 4 } },
        { 7, false, PlaybackMode::Headphones, 2, StreamLayout::Kind::Processor, "seven_dot_0_vexo",
            { 0, 1, 2, 3, 4, 5, 6 } },
        { 8, true, PlaybackMode::Headphones, 2, StreamLayout::Kind::Processor, "seven_dot_0_vexo",
            { 0, 2, 1, 4, 5, 6, 7 } },
        // AAC 7.1 comes centre, left, right, sides, backs, LFE.
        { 8, false, PlaybackMode::Headphones, 2, StreamLayout::Kind::Processor, "seven_dot_0_vexo",
            { 1, 0, 2, 3, 4, 5, 6 } },
        { 14, false, PlaybackMode::Headphones, 2, StreamLayout::Kind::Processor, "fourteen_dot_0_vexo",
            { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 } },
        { 3, false, PlaybackMode::Headphones, 2, StreamLayout::Kind::Failed, "", {} },
        { 9, true, PlaybackMode::Headphones, 2, StreamLayout::Kind::Failed, "", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << (c.pcm ? " PCM" : " AAC") << " mode " << int(c.mode));
        StreamLayout layout;
        EXPECT_EQ(KVR::describeStream(nullptr, c.mode, c.inputs, c.outputs, c.pcm, layout), c.kind);
        EXPECT_STREQ(layout.layoutName, c.layout);
        EXPECT_EQ(std::vector<int>(layout.inputChannel, layout.inputChannel + layout.channelCount), c.feeds);
    }
    // A plain source container is the same as no metadata.
    kvrtest::MemorySystemScope engine;
    auto plain = audiotest::MetadataMap::plainSource();
    StreamLayout layout;
    EXPECT_EQ(KVR::describeStream(&plain->build(), PlaybackMode::HeadphonesTracked, 2, 2, false, layout),
        StreamLayout::Kind::Bypass);
}

struct Positioned {
    double azimuth, elevation;
    int input;
    bool operator==(const Positioned& o) const
    {
        return azimuth == o.azimuth && elevation == o.elevation && input == o.input;
    }
};

std::vector<Positioned> positions(const StreamLayout& layout)
{
    std::vector<Positioned> p;
    for (int k = 0; k < layout.channelCount; ++k)
        p.push_back({ layout.azimuth[k], layout.elevation[k], layout.inputChannel[k] });
    return p;
}

void PrintTo(const Positioned& p, std::ostream* os)
{
    *os << "(" << p.azimuth << "," << p.elevation << ")<-" << p.input;
}

// Loudspeaker metadata: defined layouts with omitted and LFE channels, per-channel positions, and
// no stream channel without an input channel to feed it.
TEST(StreamLayout, FromLoudspeakerMetadata)
{
    kvrtest::MemorySystemScope engine;
    auto defined = [](uint8_t code, uint64_t omitted) {
        auto m = std::make_unique<audiotest::MetadataMap>();
        KVR::VRAudioLoudspeakerMetadata speaker(0);
        speaker.definedLayout = code;
        speaker.omittedChannelsMap = omitted;
        m->add().setMetadata(speaker);
        return m;
    };
    StreamLayout layout;
    auto six = defined(6, 0);
    ASSERT_EQ(KVR::describeStream(&six->build(), PlaybackMode::HeadphonesTracked, 6, 2, false, layout),
        StreamLayout::Kind::Processor);
    EXPECT_STREQ(layout.layoutName, "custom");
    EXPECT_EQ(positions(layout),
        (std::vector<Positioned> {
            { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 } }));

    // An omitted loudspeaker is absent from the stream: the ones after it take the inputs one down.
    auto omitted = defined(6, uint64_t(1) << 57);
    KVR::describeStream(&omitted->build(), PlaybackMode::HeadphonesTracked, 5, 2, false, layout);
    EXPECT_EQ(positions(layout),
        (std::vector<Positioned> { { 0, 0, 0 }, { -30, 0, 1 }, { 110, 0, 2 }, { -110, 0, 3 } }));
    auto omittedBack = defined(12, (uint64_t(1) << 56) | (uint64_t(1) << 61)); // no centre, no 135
    KVR::describeStream(&omittedBack->build(), PlaybackMode::HeadphonesTracked, 6, 2, false, layout);
    EXPECT_EQ(positions(layout),
        (std::vector<Positioned> { { 30, 0, 0 }, { -30, 0, 1 }, { 110, 0, 2 }, { -110, 0, 3 }, { -135, 0, 4 } }));

    auto big = defined(13, 0);
    KVR::describeStream(&big->build(), PlaybackMode::Headphones, 24, 2, false, layout);
    EXPECT_EQ(layout.channelCount, 22); // 24 loudspeakers, two of them LFE
    EXPECT_EQ(layout.inputChannel[21], 23);
    KVR::describeStream(&big->build(), PlaybackMode::Headphones, 4, 2, false, layout);
    EXPECT_EQ(layout.channelCount, 4);
    EXPECT_EQ(KVR::describeStream(&big->build(), PlaybackMode::Loudspeakers, 24, 6, false, layout),
        StreamLayout::Kind::Failed);

    // No loudspeakers in layout 8: nothing to render.
    auto none = defined(8, 0);
    EXPECT_EQ(KVR::describeStream(&none->build(), PlaybackMode::Headphones, 6, 2, false, layout),
        StreamLayout::Kind::Bypass);
    EXPECT_EQ(layout.channelCount, 0);

    // Per-channel positions, in the map's order; skipped codes keep their input channel's place.
    audiotest::MetadataMap perChannel;
    const struct {
        uint8_t channel, code;
        int16_t azimuth;
        int8_t elevation;
    } speakers[] = { { 0, 0, 0, 0 }, { 1, 3, 0, 0 }, { 2, 126, -75, 20 }, { 3, 40, 0, 0 }, { 4, 25, 0, 0 },
        { 5, 1, 0, 0 } };
    for (const auto& s : speakers) {
        KVR::VRAudioLoudspeakerMetadata speaker(s.channel);
        speaker.speakerPosition = s.code;
        speaker.azimuth = s.azimuth;
        speaker.elevation = s.elevation;
        perChannel.add().setMetadata(speaker);
    }
    KVR::describeStream(&perChannel.build(), PlaybackMode::HeadphonesTracked, 6, 2, true, layout);
    EXPECT_EQ(positions(layout),
        (std::vector<Positioned> { { 30, 0, 0 }, { -75, 20, 2 }, { 0, 90, 4 }, { -30, 0, 5 } }));
    KVR::describeStream(&perChannel.build(), PlaybackMode::HeadphonesTracked, 3, 2, true, layout);
    EXPECT_EQ(positions(layout), (std::vector<Positioned> { { 30, 0, 0 }, { -75, 20, 2 } }));
}

// An AudioSpecificConfig of AAC LC at 48 kHz (objectType 2, or 5 for explicit SBR signalling).
// With configuration 0 it carries a program config element listing front, side and back elements
// (1 single, 2 pair) and lfe LFE elements.
std::vector<uint8_t> audioConfig(int configuration, const std::vector<int>& front = {},
    const std::vector<int>& side = {}, const std::vector<int>& back = {}, int lfe = 0, int objectType = 2)
{
    std::vector<uint8_t> bytes;
    int used = 0;
    auto put = [&](unsigned value, int bits) {
        for (int b = bits - 1; b >= 0; --b, ++used) {
            if (used % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> b) & 1u) << (7 - used % 8));
        }
    };
    put(unsigned(objectType), 5);
    put(3, 4); // 48 kHz
    put(unsigned(configuration), 4);
    if (objectType == 5) {
        put(3, 4);
        put(2, 5);
    }
    put(0, 3); // 1024-sample frames, no core coder, no extension
    if (configuration == 0) {
        put(0, 4); // element instance tag
        put(1, 2); // LC
        put(3, 4);
        put(unsigned(front.size()), 4);
        put(unsigned(side.size()), 4);
        put(unsigned(back.size()), 4);
        put(unsigned(lfe), 2);
        put(0, 3 + 4 + 3); // no data or coupling elements, no mixdowns
        int tag = 0;
        for (const auto* group : { &front, &side, &back })
            for (int channels : *group) {
                put(channels == 2 ? 1 : 0, 1);
                put(unsigned(tag++), 4);
            }
        for (int i = 0; i < lfe; ++i)
            put(unsigned(i), 4);
        put(0, (8 - used % 8) % 8); // byte alignment
        put(0, 8); // no comment
    }
    return bytes;
}

// AAC streams placed by their elements, in the decoder's output order: front centre and pairs at 0,
// 30 and 45, side pairs at 90, back pairs at 110 (150 behind sides), back centre at 180, LFE channels
// left out; ffmpeg's lone side single is its LFE, and the element lists ffmpeg fills in its own channel
// order are read in that order. What has no place of its own stands in front and is said.
TEST(StreamLayout, FromTheAacElements)
{
    const struct {
        const char* name;
        std::vector<uint8_t> config;
        int inputs;
        std::vector<Positioned> places; // none: refused
        bool approximate;
    } cases[] = {
        { "configuration 3", audioConfig(3), 3, { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 } }, false },
        { "configuration 4: the back centre behind", audioConfig(4), 4,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 180, 0, 3 } }, false },
        { "configuration 5", audioConfig(5), 5,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 } }, false },
        { "configuration 6", audioConfig(6), 6,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 } }, false },
        { "configuration 7, as ffmpeg's 7.1", audioConfig(7), 8,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 90, 0, 3 }, { -90, 0, 4 }, { 150, 0, 5 },
                { -150, 0, 6 } },
            false },
        { "ffmpeg 4.1: its LFE a side single", audioConfig(0, { 2, 1 }, { 1 }, { 1 }), 5,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 180, 0, 4 } }, false },
        { "ffmpeg 5.1(side)", audioConfig(0, { 2, 1 }, { 1 }, { 2 }), 6,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 110, 0, 4 }, { -110, 0, 5 } }, false },
        { "ffmpeg 6.1: back centre, then the sides", audioConfig(0, { 2, 1 }, { 1 }, { 2, 1 }), 7,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 180, 0, 4 }, { 90, 0, 5 }, { -90, 0, 6 } }, false },
        { "ffmpeg 7.0: backs, then the sides", audioConfig(0, { 2, 1 }, { 2 }, { 2 }), 7,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 150, 0, 3 }, { -150, 0, 4 }, { 90, 0, 5 },
                { -90, 0, 6 } },
            false },
        { "ffmpeg 7.1(wide): backs, then the front centre pair", audioConfig(0, { 2, 1 }, { 1 }, { 2, 2 }), 8,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 110, 0, 4 }, { -110, 0, 5 }, { 22, 0, 6 },
                { -22, 0, 7 } },
            false },
        { "ffmpeg 6.0: back centre, then the sides", audioConfig(0, { 2, 1 }, { 2 }, { 1 }), 6,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 180, 0, 3 }, { 90, 0, 4 }, { -90, 0, 5 } }, false },
        { "ffmpeg octagonal: backs, back centre, sides", audioConfig(0, { 2, 1 }, { 2 }, { 2, 1 }), 8,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 150, 0, 3 }, { -150, 0, 4 }, { 180, 0, 5 },
                { 90, 0, 6 }, { -90, 0, 7 } },
            false },
        { "ffmpeg hexagonal, as its classes say", audioConfig(0, { 2, 1 }, {}, { 2, 1 }), 6,
            { { 30, 0, 0 }, { -30, 0, 1 }, { 0, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 }, { 180, 0, 5 } },
            false },
        { "5.1 with an LFE element", audioConfig(0, { 1, 2 }, {}, { 2 }, 1), 6,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 } }, false },
        { "6.1 with explicit SBR signalling", audioConfig(0, { 1, 2 }, { 2 }, { 2, 1 }, 1, 5), 9,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 90, 0, 3 }, { -90, 0, 4 }, { 150, 0, 5 },
                { -150, 0, 6 }, { 180, 0, 7 } },
            false },
        { "two front pairs, from the centre outwards", audioConfig(0, { 1, 2, 2 }, {}, { 2 }), 7,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 45, 0, 3 }, { -45, 0, 4 }, { 110, 0, 5 },
                { -110, 0, 6 } },
            false },
        { "a side single beside an LFE element stands in front", audioConfig(0, { 1, 2 }, { 1 }, { 2 }, 1), 7,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 0, 0, 3 }, { 110, 0, 4 }, { -110, 0, 5 } }, true },
        { "two back centres", audioConfig(0, { 1, 2 }, {}, { 1, 1 }), 5,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 180, 0, 3 }, { 180, 0, 4 } }, true },
        { "more channels than the elements", audioConfig(0, { 1, 2 }, {}, { 2 }), 6,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 110, 0, 3 }, { -110, 0, 4 }, { 0, 0, 5 } }, true },
        { "fewer channels than the elements", audioConfig(0, { 1, 2 }, { 2 }, { 2 }), 5,
            { { 0, 0, 0 }, { 30, 0, 1 }, { -30, 0, 2 }, { 90, 0, 3 }, { -90, 0, 4 } }, true },
        { "only LFE: nothing to render", audioConfig(0, {}, {}, {}, 3), 3, {}, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::AacChannelLayout decoder;
        ASSERT_TRUE(KVR::readAacChannelLayout(c.config.data(), c.config.size(), decoder));
        StreamLayout layout;
        const StreamLayout::Kind kind = KVR::describeStream(
            nullptr, PlaybackMode::HeadphonesTracked, c.inputs, 2, false, layout, &decoder);
        if (c.places.empty()) {
            EXPECT_EQ(kind, StreamLayout::Kind::Failed);
            continue;
        }
        ASSERT_EQ(kind, StreamLayout::Kind::Processor);
        EXPECT_STREQ(layout.layoutName, "custom");
        EXPECT_EQ(positions(layout), c.places);
        EXPECT_EQ(layout.approximation != nullptr, c.approximate)
            << (layout.approximation ? layout.approximation : "");
    }

    // Without a readable configuration the AAC order by channel count stays.
    KVR::AacChannelLayout unread;
    StreamLayout layout;
    ASSERT_EQ(KVR::describeStream(nullptr, PlaybackMode::HeadphonesTracked, 8, 2, false, layout, &unread),
        StreamLayout::Kind::Processor);
    EXPECT_STREQ(layout.layoutName, "seven_dot_0_vexo");
    EXPECT_EQ(std::vector<int>(layout.inputChannel, layout.inputChannel + layout.channelCount),
        (std::vector<int> { 1, 0, 2, 3, 4, 5, 6 }));

    KVR::AacChannelLayout decoder;
    // A configuration cut short, or of another object type, tells nothing.
    std::vector<uint8_t> cut = audioConfig(0, { 1, 2 }, { 2 }, { 2 }, 1);
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(KVR::readAacChannelLayout(cut.data(), cut.size(), decoder));
    EXPECT_EQ(decoder.configuration, -1);
    const std::vector<uint8_t> main = audioConfig(2, {}, {}, {}, 0, 1);
    EXPECT_FALSE(KVR::readAacChannelLayout(main.data(), main.size(), decoder));
    EXPECT_FALSE(KVR::readAacChannelLayout(nullptr, 0, decoder));
}

TEST(StreamLayout, CaptureDeviceStreamsTakeEveryChannel)
{
    kvrtest::MemorySystemScope engine;
    audiotest::MetadataMap array;
    KVR::AudioSourceMetadata0 record {};
    record.signalType = 4;
    array.add().setMetadata(record);
    StreamLayout layout;
    ASSERT_EQ(KVR::describeStream(&array.build(), PlaybackMode::HeadphonesTracked, 8, 2, false, layout),
        StreamLayout::Kind::Processor);
    EXPECT_EQ(layout.inputType, StreamLayout::InputMicrophoneArray);
    EXPECT_STREQ(layout.layoutName, "");
    EXPECT_EQ(layout.channelCount, 8);
    KVR::describeStream(&array.build(), PlaybackMode::HeadphonesTracked, 32, 2, false, layout);
    EXPECT_EQ(layout.channelCount, 24);
}

TEST(StreamLayout, OutputLayoutsByChannelCount)
{
    const struct {
        int outputs;
        const char* name;
    } cases[] = { { 2, "two_dot_0_vexo" }, { 4, "four_dot_0_vexo" }, { 5, "five_dot_0_vexo" },
        { 6, "five_dot_0_vexo" }, { 7, "seven_dot_0_vexo" }, { 8, "seven_dot_0_vexo" },
        { 10, "ten_dot_0_vexo" }, { 13, "thirteen_dot_0_vexo" }, { 14, "fourteen_dot_0_vexo" },
        { 3, nullptr }, { 9, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputs);
        const char* name = KVR::outputLayoutName(c.outputs);
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
    }
}

} // namespace
