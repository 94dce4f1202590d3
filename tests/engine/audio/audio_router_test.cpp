// Output backends: the router base's pulls and played time through a probe backend, and the
// OpenAL backend on OpenAL Soft's null driver (real time, into nothing) or with no device.
#include "AudioRouterOpenAL.h"

#include "audio_test_util.h"
#include "engine/core/test_allocator.h"
#include "fake_renderer.h"
#include "openal_output.h"
#include "support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using KVR::AudioRouterState;

// Records what the base asks of a backend; queues into nothing.
class ProbeRouter : public KVR::AudioRouter {
public:
    ProbeRouter()
        : AudioRouter(30, 20)
    {
    }
    void initAudioHW() override
    {
        ++opened;
        allocateBuffers(1024);
    }
    void onNewSamplesAvailable() override { enqueueBuffersForPlayback(); }
    void onFlush() override { }
    bool enqueueBuffer(SampleBuffer* buffer, size_t samples) override
    {
        buffer->setSize(samples);
        return m_queuedBuffers.Push(buffer);
    }
    int setPlayState(AudioRouterState state) override
    {
        ++stateRequests;
        m_state = state;
        return 0;
    }
    int getPlayState(AudioRouterState& state) override
    {
        state = m_state;
        return 0;
    }
    void setPlayed(int64_t samples) { m_playedSamples = samples; }

    int opened = 0;
    int stateRequests = 0;
};

TEST(AudioRouter, OpensOncePerRateAndRequestsPlayEachTime)
{
    kvrtest::MemorySystemScope engine;
    audiotest::FakeRenderer renderer;
    ProbeRouter router;
    router.onRendererReady(); // no renderer bound: nothing
    EXPECT_EQ(router.opened, 0);
    router.init(&renderer);
    router.onRendererReady();
    router.onRendererReady();
    EXPECT_EQ(router.opened, 1);
    EXPECT_EQ(router.stateRequests, 2);
    EXPECT_EQ(router.freeBufferCount(), 30u);
    renderer.rate = 44100;
    router.onRendererReady();
    EXPECT_EQ(router.opened, 2);

    router.setPlayed(96000);
    renderer.rate = 48000;
    router.onRendererReady();
    EXPECT_EQ(router.onGetPlayedTimeUs(), 1000000);
}

TEST(AudioRouter, PullsOnlyWhilePlayingAndUpToTheQueueLimit)
{
    kvrtest::MemorySystemScope engine;
    audiotest::FakeRenderer renderer;
    ProbeRouter router;
    router.init(&renderer);
    router.onRendererReady();
    renderer.supply(100000);

    router.pause();
    EXPECT_FALSE(router.enqueueBuffersForPlayback());
    EXPECT_EQ(router.queuedBufferCount(), 0u);
    router.play();
    EXPECT_TRUE(router.enqueueBuffersForPlayback());
    EXPECT_EQ(router.queuedBufferCount(), 20u);
    EXPECT_FALSE(router.enqueueBuffersForPlayback());
    EXPECT_EQ(router.queuedBufferCount(), 20u);
    EXPECT_EQ(renderer.available(), 100000u - 20 * 1024);

    router.dequeueBuffer(true);
    router.dequeueBuffer(false);
    EXPECT_EQ(router.playedSamples(), 1024);
    // The renderer runs dry mid-pull: the buffer it could not fill stays free.
    audiotest::FakeRenderer dry;
    dry.supply(1500);
    router.init(&dry);
    EXPECT_TRUE(router.enqueueBuffersForPlayback());
    EXPECT_EQ(router.queuedBufferCount(), 20u);
    EXPECT_EQ(router.freeBufferCount(), 10u);
    router.stop();
    router.shutdown();
    EXPECT_EQ(router.freeBufferCount() + router.queuedBufferCount(), 0u);
}

struct OpenALRig {
    kvrtest::MemorySystemScope engine;
    audiotest::FakeRenderer renderer;
    KVR::AudioRouterOpenAL backend;
    OpenALRig() { backend.init(&renderer); }
};

#define REQUIRE_OUTPUT(...)                                                                                  \
    if (!openaltest::useOutput(__VA_ARGS__))                                                                 \
    GTEST_SKIP() << "this process plays to another OpenAL output; run the test alone"

TEST(AudioRouterOpenAL, ReadyOpensTheDeviceAndPrimesUpToTwentyBuffers)
{
    REQUIRE_OUTPUT(openaltest::Output::Null);
    OpenALRig rig;
    EXPECT_EQ(rig.backend.onGetPlayedTimeUs(), 0);
    rig.backend.onRendererReady();
    EXPECT_TRUE(rig.backend.deviceOpen());
    EXPECT_EQ(rig.backend.freeNameCount(), 60u);
    EXPECT_EQ(rig.backend.freeBufferCount(), 60u);
    // OpenAL Soft tells its device's latency: the mixing queue of the null driver.
    EXPECT_EQ(rig.renderer.latency, rig.backend.deviceLatencyUs());
    EXPECT_GT(rig.renderer.latency, 0);
    EXPECT_LT(rig.renderer.latency, KVR::AudioRouterOpenAL::LatencyUs);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Starting);

    // Fewer than 20 buffers: the source waits.
    rig.renderer.supply(10 * 1024);
    rig.backend.onNewSamplesAvailable();
    EXPECT_EQ(rig.backend.queuedNameCount(), 10u);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Starting);
    AudioRouterState source;
    rig.backend.getPlayState(source);
    EXPECT_NE(source, AudioRouterState::Playing);

    rig.renderer.supply(30 * 1024);
    rig.backend.onNewSamplesAvailable();
    EXPECT_EQ(rig.backend.queuedNameCount(), 20u);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);
    rig.backend.getPlayState(source);
    EXPECT_EQ(source, AudioRouterState::Playing);

    // The null driver plays in real time: finished buffers come back, counted as played, and the
    // first one of the run tells the renderer.
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.onNewSamplesAvailable();
        return rig.backend.playedSamples() >= 4 * 1024;
    }));
    EXPECT_EQ(rig.renderer.started, 1);
    EXPECT_GT(rig.backend.onGetPlayedTimeUs(), 0);
}

TEST(AudioRouterOpenAL, PauseResumeStopAndFlush)
{
    REQUIRE_OUTPUT(openaltest::Output::Null);
    OpenALRig rig;
    rig.backend.onRendererReady();
    rig.renderer.supply(1000000);
    rig.backend.onNewSamplesAvailable();
    ASSERT_EQ(rig.backend.playState(), AudioRouterState::Playing);
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.onNewSamplesAvailable();
        return rig.renderer.started == 1;
    }));

    AudioRouterState source;
    rig.backend.pause();
    rig.backend.getPlayState(source);
    EXPECT_EQ(source, AudioRouterState::Paused);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Paused);
    rig.backend.onNewSamplesAvailable();
    EXPECT_EQ(rig.backend.queuedNameCount(), 20u);
    rig.backend.play();
    rig.backend.getPlayState(source);
    EXPECT_EQ(source, AudioRouterState::Playing);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);

    rig.backend.stop();
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Stopped);
    EXPECT_EQ(rig.backend.queuedNameCount(), 0u);
    EXPECT_EQ(rig.backend.freeBufferCount(), 60u);
    EXPECT_EQ(rig.backend.onGetPlayedTimeUs(), 0);

    // A flush drops the queue and waits for new samples; they prime a new run.
    rig.backend.play();
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);
    rig.backend.onFlush();
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Flushed);
    EXPECT_EQ(rig.backend.queuedNameCount(), 0u);
    EXPECT_EQ(rig.backend.onGetPlayedTimeUs(), 0);
    rig.backend.onNewSamplesAvailable();
    EXPECT_EQ(rig.backend.queuedNameCount(), 20u);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.onNewSamplesAvailable();
        return rig.renderer.started == 2;
    }));
    rig.backend.shutdown();
    EXPECT_FALSE(rig.backend.deviceOpen());
    EXPECT_EQ(rig.backend.freeNameCount(), 0u);
    // A ready renderer after a shutdown opens the device again.
    rig.backend.onRendererReady();
    EXPECT_TRUE(rig.backend.deviceOpen());
}

// The source runs dry just after the router last looked at it: the next buffer queued finds it
// stopped, and it plays again once the queue is full. Left stopped, it held the movie's clock for
// good while the renderer waited on a full queue.
TEST(AudioRouterOpenAL, ASourceFoundDryByTheNextBufferPlaysAgain)
{
    REQUIRE_OUTPUT(openaltest::Output::Null);
    OpenALRig rig;
    rig.backend.onRendererReady();
    rig.renderer.supply(20 * 1024);
    rig.backend.onNewSamplesAvailable();
    ASSERT_EQ(rig.backend.playState(), AudioRouterState::Playing);
    // The producer is late: finished buffers come back and none follow them.
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.onNewSamplesAvailable();
        return rig.backend.queuedNameCount() < 20;
    }));
    AudioRouterState source;
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.getPlayState(source);
        return source == AudioRouterState::Stopped;
    }));
    const int64_t dry = rig.backend.onGetPlayedTimeUs();
    EXPECT_GT(dry, 0);

    // Sound again, queued before anything looked at the source.
    rig.renderer.supply(60 * 1024);
    EXPECT_TRUE(rig.backend.enqueueBuffersForPlayback());
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Starting);
    ASSERT_TRUE(audiotest::waitFor([&] {
        rig.backend.onNewSamplesAvailable();
        return rig.backend.onGetPlayedTimeUs() > dry;
    })) << "the source stayed stopped";
    rig.backend.getPlayState(source);
    EXPECT_EQ(source, AudioRouterState::Playing);
    EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);
}

// The played time never falls, also in the moment the source runs dry: read then, the source still
// said it played while its position already read 0, and the time fell back by every buffer still
// queued on it (192 ms at the end of a movie's sound). Each run queues the buffers that start the
// source and nothing after them; readers on three threads read the time as fast as the router
// answers until it has stopped.
TEST(AudioRouterOpenAL, ThePlayedTimeNeverFallsAsTheSourceRunsDry)
{
    REQUIRE_OUTPUT(openaltest::Output::Null);
    OpenALRig rig;
    rig.backend.onRendererReady();
    constexpr int Runs = 5;
    struct Readers {
        std::atomic<bool> done { false };
        std::atomic<int> falls { 0 };
        std::atomic<long> reads { 0 };
        std::vector<std::thread> threads;
        void stop()
        {
            done = true;
            for (std::thread& thread : threads)
                thread.join();
            threads.clear();
        }
        ~Readers() { stop(); }
    } readers;
    for (int r = 0; r < 3; ++r) {
        readers.threads.emplace_back([&] {
            int64_t last = 0;
            while (!readers.done) {
                const int64_t now = rig.backend.onGetPlayedTimeUs();
                readers.falls += now < last;
                last = std::max(last, now);
                ++readers.reads;
            }
        });
    }
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        rig.renderer.supply(KVR::AudioRouterOpenAL::QueueLimit * 1024);
        rig.backend.onNewSamplesAvailable();
        EXPECT_EQ(rig.backend.playState(), AudioRouterState::Playing);
        AudioRouterState source = AudioRouterState::Playing;
        ASSERT_TRUE(audiotest::waitFor(
            [&] {
                rig.backend.getPlayState(source);
                return source == AudioRouterState::Stopped;
            },
            testtime::scale() * 10.0));
    }
    readers.stop();
    std::printf("[ router ] %ld reads of the played time over %d runs dry, %d fell\n", readers.reads.load(),
        Runs, readers.falls.load());
    EXPECT_EQ(readers.falls, 0);
    // Every run played to its end.
    EXPECT_EQ(rig.backend.onGetPlayedTimeUs(),
        int64_t(Runs * KVR::AudioRouterOpenAL::QueueLimit * 512) * 1000000 / 48000);
}

// Without a sound card nothing opens: no source, no buffers, nothing pulled, latency set anyway.
TEST(AudioRouterOpenAL, NoDeviceMeansNoSound)
{
    REQUIRE_OUTPUT(openaltest::Output::Missing);
    OpenALRig rig;
    rig.renderer.supply(50000);
    rig.backend.onRendererReady();
    rig.backend.onNewSamplesAvailable();
    EXPECT_FALSE(rig.backend.deviceOpen());
    EXPECT_EQ(rig.backend.freeNameCount(), 0u);
    EXPECT_EQ(rig.backend.freeBufferCount(), 0u);
    EXPECT_EQ(rig.renderer.available(), 50000u);
    EXPECT_EQ(rig.renderer.latency, 100000);
    EXPECT_EQ(rig.backend.onGetPlayedTimeUs(), 0);
    rig.backend.pause();
    rig.backend.stop();
}

} // namespace
