// Audio renderer without an output device: the test pulls samples itself. Output formats,
// states, the input paths (PCM, AAC, spatial, none), consumed-sample reports and flushes; the end
// of input is in renderer_end_test.cpp.
#include "AudioRendererPrivate.h"

#include "aac_clip.h"
#include "audio_test_util.h"
#include "engine/core/test_allocator.h"
#include "renderer_rig.h"
#include "spatial_clip.h"
#include "support/live_threads.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using audiotest::InputEvents;
using KVR::AudioReturnValue;
using KVR::AudioState;
using KVR::PlaybackMode;
using renderertest::pattern;
using renderertest::Rig;

TEST(AudioRenderer, AcceptsOnlyOutputFormatsItCanRender)
{
    const struct {
        int channels, mode, range;
        KVR::Error result;
    } cases[] = { { 2, 1, 2, KVR::OK }, { 6, 1, 2, KVR::NOT_AVAILABLE }, { 6, 2, 2, KVR::OK },
        { 8, 2, 0, KVR::OK }, { 1, 0, 0, KVR::NOT_AVAILABLE }, { 9, 2, 0, KVR::NOT_AVAILABLE },
        { 2, 3, 0, KVR::NOT_AVAILABLE }, { 2, 0, 3, KVR::NOT_AVAILABLE }, { 2, -1, 0, KVR::NOT_AVAILABLE } };
    Rig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << ", " << c.mode << ", " << c.range);
        EXPECT_EQ(rig.renderer.init(int8_t(c.channels), PlaybackMode(c.mode), KVR::AudioOutputRange(c.range)),
            c.result);
    }
}

TEST(AudioRenderer, GainMuteAndPullsBeforeInput)
{
    Rig rig;
    EXPECT_FALSE(rig.renderer.setGain(1.0));
    EXPECT_TRUE(rig.renderer.setGain(0.5));
    EXPECT_EQ(rig.renderer.getGain(), 0.5);
    EXPECT_FALSE(rig.renderer.setMute(false));
    EXPECT_TRUE(rig.renderer.setMute(true));
    EXPECT_TRUE(rig.renderer.getMute());
    EXPECT_EQ(rig.renderer.getInputSampleRate(), 48000u);

    size_t written = 12345;
    int16_t out[16];
    EXPECT_EQ(rig.renderer.renderSamples(16, out, written, 0), AudioReturnValue::NotReady);
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    EXPECT_EQ(rig.renderer.renderSamples(16, out, written, 0), AudioReturnValue::NotReady);
    EXPECT_EQ(written, 12345u);
    EXPECT_FALSE(rig.renderer.hasPlayer());
    EXPECT_EQ(rig.renderer.getElapsedTimeUs(), 0);
    EXPECT_EQ(rig.renderer.flush(), KVR::END_OF_STREAM);
}

TEST(AudioRenderer, StateChanges)
{
    Rig rig;
    EXPECT_EQ(rig.renderer.getState(), AudioState::NotStarted);
    EXPECT_TRUE(rig.renderer.setState(AudioState::Playing));
    EXPECT_FALSE(rig.renderer.setState(AudioState::Playing));
    // The end of input while playing is a flag: the stored state stays playing.
    EXPECT_TRUE(rig.renderer.setState(AudioState::EndOfInput));
    EXPECT_EQ(rig.renderer.getState(), AudioState::EndOfInput);
    EXPECT_FALSE(rig.renderer.setState(AudioState::Playing));
    EXPECT_TRUE(rig.renderer.setState(AudioState::Paused));
    EXPECT_EQ(rig.events.paused, 1);
    EXPECT_EQ(rig.renderer.getState(), AudioState::Paused);
    // Not playing, the end of input is stored as it is.
    EXPECT_TRUE(rig.renderer.setState(AudioState::EndOfInput));
    EXPECT_EQ(rig.renderer.getState(), AudioState::EndOfInput);
    EXPECT_EQ(rig.events.paused, 1);
}

TEST(AudioRenderer, PcmInputIsCheckedAndBecomesReadyAtTheFirstMetadata)
{
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    EXPECT_EQ(rig.renderer.initializePCM(2, 2, 48000), KVR::NOT_AVAILABLE);
    EXPECT_FALSE(rig.renderer.hasPlayer());
    const struct {
        uint32_t channels, rate;
    } refused[] = { { 0, 48000 }, { 33, 48000 }, { 65538, 48000 }, { 2, 0 }, { 2, 4000000000u } };
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        EXPECT_EQ(rig.renderer.initializePCM(1, c.channels, c.rate), KVR::INVALID_ARGUMENT);
        rig.ready();
        EXPECT_FALSE(rig.renderer.isReady());
    }
    EXPECT_EQ(rig.input.errors(), std::vector<int64_t>(5, KVR::NOT_INITIALIZED));

    ASSERT_EQ(rig.renderer.initializePCM(1, 1, 8000), KVR::OK);
    EXPECT_EQ(rig.write(pattern(16, 1)), KVR::NOT_INITIALIZED);
    EXPECT_TRUE(rig.renderer.hasPlayer());
    rig.ready();
    EXPECT_TRUE(rig.renderer.isReady());
    EXPECT_TRUE(rig.renderer.isInitialized());
    EXPECT_EQ(rig.events.ready, 1);
    EXPECT_EQ(rig.renderer.getInputSampleRate(), 8000u);
    EXPECT_EQ(rig.write(pattern(2048, 2)), KVR::OK);
    EXPECT_EQ(rig.renderer.frameSize(), 2048u);
    // 40000 samples fill the ring; one more sample could never be taken.
    EXPECT_EQ(rig.write(pattern(40001, 3)), KVR::INVALID_ARGUMENT);
    EXPECT_EQ(rig.write(pattern(40000 - 2048, 3)), KVR::OK);
    EXPECT_EQ(rig.write(pattern(1, 4)), KVR::BUFFER_FULL);
}

// Stereo PCM plays through unchanged; every whole frame played is reported once.
TEST(AudioRenderer, PcmPlaysThroughAndFramesAreCounted)
{
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.renderer.initializePCM(1, 2, 48000), KVR::OK);
    rig.ready();
    std::vector<int16_t> in;
    for (int p = 0; p < 4; ++p) {
        const std::vector<int16_t> packet = pattern(2048, p);
        ASSERT_EQ(rig.write(packet), KVR::OK);
        in.insert(in.end(), packet.begin(), packet.end());
    }
    EXPECT_EQ(rig.renderer.frameSize(), 2048u);
    rig.renderer.setState(AudioState::Playing);

    // 3000 samples played: one frame reported, 952 samples kept.
    std::vector<int16_t> out = rig.pull(3000);
    ASSERT_EQ(out.size(), 3000u);
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), 1);
    EXPECT_EQ(rig.renderer.consumedAccumulator(), 952u);
    std::vector<int16_t> more = rig.pull(1096);
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), 2);
    EXPECT_EQ(rig.renderer.consumedAccumulator(), 0u);
    out.insert(out.end(), more.begin(), more.end());
    more = rig.pull(4096);
    out.insert(out.end(), more.begin(), more.end());
    EXPECT_EQ(out, in);
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), 4);
    // Starved while playing: the input observers hear it.
    EXPECT_TRUE(audiotest::waitFor([&] { return rig.input.count(InputEvents::OutOfSamples) > 0; }));
    EXPECT_EQ(rig.events.paused, 0);
}

TEST(AudioRenderer, AacQueueRefusesTheThousandAndTwentyFifthUnit)
{
    Rig rig;
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 0.5);
    ASSERT_TRUE(clip.ok);
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    std::vector<uint8_t> asc = clip.asc;
    ASSERT_EQ(rig.renderer.initializeForEncodedInput(2, asc.data(), asc.size()), KVR::NOT_AVAILABLE);
    uint8_t mainProfile[] = { 0x0a, 0x10 };
    EXPECT_EQ(
        rig.renderer.initializeForEncodedInput(1, mainProfile, sizeof mainProfile), KVR::NOT_INITIALIZED);
    rig.ready();
    EXPECT_FALSE(rig.renderer.isReady());

    ASSERT_EQ(rig.renderer.initializeForEncodedInput(1, asc.data(), asc.size()), KVR::OK);
    EXPECT_EQ(rig.renderer.inputChannelCount(), 2);
    rig.ready();
    ASSERT_TRUE(rig.renderer.isReady());
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(rig.write(clip.units[size_t(i) % clip.units.size()]), KVR::OK) << i;
    EXPECT_EQ(rig.write(clip.units[0]), KVR::BUFFER_FULL);
}

// A flush reports every queued unit before the owner hears of it; afterwards every packet handed
// in has been reported consumed, played or dropped, also when the sound is converted to 48 kHz
// (the samples of a frame then come out at another rate, and the conversion holds a few).
TEST(AudioRenderer, FlushReportsEveryPacketHandedIn)
{
    for (const int channels : { 2, 6 })
        for (const int rate : { 48000, 44100 }) {
            SCOPED_TRACE(testing::Message() << channels << " channels at " << rate << " Hz");
            Rig rig;
            const audiotest::AacClip& clip = audiotest::aacClip(channels, rate, 0.5);
            ASSERT_TRUE(clip.ok);
            ASSERT_EQ(rig.initOutput(), KVR::OK);
            ASSERT_EQ(rig.loadAac(clip), KVR::OK);
            ASSERT_TRUE(rig.renderer.isReady());
            int consumedAtFlush = -1;
            rig.events.flushHook = [&] { consumedAtFlush = rig.input.count(InputEvents::Consumed); };
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(rig.write(clip.units[size_t(i)]), KVR::OK);
            EXPECT_EQ(rig.renderer.flush(), KVR::OK);
            EXPECT_EQ(consumedAtFlush, 3);
            EXPECT_EQ(rig.events.flushes, 1);

            const int written = 20;
            for (int i = 0; i < written; ++i)
                ASSERT_EQ(rig.write(clip.units[size_t(i)]), KVR::OK);
            rig.renderer.setState(AudioState::Playing);
            EXPECT_EQ(rig.pull(5 * 2048 + 300).size(), 5u * 2048 + 300);
            EXPECT_EQ(rig.renderer.flush(), KVR::OK);
            EXPECT_EQ(rig.input.count(InputEvents::Consumed), 3 + written);
            EXPECT_EQ(rig.renderer.consumedAccumulator(), 0u);
        }
}

// Sound of more than two channels at 44.1 kHz is converted to the 48 kHz the processor renders:
// the output runs at 48 kHz, as long as the stream, and every packet played is reported once.
TEST(AudioRenderer, SurroundAt44100PlaysAt48000)
{
    Rig rig;
    const audiotest::AacClip& clip = audiotest::aacClip(6, 44100, 0.5);
    ASSERT_TRUE(clip.ok);
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.loadAac(clip), KVR::OK);
    EXPECT_TRUE(rig.input.errors().empty());
    ASSERT_TRUE(rig.renderer.isReady());
    EXPECT_EQ(rig.renderer.getInputSampleRate(), 48000u);
    rig.renderer.setState(AudioState::Playing);
    for (const auto& unit : clip.units)
        ASSERT_EQ(rig.write(unit), KVR::OK);
    rig.renderer.setState(AudioState::EndOfInput);
    const std::vector<int16_t> out = rig.pullToTheEnd();
    const double seconds = double(clip.units.size() * 1024) / 44100;
    // Whole blocks of 512 frames, the last filled up.
    EXPECT_NEAR(double(out.size() / 2), seconds * 48000, 512);
    EXPECT_EQ(out.size() % 1024, 0u);
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), int(clip.units.size()));
    EXPECT_EQ(rig.events.paused, 1);
}

// A unit that fails before any good one leaves no silence and no frame size; later failures are
// covered by silence of a frame's length.
TEST(AudioRenderer, BrokenAacUnitsKeepTheTimeline)
{
    Rig rig;
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 0.5);
    ASSERT_TRUE(clip.ok);
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.loadAac(clip), KVR::OK);
    const std::vector<uint8_t> broken(40, 0xff);
    ASSERT_EQ(rig.write(broken), KVR::OK);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(rig.write(clip.units[size_t(i)]), KVR::OK);
    ASSERT_EQ(rig.write(broken), KVR::OK);
    ASSERT_EQ(rig.write(clip.units[4]), KVR::OK);
    rig.renderer.setState(AudioState::Playing);
    rig.renderer.setState(AudioState::EndOfInput);
    const std::vector<int16_t> out = rig.pullToTheEnd();
    EXPECT_EQ(out.size(), 6u * 2048);
    EXPECT_EQ(rig.renderer.frameSize(), 2048u);
    EXPECT_EQ(rig.input.errors(), std::vector<int64_t>(2, KVR::INVALID_ARGUMENT));
    const std::vector<int16_t> gap(out.begin() + 4 * 2048, out.begin() + 5 * 2048);
    EXPECT_EQ(gap, std::vector<int16_t>(2048, 0));
}

TEST(AudioRenderer, SpatialAndSilentInputs)
{
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.renderer.initializePCM(1, 2, 48000), KVR::OK);
    rig.ready();
    ASSERT_TRUE(rig.renderer.isReady());
    uint8_t config[2] = { 0x11, 0x90 };
    EXPECT_EQ(rig.renderer.initializeForVexoInput(1, config, 2, config, 2), KVR::NOT_AVAILABLE);
    EXPECT_EQ(rig.events.flushes, 1);
    EXPECT_FALSE(rig.renderer.isReady());
    EXPECT_EQ(rig.input.errors(), std::vector<int64_t> { KVR::NOT_AVAILABLE });
    EXPECT_EQ(rig.write(pattern(4, 0)), KVR::NOT_INITIALIZED);

    ASSERT_EQ(rig.renderer.initializePCM(1, 2, 48000), KVR::OK);
    rig.ready();
    EXPECT_EQ(rig.renderer.initializeForNoAudio(), KVR::OK);
    EXPECT_FALSE(rig.renderer.isReady());
    EXPECT_EQ(rig.renderer.inputKind(), KVR::AudioRendererPrivate::NoInput);
    size_t written = 0;
    int16_t out[8];
    EXPECT_EQ(rig.renderer.renderSamples(8, out, written, 0), AudioReturnValue::NotReady);
}

// ffmpeg's layout (5.1 by default) with pink noise in one channel (ffmpeg's channel name) at gain (an
// ffmpeg factor such as "0.99*", or "" for 1), as AAC at rate.
const audiotest::AacClip& surroundClip(const char* channel, double seconds, const std::string& layout = "5.1",
    int channels = 6, const std::string& gain = "", int rate = 48000)
{
    const std::string source = "anoisesrc=color=pink:sample_rate=" + std::to_string(rate)
        + ":amplitude=0.25:seed=5,pan=" + layout + "|" + channel + "=" + gain + "c0";
    return audiotest::aacClipOf(source, channels, rate, seconds);
}

// Plays a whole clip through a fresh renderer to the end of its input.
void playThrough(const audiotest::AacClip& clip, std::vector<int16_t>& out)
{
    ASSERT_TRUE(clip.ok);
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.loadAac(clip), KVR::OK);
    ASSERT_TRUE(rig.renderer.isReady());
    EXPECT_TRUE(rig.input.errors().empty());
    rig.renderer.setState(AudioState::Playing);
    for (const auto& unit : clip.units)
        ASSERT_EQ(rig.write(unit), KVR::OK);
    rig.renderer.setState(AudioState::EndOfInput);
    out = rig.pullToTheEnd();
}

struct Ears {
    double left = 0, right = 0; // mean square
    double ild() const { return 10 * std::log10((left + 1e-12) / (right + 1e-12)); }
};

Ears ears(const std::vector<int16_t>& stereo, size_t fromFrame, size_t toFrame)
{
    Ears e;
    toFrame = std::min(toFrame, stereo.size() / 2);
    for (size_t i = fromFrame; i < toFrame; ++i) {
        e.left += double(stereo[2 * i]) * stereo[2 * i];
        e.right += double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    const double n = toFrame > fromFrame ? double(toFrame - fromFrame) : 1.0;
    e.left /= n;
    e.right /= n;
    return e;
}

// Where one channel must be heard, and the level of the left ear over the right that says so: its
// sign, and roughly its size (about 7 dB from the front, 8 to 13 from the side, 5 to 13 from behind,
// near 0 from the centre line). An LFE channel is not heard at all.
enum Place { FrontL, FrontR, Centre, SideL, SideR, BackL, BackR, Lfe, PlaceCount };
const struct {
    double minIld, maxIld; // dB
} kIldOf[]
    = { { 4.5, 9 }, { -9, -4.5 }, { -1.5, 1.5 }, { 7, 16 }, { -16, -7 }, { 3, 16 }, { -16, -3 }, { 0, 0 } };
static_assert(sizeof kIldOf / sizeof kIldOf[0] == size_t(PlaceCount), "a range for every place");

struct Heard {
    const char* channel; // ffmpeg's name
    Place place;
};

struct LayoutRow {
    const char* layout; // ffmpeg's name
    int channels;
    int rate;
    std::vector<Heard> heard;
};

// The layouts ffmpeg's AAC encoder writes as channel configurations 3, 4, 6 and 7 (3.0, 4.0, 5.1,
// 7.1) and as program config elements (4.1, 5.1(side), 6.1, 7.0, 7.1(wide)), at 48 kHz, and 5.1 at
// 44.1 kHz, converted to 48 kHz for the processor.
const LayoutRow kLayoutRows[] = {
    { "3.0", 3, 48000, { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre } } },
    { "4.0", 4, 48000, { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "BC", Centre } } },
    { "4.1", 5, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BC", Centre } } },
    { "5.1", 6, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BL", BackL },
            { "BR", BackR } } },
    { "5.1(side)", 6, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "SL", SideL },
            { "SR", SideR } } },
    { "6.1", 7, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BC", Centre },
            { "SL", SideL }, { "SR", SideR } } },
    { "7.0", 7, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "BL", BackL }, { "BR", BackR },
            { "SL", SideL }, { "SR", SideR } } },
    { "7.1", 8, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BL", BackL },
            { "BR", BackR }, { "SL", SideL }, { "SR", SideR } } },
    { "7.1(wide)", 8, 48000,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BL", BackL },
            { "BR", BackR }, { "FLC", FrontL }, { "FRC", FrontR } } },
    { "5.1", 6, 44100,
        { { "FL", FrontL }, { "FR", FrontR }, { "FC", Centre }, { "LFE", Lfe }, { "BL", BackL },
            { "BR", BackR } } },
};

void PrintTo(const LayoutRow& row, std::ostream* os)
{
    *os << row.layout << " at " << row.rate << " Hz";
}

class AudioRendererLayouts : public testing::TestWithParam<LayoutRow> { };

// Each channel of ffmpeg's layout, sounding alone, reaches the ears from its own side by roughly its
// loudspeaker's level difference; an LFE channel is never rendered.
TEST_P(AudioRendererLayouts, EachChannelSoundsFromItsOwnSide)
{
    const LayoutRow& row = GetParam();
    for (const Heard& h : row.heard) {
        SCOPED_TRACE(testing::Message() << row.layout << " at " << row.rate << " Hz, " << h.channel);
        // ffmpeg's pan filter routes a plain 7.0 mapping of its back channels wrongly (BL silent, BR
        // on two channels); a gain other than 1 takes its general path.
        const audiotest::AacClip& clip
            = surroundClip(h.channel, 0.6, row.layout, row.channels, "0.99*", row.rate);
        ASSERT_TRUE(clip.ok);
        ASSERT_EQ(clip.rate, row.rate);
        std::vector<int16_t> out;
        ASSERT_NO_FATAL_FAILURE(playThrough(clip, out));
        // As long as the clip, at 48 kHz: whole 512-frame blocks of every 1024-frame AAC frame, or
        // what resampling makes of them, the last block filled up.
        const size_t frames = out.size() / 2;
        if (row.rate == 48000)
            EXPECT_EQ(frames, clip.units.size() * 1024);
        else
            EXPECT_NEAR(double(frames), double(clip.units.size() * 1024) * 48000 / row.rate, 512.0);
        const Ears e = ears(out, 9600, frames);
        std::printf("[ ears     ] %s at %d Hz, %s: left over right %+.1f dB, level %.1f dB\n", row.layout,
            row.rate, h.channel, e.ild(), 10 * std::log10(e.left + e.right + 1e-12));
        if (h.place == Lfe) {
            EXPECT_EQ(e.left + e.right, 0.0);
            continue;
        }
        EXPECT_GT(e.left + e.right, 1e4); // about -30 dBFS or more
        EXPECT_GE(e.ild(), kIldOf[h.place].minIld);
        EXPECT_LE(e.ild(), kIldOf[h.place].maxIld);
    }
}

std::string layoutRowName(const testing::TestParamInfo<LayoutRow>& info)
{
    std::string name;
    for (const char* c = info.param.layout; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + "_" + std::to_string(info.param.rate);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, AudioRendererLayouts, testing::ValuesIn(kLayoutRows), layoutRowName);

// A head turned round puts the front left loudspeaker behind on the right: the blocks processed
// before the turn (at most the post-processor's ring of 16, depending on how far its thread ran
// ahead) keep the old sides, every later one has the new.
TEST(AudioRendererSurround, TurningTheHeadRoundSwapsTheEars)
{
    const audiotest::AacClip& clip = surroundClip("FL", 1.5);
    ASSERT_TRUE(clip.ok);
    Rig rig;
    ASSERT_EQ(rig.initOutput(), KVR::OK);
    ASSERT_EQ(rig.loadAac(clip), KVR::OK);
    rig.renderer.setState(AudioState::Playing);
    for (const auto& unit : clip.units)
        ASSERT_EQ(rig.write(unit), KVR::OK);
    constexpr size_t Block = 1024; // one processed block: 512 frames of two ears
    const std::vector<int16_t> before = rig.pull(Block * 40);
    ASSERT_EQ(before.size(), Block * 40);
    EXPECT_GT(ears(before, 512 * 20, 512 * 40).ild(), 3.0);

    rig.renderer.setHeadTransform(KVR::Quaternion { 0.0f, 1.0f, 0.0f, 0.0f }); // yaw 180
    constexpr size_t After = 40;
    const std::vector<int16_t> after = rig.pull(Block * After);
    ASSERT_EQ(after.size(), Block * After);
    size_t turn = 0;
    while (turn < After && ears(after, 512 * turn, 512 * (turn + 1)).ild() >= -1.5)
        ++turn;
    EXPECT_LE(turn, 18u); // the ring's blocks, then one crossfading
    for (size_t b = turn; b < After; ++b) {
        SCOPED_TRACE(b);
        EXPECT_LT(ears(after, 512 * b, 512 * (b + 1)).ild(), -1.5);
    }
    EXPECT_LT(ears(after, 512 * 20, 512 * After).ild(), -3.0);
}

// An owner that renders the sound itself may give it up from a notification on the renderer's own
// thread. That thread cannot join itself: its loop ends once the call returns, or, when an init
// comes first, goes on as the one loop; an init after it has ended joins it and starts another.
TEST(AudioRenderer, AResetOnItsOwnThreadLeavesOneLoop)
{
    struct ResettingOwner : audiotest::RendererEvents {
        KVR::AudioRendererPrivate* renderer = nullptr;
        std::atomic<bool> resetDone { false };
        std::atomic<bool> goOn { false };
        void onNewSamplesAvailable() override
        {
            RendererEvents::onNewSamplesAvailable();
            if (resetDone)
                return;
            renderer->reset();
            resetDone = true;
            audiotest::waitFor([this] { return goOn.load(); }, 60.0);
        }
    };
    for (const bool initDuringTheCall : { true, false }) {
        SCOPED_TRACE(initDuringTheCall ? "init while the call is under way" : "init after the loop ended");
        kvrtest::MemorySystemScope engine;
        ResettingOwner owner;
        KVR::AudioRendererPrivate renderer(&owner);
        owner.renderer = &renderer;
        const auto init = [&] {
            return renderer.init(2, PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
        };
        ASSERT_EQ(init(), KVR::OK);
        ASSERT_EQ(renderer.initializePCM(1, 2, 48000), KVR::OK);
        auto plain = audiotest::MetadataMap::plainSource();
        renderer.setMetadata(1, plain->build(), 0);
        for (int p = 0; p < 8; ++p)
            ASSERT_EQ(renderer.write(0, audiotest::packetOf(pattern(2048, p)).get()), KVR::OK);
        renderer.setState(AudioState::Playing);
        ASSERT_TRUE(audiotest::waitFor([&] { return owner.resetDone.load(); }));
        EXPECT_EQ(vexotest::liveThreadsNamed("AudioRenderer"), 1);
        if (initDuringTheCall) {
            ASSERT_EQ(init(), KVR::OK);
            owner.goOn = true;
        } else {
            owner.goOn = true;
            ASSERT_TRUE(audiotest::waitFor([] { return vexotest::liveThreadsNamed("AudioRenderer") == 0; }));
            ASSERT_EQ(init(), KVR::OK);
        }
        // The loop renders again: what it holds is pulled to the end.
        std::vector<int16_t> chunk(2048);
        size_t pulled = 0;
        EXPECT_TRUE(audiotest::waitFor([&] {
            size_t written = 0;
            renderer.renderSamples(chunk.size(), chunk.data(), written, 0);
            pulled += written;
            return pulled >= 8 * 2048;
        }));
        // A second loop (started beside the one still inside the call) would be named by now.
        audiotest::waitFor(
            [] { return vexotest::liveThreadsNamed("AudioRenderer") > 1; }, testtime::scale() * 0.2);
        EXPECT_EQ(vexotest::liveThreadsNamed("AudioRenderer"), 1);
        // A reset from another thread ends the loop.
        EXPECT_EQ(renderer.reset(), KVR::OK);
        EXPECT_EQ(vexotest::liveThreadsNamed("AudioRenderer"), 0);
    }
}

TEST(AudioRenderer, ObserversComeAndGo)
{
    Rig rig;
    InputEvents other;
    rig.renderer.removeObserver(&other); // not registered: nothing changes
    rig.renderer.setObserver(&other);
    rig.renderer.setAudioLatency(100000);
    rig.renderer.playbackStarted();
    rig.renderer.removeObserver(&rig.input);
    rig.renderer.playbackStarted();
    EXPECT_EQ(rig.input.count(InputEvents::Started), 1);
    EXPECT_EQ(other.count(InputEvents::Started), 2);
    EXPECT_EQ(other.events()[0].value, 100000);
}

// Whether thread tid is asleep in a futex wait on an address within [begin, begin + size): the
// system call the kernel records it blocked in (a contended pthread mutex waits on its own word).
bool asleepOnALockWithin(pid_t tid, const void* begin, size_t size)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string number, address;
    if (!(file >> number >> address) || number != std::to_string(SYS_futex))
        return false;
    const uintptr_t at = uintptr_t(std::strtoull(address.c_str(), nullptr, 16));
    return at >= uintptr_t(begin) && at < uintptr_t(begin) + size;
}

// An observer being removed (a provider that goes) is not called back once removeObserver has
// returned: the removal waits for a notification of it already running on another thread. The
// notification is held until the removal has either returned (it did not wait) or is seen asleep
// on one of the renderer's locks, so a stalled machine orders nothing differently.
TEST(AudioRenderer, RemovingAnObserverWaitsForItsNotificationInProgress)
{
    struct Blocking : InputEvents {
        std::atomic<bool> entered { false };
        std::atomic<bool> release { false };
        std::atomic<bool> inside { false };
        void onPlaybackStarted(int64_t latencyUs) override
        {
            inside = true;
            entered = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            InputEvents::onPlaybackStarted(latencyUs);
            inside = false;
        }
    };
    Rig rig;
    Blocking blocking;
    rig.renderer.setObserver(&blocking);
    std::thread audio([&] { rig.renderer.playbackStarted(); });
    ASSERT_TRUE(audiotest::waitFor([&] { return blocking.entered.load(); }, 10.0 * testtime::scale()));
    std::atomic<pid_t> ownerId { 0 };
    std::atomic<bool> removed { false };
    std::atomic<bool> calledAfter { false };
    std::thread owner([&] {
        ownerId = pid_t(::syscall(SYS_gettid));
        rig.renderer.removeObserver(&blocking);
        calledAfter = blocking.inside.load();
        removed = true;
    });
    bool waiting = false;
    audiotest::waitFor(
        [&] {
            waiting = ownerId != 0 && asleepOnALockWithin(ownerId, &rig.renderer, sizeof rig.renderer);
            return removed || waiting;
        },
        30.0 * testtime::scale());
    EXPECT_FALSE(removed) << "removed while its notification still ran";
    EXPECT_TRUE(waiting || removed) << "the removal neither returned nor waited on the renderer";
    blocking.release = true;
    owner.join();
    audio.join();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(calledAfter);
    rig.renderer.playbackStarted();
    EXPECT_EQ(blocking.count(InputEvents::Started), 1);
    EXPECT_EQ(rig.input.count(InputEvents::Started), 2);
}

} // namespace
