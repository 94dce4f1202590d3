// OpenAL output backend.
#include "AudioRouterOpenAL.h"

#include <kvr/LogDispatcher.h>
#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

#include <AL/alext.h>

#include <atomic>
#include <new>

namespace KVR {

namespace {

const char* const kTag = "AudioRouterOpenAL";

AudioBackend* makeOpenAL()
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    void* raw = allocator ? allocator->Allocate(sizeof(AudioRouterOpenAL), 8) : nullptr;
    return raw ? new (raw) AudioRouterOpenAL() : nullptr;
}

std::atomic<AudioBackendMaker> s_maker { &makeOpenAL };

} // namespace

AudioBackend* createAudioBackend()
{
    const AudioBackendMaker maker = s_maker.load();
    return maker && MemorySystem::DefaultHeapAllocator() ? maker() : nullptr;
}

AudioBackendMaker setAudioBackendMaker(AudioBackendMaker maker)
{
    return s_maker.exchange(maker);
}

void destroyAudioBackend(AudioBackend* backend)
{
    if (!backend)
        return;
    backend->~AudioBackend();
    MemorySystem::DefaultHeapAllocator()->Free(backend);
}

AudioRouterOpenAL::AudioRouterOpenAL()
    : AudioRouter(BufferCount, QueueLimit)
{
}

AudioRouterOpenAL::~AudioRouterOpenAL()
{
    releaseDevice();
}

void AudioRouterOpenAL::initAudioHW()
{
    {
        MutexLock lock(m_routerLock, true);
        if (m_device)
            releaseDevice();
        m_device = alcOpenDevice(nullptr);
        if (m_device) {
            m_context = alcCreateContext(m_device, nullptr);
            if (m_context)
                alcMakeContextCurrent(m_context);
        } else {
            LogDispatcher::logError(kTag, "no audio device; the movie plays without sound");
        }
        m_noDevice = !m_context;
        createOpenALPlayer(0, 0, SamplesPerBuffer);
    }
    if (m_renderer)
        m_renderer->setAudioLatency(deviceLatencyUs());
}

// What the device adds between mixing and sounding, where OpenAL tells it (OpenAL Soft's source
// latency extension); LatencyUs otherwise. The picture is held back by it.
int64_t AudioRouterOpenAL::deviceLatencyUs()
{
    MutexLock lock(m_routerLock, true);
    if (m_source == 0 || !alIsExtensionPresent("AL_SOFT_source_latency"))
        return LatencyUs;
    auto getDoubles = reinterpret_cast<LPALGETSOURCEDVSOFT>(alGetProcAddress("alGetSourcedvSOFT"));
    if (!getDoubles)
        return LatencyUs;
    ALdouble offsetAndLatency[2] = { 0.0, 0.0 };
    alGetError();
    getDoubles(m_source, AL_SEC_OFFSET_LATENCY_SOFT, offsetAndLatency);
    const double seconds = offsetAndLatency[1];
    if (alGetError() != AL_NO_ERROR || !(seconds >= 0.0 && seconds < 1.0))
        return LatencyUs;
    return int64_t(seconds * 1000000.0);
}

void AudioRouterOpenAL::createOpenALPlayer(int, int, size_t samplesPerBuffer)
{
    if (!m_context)
        return;
    alGenSources(1, &m_source);
    if (m_source == 0)
        return;
    alSourcef(m_source, AL_PITCH, 1.0f);
    alSourcef(m_source, AL_GAIN, 1.0f);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    for (size_t i = 0; i < BufferCount; ++i) {
        ALuint name = 0;
        alGenBuffers(1, &name);
        if (name != 0)
            m_freeNames.Push(name);
    }
    allocateBuffers(samplesPerBuffer);
}

void AudioRouterOpenAL::shutdown()
{
    MutexLock lock(m_routerLock, true);
    releaseDevice();
    m_sampleRate = 0;
}

void AudioRouterOpenAL::releaseDevice()
{
    MutexLock lock(m_routerLock, true);
    deleteBuffers();
    // A device opened later starts a new run.
    m_state = AudioRouterState::Initial;
    m_firstBuffer = true;
    if (m_context) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
        m_context = nullptr;
    }
    if (m_device) {
        alcCloseDevice(m_device);
        m_device = nullptr;
    }
}

void AudioRouterOpenAL::deleteBuffers()
{
    MutexLock lock(m_routerLock, true);
    if (m_source != 0) {
        alDeleteSources(1, &m_source);
        m_source = 0;
    }
    while (m_freeNames.Count()) {
        const ALuint name = m_freeNames.Pop();
        alDeleteBuffers(1, &name);
    }
    while (m_queuedNames.Count()) {
        const ALuint name = m_queuedNames.Pop();
        alDeleteBuffers(1, &name);
    }
    m_queuedSamples = 0;
    m_sourceRunning = false;
    AudioRouter::deleteBuffers();
}

ALint AudioRouterOpenAL::sourceState()
{
    ALint state = AL_INITIAL;
    if (m_source != 0)
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state;
}

int AudioRouterOpenAL::setPlayState(AudioRouterState state)
{
    MutexLock lock(m_routerLock, true);
    if (state == m_state)
        return 0;
    m_state = state;
    switch (state) {
    case AudioRouterState::Playing:
    case AudioRouterState::Starting:
        m_state = AudioRouterState::Starting;
        playSource();
        break;
    case AudioRouterState::Flushed:
    case AudioRouterState::Paused:
        if (m_source != 0)
            alSourcePause(m_source);
        break;
    case AudioRouterState::Stopped:
        flushBuffers();
        break;
    case AudioRouterState::Initial:
        break;
    }
    if (m_state == AudioRouterState::Starting)
        onNewSamplesAvailable();
    return 0;
}

int AudioRouterOpenAL::getPlayState(AudioRouterState& state)
{
    MutexLock lock(m_routerLock, true);
    switch (sourceState()) {
    case AL_INITIAL:
        state = AudioRouterState::Initial;
        break;
    case AL_PLAYING:
        state = AudioRouterState::Playing;
        break;
    case AL_PAUSED:
        state = AudioRouterState::Paused;
        break;
    default:
        state = AudioRouterState::Stopped;
        break;
    }
    return 0;
}

void AudioRouterOpenAL::onNewSamplesAvailable()
{
    MutexLock lock(m_routerLock, true);
    if (m_state == AudioRouterState::Flushed)
        setPlayState(AudioRouterState::Starting);
    dequeueOpenALBuffers();
    enqueueBuffersForPlayback();
    if (m_state == AudioRouterState::Starting && m_queuedNames.Count() >= QueueLimit) {
        if (sourceState() != AL_PLAYING)
            playSource();
        m_state = AudioRouterState::Playing;
    }
}

void AudioRouterOpenAL::onFlush()
{
    MutexLock lock(m_routerLock, true);
    flushBuffers();
    setPlayState(AudioRouterState::Flushed);
}

void AudioRouterOpenAL::onRendererPaused()
{
    MutexLock lock(m_routerLock, true);
    // A pause from the producer leaves the input initialised; a drained renderer sends nothing
    // more, so the last buffers would never reach the start threshold.
    AudioInputBuffer* input = m_renderer ? m_renderer->getAudioInputBuffer() : nullptr;
    if (m_state != AudioRouterState::Starting || m_queuedNames.Count() == 0 || !input || input->isInitialized())
        return;
    if (sourceState() != AL_PLAYING)
        playSource();
    m_state = AudioRouterState::Playing;
}

bool AudioRouterOpenAL::enqueueBuffer(SampleBuffer* buffer, size_t samples)
{
    MutexLock lock(m_routerLock, true);
    if (m_freeNames.Count() == 0 || m_source == 0)
        return false;
    // Buffers queued behind a source that ran dry would be replayed from the queue's start.
    reclaimStoppedSource();
    const ALuint name = m_freeNames.Pop();
    m_queuedNames.Push(name);
    alBufferData(name, AL_FORMAT_STEREO16, buffer->data(), ALsizei(samples * sizeof(int16_t)), m_sampleRate);
    buffer->setSize(samples);
    m_queuedBuffers.Push(buffer);
    m_queuedSamples += int64_t(samples);
    alSourceQueueBuffers(m_source, 1, &name);
    return true;
}

// Played frames plus the source's position in frames from the head of its queue. A source that
// ran dry has played every buffer still queued on it. The position is read before the state: a
// source that stops between the two reads 0, and only the state read after it tells so (the
// source does not play again while the lock is held).
int64_t AudioRouterOpenAL::onGetPlayedTimeUs()
{
    MutexLock lock(m_routerLock, true);
    if (m_sampleRate <= 0)
        return 0;
    int64_t frames = m_playedSamples / 2;
    if (m_source != 0) {
        ALint offset = 0;
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
        if (sourceState() == AL_STOPPED) {
            if (m_sourceRunning)
                frames += m_queuedSamples / 2;
        } else {
            frames += offset > 0 ? offset : 0;
        }
    }
    return frames * 1000000 / m_sampleRate;
}

// Takes finished buffers back; the first one of a run tells the renderer that sound has begun.
void AudioRouterOpenAL::dequeueOpenALBuffers()
{
    if (m_source == 0)
        return;
    const ALint state = sourceState();
    if (state == AL_PLAYING) {
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        if (m_firstBuffer && processed > 0) {
            m_firstBuffer = false;
            if (m_renderer)
                m_renderer->playbackStarted();
        }
        takeBack(processed);
    } else if (state == AL_STOPPED) {
        reclaimStoppedSource();
    }
}

// Unqueues count finished buffers and returns each with its sample buffer, counted as played.
void AudioRouterOpenAL::takeBack(ALint count)
{
    if (count <= 0)
        return;
    ALuint names[BufferCount] = {};
    const ALint n = count < ALint(BufferCount) ? count : ALint(BufferCount);
    alSourceUnqueueBuffers(m_source, n, names);
    for (ALint i = 0; i < n; ++i) {
        if (m_queuedNames.Count() == 0 || names[i] != m_queuedNames.Peek())
            continue;
        m_freeNames.Push(m_queuedNames.Pop());
        const SampleBuffer* oldest = m_queuedBuffers.Peek();
        m_queuedSamples -= oldest ? int64_t(oldest->size()) : 0;
        dequeueBuffer(true);
    }
}

// A source that ran dry has finished every buffer queued on it.
void AudioRouterOpenAL::reclaimStoppedSource()
{
    if (!m_sourceRunning || sourceState() != AL_STOPPED)
        return;
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    takeBack(processed);
    m_sourceRunning = false;
    // Whoever finds it dry (also a buffer queued just after it ran out), it starts again once the
    // queue is full: nothing else plays a stopped source, and the clock would hold for ever.
    if (m_state == AudioRouterState::Playing)
        m_state = AudioRouterState::Starting;
}

void AudioRouterOpenAL::playSource()
{
    if (m_source == 0)
        return;
    reclaimStoppedSource();
    alSourcePlay(m_source);
    if (m_queuedNames.Count() > 0)
        m_sourceRunning = true;
}

void AudioRouterOpenAL::flushBuffers()
{
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
    }
    while (m_queuedNames.Count()) {
        m_freeNames.Push(m_queuedNames.Pop());
        dequeueBuffer(true);
    }
    m_playedSamples = 0;
    m_queuedSamples = 0;
    m_sourceRunning = false;
    m_firstBuffer = true;
}

bool AudioRouterOpenAL::deviceOpen()
{
    MutexLock lock(m_routerLock, true);
    return m_device != nullptr;
}

size_t AudioRouterOpenAL::freeNameCount()
{
    MutexLock lock(m_routerLock, true);
    return m_freeNames.Count();
}

size_t AudioRouterOpenAL::queuedNameCount()
{
    MutexLock lock(m_routerLock, true);
    return m_queuedNames.Count();
}

} // namespace KVR
