// Shared base of the output backends: a pool of 16-bit sample buffers circulating between a
// free ring and a playback queue, pulls from the renderer into free buffers, the count of played
// samples behind the clock, and play, pause and stop as a play state the concrete backend carries
// out. The concrete backend holds the router lock around everything that touches the queue or
// the device.
#pragma once

#include <kvr/AudioBackend.h>
#include <kvr/AudioRenderer.h>
#include <kvr/DataBuffer.h>
#include <kvr/FixedRing.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

enum class AudioRouterState : int32_t {
    Initial = 0, // constructed, never played
    Playing = 1,
    Starting = 2, // play requested: buffers are queued and the device starts once enough are
    Flushed = 3, // the renderer flushed; the next new samples restart at Starting
    Paused = 4,
    Stopped = 5, // the queue was dropped
};

class AudioRouter : public AudioBackend {
public:
    using SampleBuffer = DataBuffer<int16_t>;
    static constexpr size_t RingSize = 100;

    // bufferCount: sample buffers allocateBuffers makes; queueLimit: most buffers queued at once.
    AudioRouter(size_t bufferCount, size_t queueLimit);
    ~AudioRouter() override;
    AudioRouter(const AudioRouter&) = delete;
    AudioRouter& operator=(const AudioRouter&) = delete;

    void init(AudioRenderer* renderer) override;
    // Opens the device when the renderer's rate is new, then requests play.
    void onRendererReady() override;
    void onErrorOccurred(Error) override { }
    void onRendererPaused() override { }
    // Microseconds of the finished buffers (two channels).
    int64_t onGetPlayedTimeUs() override;
    void shutdown() override;
    void play() override;
    void pause() override;
    void stop() override;

    virtual void setVolumeLevel() { }
    virtual void initAudioHW() = 0;
    virtual void allocateBuffers(size_t samplesPerBuffer);
    virtual void deleteBuffers();
    // Fills free buffers from the renderer and queues them, up to the queue limit, while playing or
    // starting; true when any was queued. Router lock held.
    virtual bool enqueueBuffersForPlayback();
    virtual bool enqueueBuffer(SampleBuffer* buffer, size_t samples) = 0;
    // Returns the oldest queued buffer to the free ring, adding its samples to the played count
    // when countAsPlayed. Router lock held.
    virtual void dequeueBuffer(bool countAsPlayed);
    virtual int setPlayState(AudioRouterState state) = 0;
    virtual int getPlayState(AudioRouterState& state) = 0;

    AudioRouterState playState();
    size_t freeBufferCount();
    size_t queuedBufferCount();
    int64_t playedSamples();

protected:
    // Whether another buffer may be queued now; the pull stops before taking samples it could not
    // queue.
    virtual bool canQueue() { return true; }

    MemoryAllocator* m_allocator;
    AudioRenderer* m_renderer = nullptr;
    Mutex m_routerLock;
    size_t m_bufferCount;
    size_t m_queueLimit;
    FixedRing<SampleBuffer*, RingSize> m_freeBuffers;
    FixedRing<SampleBuffer*, RingSize> m_queuedBuffers;
    AudioRouterState m_state = AudioRouterState::Initial;
    int32_t m_sampleRate = 0;
    int64_t m_playedSamples = 0;
};

} // namespace KVR
