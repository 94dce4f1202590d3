// The OpenAL output backend: one source on the default device fed with a rolling queue of stereo
// 16-bit buffers of 512 frames. No thread of its own: it works when the renderer announces new
// samples and when the facade plays, pauses or stops. The source starts once 20 buffers are
// queued and again the same way after an underrun; the played time counts finished buffers plus
// the source's position.
#pragma once

#include "AudioRouter.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KVR {

class AudioRouterOpenAL : public AudioRouter {
public:
    static constexpr size_t BufferCount = 60;
    static constexpr size_t QueueLimit = 20;
    static constexpr size_t SamplesPerBuffer = 1024;
    // The output latency given to the renderer when the device does not tell its own.
    static constexpr int64_t LatencyUs = 100000;

    AudioRouterOpenAL();
    ~AudioRouterOpenAL() override;

    void onNewSamplesAvailable() override;
    void onFlush() override;
    // At the end of input, a queue shorter than the start threshold is played out.
    void onRendererPaused() override;
    int64_t onGetPlayedTimeUs() override;
    bool onHasOutput() override { return !m_noDevice; }
    // Releases the device; the next ready renderer opens it again.
    void shutdown() override;
    void initAudioHW() override;
    void deleteBuffers() override;
    bool enqueueBuffer(SampleBuffer* buffer, size_t samples) override;
    int setPlayState(AudioRouterState state) override;
    int getPlayState(AudioRouterState& state) override;

    bool deviceOpen();
    // Microseconds between mixing and sounding: the device's own figure, else LatencyUs.
    int64_t deviceLatencyUs();
    size_t freeNameCount();
    size_t queuedNameCount();

protected:
    bool canQueue() override { return m_freeNames.Count() > 0; }

private:
    void createOpenALPlayer(int unused1, int unused2, size_t samplesPerBuffer);
    void releaseDevice();
    void dequeueOpenALBuffers();
    void takeBack(ALint count);
    void reclaimStoppedSource();
    void flushBuffers();
    void playSource();
    ALint sourceState();

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    // Set when the last attempt to open the device failed.
    std::atomic<bool> m_noDevice { false };
    ALuint m_source = 0;
    FixedRing<ALuint, BufferCount> m_freeNames;
    FixedRing<ALuint, BufferCount> m_queuedNames;
    bool m_firstBuffer = true;
    // Samples of the buffers queued on the source, and whether the source was started on them:
    // a source that ran dry reports offset 0 with its finished buffers still queued.
    int64_t m_queuedSamples = 0;
    bool m_sourceRunning = false;
};

} // namespace KVR
