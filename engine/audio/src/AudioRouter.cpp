// Output backend base: sample buffer pool, pulls and the played-sample count.
#include "AudioRouter.h"

#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

namespace KVR {

// Only records the sizes; no sample buffer exists until allocateBuffers runs, and the allocator is
// the default heap's.
AudioRouter::AudioRouter(size_t bufferCount, size_t queueLimit)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_bufferCount(bufferCount)
    , m_queueLimit(queueLimit)
{
}

AudioRouter::~AudioRouter()
{
    // During destruction the derived part is already gone, so this frees only the base pool; a
    // backend releases its own device objects in its own destructor.
    AudioRouter::deleteBuffers();
}

void AudioRouter::init(AudioRenderer* renderer)
{
    MutexLock lock(m_routerLock, true);
    m_renderer = renderer;
}

void AudioRouter::onRendererReady()
{
    if (!m_renderer)
        return;
    // Read outside the router lock; the device is reopened only when the rate differs from the one
    // last opened, and initAudioHW runs after the lock is released.
    const int32_t rate = int32_t(m_renderer->getInputSampleRate());
    bool reopen = false;
    {
        MutexLock lock(m_routerLock, true);
        if (rate != m_sampleRate) {
            m_sampleRate = rate;
            reopen = true;
        }
    }
    if (reopen)
        initAudioHW();
    setPlayState(AudioRouterState::Playing);
}

// Whole frames of two channels, in integers so that long runs keep every microsecond.
int64_t AudioRouter::onGetPlayedTimeUs()
{
    MutexLock lock(m_routerLock, true);
    if (m_sampleRate <= 0)
        return 0;
    // Halving first counts whole two-channel frames: 96001 samples at 48000 Hz give 48000 frames,
    // 1000000 µs.
    return m_playedSamples / 2 * 1000000 / m_sampleRate;
}

void AudioRouter::shutdown()
{
    deleteBuffers();
}
void AudioRouter::play()
{
    setPlayState(AudioRouterState::Playing);
}
void AudioRouter::pause()
{
    setPlayState(AudioRouterState::Paused);
}
void AudioRouter::stop()
{
    setPlayState(AudioRouterState::Stopped);
}

void AudioRouter::allocateBuffers(size_t samplesPerBuffer)
{
    MutexLock lock(m_routerLock, true);
    // Stops at the first buffer that cannot be made or kept, so the pool may hold fewer than
    // m_bufferCount buffers.
    for (size_t i = 0; i < m_bufferCount; ++i) {
        SampleBuffer* buffer = SampleBuffer::Create(m_allocator, samplesPerBuffer);
        if (!buffer)
            return;
        // The ring holds at most RingSize entries; a buffer it refuses is destroyed.
        if (!m_freeBuffers.Push(buffer)) {
            SampleBuffer::Destroy(buffer);
            return;
        }
    }
}

void AudioRouter::deleteBuffers()
{
    MutexLock lock(m_routerLock, true);
    while (m_queuedBuffers.Count())
        SampleBuffer::Destroy(m_queuedBuffers.Pop());
    while (m_freeBuffers.Count())
        SampleBuffer::Destroy(m_freeBuffers.Pop());
}

bool AudioRouter::enqueueBuffersForPlayback()
{
    if (m_freeBuffers.Count() == 0 || !m_renderer)
        return false;
    bool queued = false;
    while (m_freeBuffers.Count()) {
        // Checked before taking samples from the renderer, so samples are not pulled into a buffer
        // that could not be queued.
        if (m_queuedBuffers.Count() >= m_queueLimit || !canQueue()
            || (m_state != AudioRouterState::Playing && m_state != AudioRouterState::Starting))
            break;
        SampleBuffer* buffer = m_freeBuffers.Pop();
        size_t samples = 0;
        m_renderer->renderSamples(size_t(buffer->capacity()), buffer->data(), samples, 0);
        // No samples from the renderer: the buffer goes back unused and the pull ends.
        if (samples == 0) {
            m_freeBuffers.Push(buffer);
            break;
        }
        if (enqueueBuffer(buffer, samples))
            queued = true;
        else
            m_freeBuffers.Push(buffer);
    }
    return queued;
}

void AudioRouter::dequeueBuffer(bool countAsPlayed)
{
    if (m_queuedBuffers.Count() == 0)
        return;
    SampleBuffer* buffer = m_queuedBuffers.Pop();
    // A buffer dropped uncounted leaves the played count, and so the clock, where it was.
    if (countAsPlayed)
        m_playedSamples += int64_t(buffer->size());
    if (!m_freeBuffers.Push(buffer))
        SampleBuffer::Destroy(buffer);
}

AudioRouterState AudioRouter::playState()
{
    MutexLock lock(m_routerLock, true);
    return m_state;
}

size_t AudioRouter::freeBufferCount()
{
    MutexLock lock(m_routerLock, true);
    return m_freeBuffers.Count();
}

size_t AudioRouter::queuedBufferCount()
{
    MutexLock lock(m_routerLock, true);
    return m_queuedBuffers.Count();
}

int64_t AudioRouter::playedSamples()
{
    MutexLock lock(m_routerLock, true);
    return m_playedSamples;
}

} // namespace KVR
