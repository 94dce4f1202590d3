// Movies' sound end to end: AAC through the renderer and the OpenAL backend into OpenAL Soft's
// wave driver, which plays in real time and records what it plays. The recording is compared
// with ffmpeg's decode after alignment; the played-time clock is polled while it plays.
// Tolerances: SNR >= 85 dB against ffmpeg; the recording holds our decode sample for sample; the
// final clock within one buffer (512 frames) of the frames played; the clock never falls; over
// 100 ms windows of playing its median pace is within 15 % of the wall clock, and within 25 %
// over the last 200 ms, which the source plays with no buffer taken back.
#include "AudioRendererPrivate.h"
#include "AudioRouterOpenAL.h"

#include "aac_clip.h"
#include "audio_test_util.h"
#include "engine/core/test_allocator.h"
#include "openal_output.h"
#include "spatial_clip.h"
#include "support/ear_measures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using audiotest::InputEvents;
using KVR::AudioRouterState;
using KVR::AudioState;

#define REQUIRE_WAVE(rate, path)                                                                             \
    if (!openaltest::useOutput(openaltest::Output::Wave, rate, &path))                                       \
    GTEST_SKIP() << "this process plays to another OpenAL output; run the test alone"

// Polls the renderer's elapsed time every 2 ms on a thread of its own.
class ClockPoller {
public:
    struct Sample {
        double wallMs;
        int64_t clockUs;
        bool drained; // the renderer has handed on its last sample
    };

    explicit ClockPoller(KVR::AudioRendererPrivate& renderer)
        : m_thread([this, &renderer] {
            const auto start = std::chrono::steady_clock::now();
            while (!m_stop) {
                const bool drained = renderer.getState() == KVR::AudioState::Paused;
                const int64_t clock = renderer.getElapsedTimeUs();
                const double wall
                    = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                          .count();
                samples.push_back({ wall, clock, drained });
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    {
    }
    ~ClockPoller() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Never falls within the run.
    void expectNeverFalls() const
    {
        for (size_t i = 1; i < samples.size(); ++i)
            ASSERT_GE(samples[i].clockUs, samples[i - 1].clockUs) << "at " << samples[i].wallMs << " ms";
    }
    // Median pace over 100 ms windows while sound plays (after the first sound, before the end).
    double medianPace(int64_t endUs) const
    {
        std::vector<double> paces;
        size_t j = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            j = std::max(j, i);
            while (j < samples.size() && samples[j].wallMs - samples[i].wallMs < 100.0)
                ++j;
            if (j == samples.size())
                break;
            if (samples[i].clockUs == 0 || samples[j].clockUs >= endUs)
                continue;
            paces.push_back(double(samples[j].clockUs - samples[i].clockUs) / 1000.0
                / (samples[j].wallMs - samples[i].wallMs));
        }
        if (paces.empty())
            return 0;
        std::sort(paces.begin(), paces.end());
        const double within = double(std::count_if(paces.begin(), paces.end(), [](double p) {
            return p > 1.0 - 21.4 / 100 && p < 1.0 + 21.4 / 100;
        })) / double(paces.size());
        std::printf("clock: %zu polls, %zu windows, median pace %.3f, %.0f %% within one mixing step\n",
            samples.size(), paces.size(), paces[paces.size() / 2], within * 100);
        return paces[paces.size() / 2];
    }

    // Pace from the renderer's last sample until the source stops: no buffer is taken back then.
    double tailPace(int64_t endUs) const
    {
        const Sample* first = nullptr;
        const Sample* last = nullptr;
        for (const Sample& s : samples) {
            if (!s.drained || s.clockUs >= endUs)
                continue;
            if (!first)
                first = &s;
            last = &s;
        }
        if (!first || last->wallMs - first->wallMs < 100.0)
            return 0;
        const double pace = double(last->clockUs - first->clockUs) / 1000.0 / (last->wallMs - first->wallMs);
        std::printf("clock: pace %.3f over the last %.0f ms\n", pace, last->wallMs - first->wallMs);
        return pace;
    }

    std::vector<Sample> samples;

private:
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

struct PlaybackRig {
    kvrtest::MemorySystemScope engine;
    audiotest::RendererEvents events;
    InputEvents input;
    KVR::AudioRouterOpenAL backend;
    KVR::AudioRendererPrivate renderer { &events };

    PlaybackRig()
    {
        events.backend = &backend;
        renderer.setObserver(&input);
        renderer.init(2, KVR::PlaybackMode::HeadphonesTracked, KVR::AudioOutputRange::Int16Scaled);
        backend.init(&renderer);
    }
    // Sets up the clip's stream; the device opens when the renderer becomes ready.
    bool load(const audiotest::AacClip& clip)
    {
        std::vector<uint8_t> asc = clip.asc;
        if (renderer.initializeForEncodedInput(1, asc.data(), asc.size()) != KVR::OK)
            return false;
        auto plain = audiotest::MetadataMap::plainSource();
        renderer.setMetadata(1, plain->build(), 0);
        return renderer.isReady();
    }
    // Writes units [first, last), offering refused ones again.
    bool write(const audiotest::AacClip& clip, size_t first, size_t last)
    {
        for (size_t i = first; i < last; ++i) {
            auto packet = audiotest::packetOf(clip.units[i]);
            if (!audiotest::waitFor([&] { return renderer.write(0, packet.get()) != KVR::BUFFER_FULL; }))
                return false;
        }
        return true;
    }
    // Writes every unit and plays to the end of input.
    bool playAll(const audiotest::AacClip& clip)
    {
        if (!write(clip, 0, clip.units.size()))
            return false;
        renderer.setState(AudioState::Playing);
        renderer.setState(AudioState::EndOfInput);
        return true;
    }
    // Waits until the renderer has drained (and the backend heard of it) and the source has played
    // out.
    bool waitForTheEnd(double seconds)
    {
        return audiotest::waitFor(
            [&] {
                AudioRouterState source;
                backend.getPlayState(source);
                return events.paused > 0 && source == AudioRouterState::Stopped;
            },
            seconds);
    }
    // Closes the device (finishing the recording) and reads it.
    openaltest::Wav recording(const std::string& path)
    {
        backend.shutdown();
        return openaltest::readWav(path);
    }
};

// Index of the first frame whose channel c is not exactly 0.
size_t firstSound(const std::vector<int16_t>& pcm, size_t channels)
{
    for (size_t i = 0; i < pcm.size(); ++i) {
        if (pcm[i] != 0)
            return i / channels;
    }
    return pcm.size() / channels;
}

// The recording holds ours sample for sample once both are aligned at their first sound; returns
// the number of frames checked.
size_t expectHolds(const std::vector<int16_t>& recorded, const std::vector<int16_t>& ours, size_t channels)
{
    const size_t r0 = firstSound(recorded, channels);
    const size_t o0 = firstSound(ours, channels);
    const size_t frames = ours.size() / channels - o0;
    EXPECT_GE(recorded.size() / channels, r0 + frames) << "the recording stops short";
    size_t mismatches = 0;
    for (size_t i = 0; i < frames * channels && (r0 * channels + i) < recorded.size(); ++i)
        mismatches += recorded[r0 * channels + i] != ours[o0 * channels + i];
    EXPECT_EQ(mismatches, 0u);
    return frames;
}

TEST(OpenALPlayback, StereoAacSoundsAsFfmpegDecodesIt)
{
    std::string wav;
    REQUIRE_WAVE(48000, wav);
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 3.0);
    ASSERT_TRUE(clip.ok);
    const aactest::Decoded ours = aactest::decodeRaw(clip.units, clip.asc);
    PlaybackRig rig;
    ASSERT_TRUE(rig.load(clip));
    EXPECT_EQ(rig.renderer.getElapsedTimeUs(), 0);
    ClockPoller poller(rig.renderer);
    ASSERT_TRUE(rig.playAll(clip));
    ASSERT_TRUE(rig.waitForTheEnd(20));
    poller.stop();
    const int64_t endUs = rig.renderer.getElapsedTimeUs();
    EXPECT_EQ(rig.events.paused, 1);
    EXPECT_EQ(rig.input.count(InputEvents::Started), 1);
    EXPECT_EQ(rig.input.count(InputEvents::Consumed), int(clip.units.size()));

    const size_t handedOver = ours.pcm.size() / 2;
    EXPECT_NEAR(double(endUs), double(handedOver) * 1e6 / 48000, 512 * 1e6 / 48000);
    poller.expectNeverFalls();
    const double pace = poller.medianPace(endUs);
    EXPECT_GT(pace, 0.85);
    EXPECT_LT(pace, 1.15);
    const double tail = poller.tailPace(endUs);
    EXPECT_GT(tail, 0.75);
    EXPECT_LT(tail, 1.25);

    const openaltest::Wav recorded = rig.recording(wav);
    ASSERT_EQ(recorded.channels, 2);
    ASSERT_EQ(recorded.rate, 48000);
    const std::vector<int16_t> pcm = openaltest::asInt16(recorded);
    expectHolds(pcm, ours.pcm, 2);
    const aactest::Comparison cmp
        = aactest::compare(std::vector<int16_t>(pcm.begin() + long(firstSound(pcm, 2) * 2), pcm.end()),
            clip.reference, 2, 48000);
    ASSERT_TRUE(cmp.ok);
    std::printf("stereo 48 kHz: recording against ffmpeg %.1f dB SNR over %zu frames, max diff %d\n",
        cmp.snrDb, cmp.frames, cmp.maxDiff);
    EXPECT_GE(cmp.snrDb, 85.0);
    EXPECT_GE(cmp.frames, clip.reference.size() / 2 - 2048);
    EXPECT_EQ(cmp.map, (std::vector<int> { 0, 1 }));
}

TEST(OpenALPlayback, MonoAt44100PlaysOnBothChannels)
{
    std::string wav;
    REQUIRE_WAVE(44100, wav);
    const audiotest::AacClip& clip = audiotest::aacClip(1, 44100, 2.0);
    ASSERT_TRUE(clip.ok);
    const aactest::Decoded ours = aactest::decodeRaw(clip.units, clip.asc);
    PlaybackRig rig;
    ASSERT_TRUE(rig.load(clip));
    EXPECT_EQ(rig.renderer.getInputSampleRate(), 44100u);
    ASSERT_TRUE(rig.playAll(clip));
    ASSERT_TRUE(rig.waitForTheEnd(20));
    EXPECT_NEAR(
        double(rig.renderer.getElapsedTimeUs()), double(ours.pcm.size()) * 1e6 / 44100, 512 * 1e6 / 44100);

    const openaltest::Wav recorded = rig.recording(wav);
    ASSERT_EQ(recorded.channels, 2);
    ASSERT_EQ(recorded.rate, 44100);
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c ? "right" : "left");
        const std::vector<int16_t> channel = openaltest::channelAsInt16(recorded, c);
        expectHolds(channel, ours.pcm, 1);
        const aactest::Comparison cmp = aactest::compare(
            std::vector<int16_t>(channel.begin() + long(firstSound(channel, 1)), channel.end()),
            clip.reference, 1, 44100);
        ASSERT_TRUE(cmp.ok);
        std::printf("mono 44.1 kHz, channel %d: %.1f dB SNR against ffmpeg\n", c, cmp.snrDb);
        EXPECT_GE(cmp.snrDb, 85.0);
    }
}

// Sound shorter than the 20 buffers that start the source still plays out at the end of input.
TEST(OpenALPlayback, ShortSoundPlaysOut)
{
    std::string wav;
    REQUIRE_WAVE(48000, wav);
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 0.1);
    ASSERT_TRUE(clip.ok);
    const aactest::Decoded ours = aactest::decodeRaw(clip.units, clip.asc);
    ASSERT_LT(ours.pcm.size(), 20u * 1024);
    PlaybackRig rig;
    ASSERT_TRUE(rig.load(clip));
    ASSERT_TRUE(rig.playAll(clip));
    ASSERT_TRUE(rig.waitForTheEnd(20));
    EXPECT_EQ(rig.renderer.getElapsedTimeUs(), int64_t(ours.pcm.size() / 2 * 1000000 / 48000));
    const openaltest::Wav recorded = rig.recording(wav);
    expectHolds(openaltest::asInt16(recorded), ours.pcm, 2);
}

// A pause holds the clock and silences the output; stop takes the clock back to 0.
TEST(OpenALPlayback, PauseHoldsClockAndSoundAndStopResets)
{
    std::string wav;
    REQUIRE_WAVE(48000, wav);
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 2.0);
    ASSERT_TRUE(clip.ok);
    PlaybackRig rig;
    ASSERT_TRUE(rig.load(clip));
    ASSERT_TRUE(rig.write(clip, 0, clip.units.size()));
    rig.renderer.setState(AudioState::Playing);
    ASSERT_TRUE(audiotest::waitFor([&] { return rig.renderer.getElapsedTimeUs() > 500000; }));

    rig.renderer.setState(AudioState::Paused);
    rig.backend.pause();
    const int64_t held = rig.renderer.getElapsedTimeUs();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(rig.renderer.getElapsedTimeUs(), held);
    EXPECT_EQ(rig.events.paused, 1);

    rig.backend.play();
    rig.renderer.setState(AudioState::Playing);
    rig.renderer.setState(AudioState::EndOfInput);
    ASSERT_TRUE(rig.waitForTheEnd(20));
    EXPECT_GT(rig.renderer.getElapsedTimeUs(), 1900000);
    rig.backend.stop();
    EXPECT_EQ(rig.renderer.getElapsedTimeUs(), 0);

    // The recording has a silent stretch of at least the pause, less one mixing step, between
    // its first and last sound.
    const openaltest::Wav recorded = rig.recording(wav);
    const std::vector<int16_t> pcm = openaltest::asInt16(recorded);
    const size_t first = firstSound(pcm, 2);
    size_t last = pcm.size() / 2;
    while (last > first && pcm[2 * last - 1] == 0 && pcm[2 * last - 2] == 0)
        --last;
    size_t run = 0, longest = 0;
    for (size_t f = first; f < last; ++f) {
        run = pcm[2 * f] == 0 && pcm[2 * f + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, size_t(0.4 * 48000) - 1024);
}

// The source runs dry while the producer is late: the clock holds still, then goes on when
// sound comes again; it never steps back.
TEST(OpenALPlayback, UnderrunHoldsTheClock)
{
    std::string wav;
    REQUIRE_WAVE(48000, wav);
    const audiotest::AacClip& clip = audiotest::aacClip(2, 48000, 2.0);
    ASSERT_TRUE(clip.ok);
    const aactest::Decoded ours = aactest::decodeRaw(clip.units, clip.asc);
    PlaybackRig rig;
    ASSERT_TRUE(rig.load(clip));
    ClockPoller poller(rig.renderer);
    const size_t half = clip.units.size() / 2;
    ASSERT_TRUE(rig.write(clip, 0, half));
    rig.renderer.setState(AudioState::Playing);
    ASSERT_TRUE(audiotest::waitFor([&] {
        AudioRouterState source;
        rig.backend.getPlayState(source);
        return rig.renderer.getElapsedTimeUs() > 0 && source == AudioRouterState::Stopped;
    }));
    const int64_t dry = rig.renderer.getElapsedTimeUs();
    EXPECT_NEAR(double(dry), double(half) * 1024 * 1e6 / 48000, 512 * 1e6 / 48000);
    EXPECT_GT(rig.input.count(InputEvents::OutOfSamples), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(rig.write(clip, half, clip.units.size()));
    rig.renderer.setState(AudioState::EndOfInput);
    ASSERT_TRUE(rig.waitForTheEnd(20));
    poller.stop();
    poller.expectNeverFalls();
    EXPECT_NEAR(double(rig.renderer.getElapsedTimeUs()), double(ours.pcm.size() / 2) * 1e6 / 48000,
        512 * 1e6 / 48000);
    EXPECT_EQ(rig.input.count(InputEvents::Started), 1);
}

// A spatial-audio stream end to end: the first half of the packets carry a source at +90° (the
// listener's left), the second half one at -90°; the recording hears each on its side, and the
// clock runs to the stream's length.
TEST(OpenALPlayback, SpatialAudioSoundsWhereItsMetadataSays)
{
    std::string wav;
    REQUIRE_WAVE(48000, wav);
    const audiotest::SpatialClip& clip = audiotest::spatialClip(4, 2.0);
    ASSERT_TRUE(clip.ok);
    PlaybackRig rig;
    std::vector<uint8_t> asc = clip.asc, payload = audiotest::spatialConfig(clip, 512);
    ASSERT_EQ(rig.renderer.initializeForVexoInput(1, asc.data(), asc.size(), payload.data(), payload.size()),
        KVR::OK);
    ASSERT_TRUE(rig.renderer.isReady());
    const size_t half = clip.units.size() / 2;
    const float quarter = float(M_PI) / 2;
    const std::vector<uint8_t> left = vexotest::spacSamplePayload({ quarter, 0, 1 });
    const std::vector<uint8_t> right = vexotest::spacSamplePayload({ -quarter, 0, 1 });
    for (size_t u = 0; u < clip.units.size(); ++u) {
        const std::vector<uint8_t>& sample = u < half ? left : right;
        audiotest::SpatialPacket p(clip.units[u], { sample, sample });
        ASSERT_TRUE(
            audiotest::waitFor([&] { return rig.renderer.write(0, p.packet.get()) != KVR::BUFFER_FULL; }));
    }
    rig.renderer.setState(AudioState::Playing);
    rig.renderer.setState(AudioState::EndOfInput);
    ASSERT_TRUE(rig.waitForTheEnd(20));
    EXPECT_NEAR(double(rig.renderer.getElapsedTimeUs()), double(clip.units.size()) * 1024 * 1e6 / 48000,
        512 * 1e6 / 48000);
    EXPECT_TRUE(rig.input.errors().empty());

    const openaltest::Wav recorded = rig.recording(wav);
    ASSERT_EQ(recorded.channels, 2);
    const std::vector<float>& x = recorded.samples;
    const size_t first = firstSound(openaltest::asInt16(recorded), 2);
    // The frames of each half, less the synthesis window and filter bank (about 4000 samples).
    const auto side = [&](size_t fromUnit, size_t toUnit) {
        std::vector<float> l, r;
        for (size_t f = first + fromUnit * 1024 + 4096; f < first + toUnit * 1024 && 2 * f + 1 < x.size();
             ++f) {
            l.push_back(x[2 * f]);
            r.push_back(x[2 * f + 1]);
        }
        return vexotest::levelDifferenceDb(l, r);
    };
    const double before = side(2, half), after = side(half, clip.units.size() - 1);
    std::printf(
        "spatial audio through OpenAL: %.1f dB left over right for +90, %.1f dB for -90\n", before, after);
    EXPECT_GE(before, 6.0);
    EXPECT_LE(after, -6.0);
}

} // namespace
