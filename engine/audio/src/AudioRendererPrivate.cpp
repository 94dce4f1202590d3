// Audio renderer: construction, output format, the audio thread's loop, states and the output
// side. The input paths are in AudioRendererInput.cpp.
#include "AudioRendererPrivate.h"

#include <kvr/LogDispatcher.h>
#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

#include <new>
#include <pthread.h>
#include <type_traits>

namespace KVR {

namespace {
const char* const kTag = "AudioRenderer";
} // namespace

AudioRenderer* createAudioRenderer(AudioRendererObserver* observer)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    void* raw = allocator ? allocator->Allocate(sizeof(AudioRendererPrivate), 8) : nullptr;
    return raw ? new (raw) AudioRendererPrivate(observer) : nullptr;
}

void destroyAudioRenderer(AudioRenderer* renderer)
{
    if (!renderer)
        return;
    renderer->~AudioRenderer();
    MemorySystem::DefaultHeapAllocator()->Free(renderer);
}

AudioRendererPrivate::AudioRendererPrivate(AudioRendererObserver* observer)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_observer(observer)
    , m_observers(m_allocator)
{
}

AudioRendererPrivate::~AudioRendererPrivate()
{
    resetInstance();
}

Error AudioRendererPrivate::init(int8_t channels, PlaybackMode mode, AudioOutputRange range)
{
    const int32_t m = static_cast<int32_t>(mode);
    const int32_t r = static_cast<int32_t>(range);
    if (channels < 2 || channels > 8 || m < 0 || m > 2 || r < 0 || r > 2
        || (mode != PlaybackMode::Loudspeakers && channels > 2))
        return NOT_AVAILABLE;
    m_outputChannels = channels;
    m_mode = mode;
    m_range = range;
    m_initialized = true;
    if (m_restartThread.exchange(false)) {
        m_running = true;
        startThread();
    }
    return OK;
}

Error AudioRendererPrivate::reset()
{
    m_initialized = false;
    // The thread calls the renderer's owner, which may take its output away next: it ends here
    // and starts again with the next init. Called on that thread (from an observer), it cannot
    // join itself: the loop ends once the call returns, and the next start joins it.
    if (m_threadStarted && m_thread) {
        m_running = false;
        m_work.Signal();
        if (!onAudioThread())
            m_thread->stopJoin();
        m_threadStarted = false;
        m_restartThread = true;
    }
    return OK;
}

template <typename Sample>
AudioReturnValue AudioRendererPrivate::pull(size_t count, Sample* out, size_t& written)
{
    uint64_t played = 0;
    AudioReturnValue result = AudioReturnValue::NoSamples;
    {
        MutexLock parts(m_partsLock, true);
        if (!m_initialized || !m_ready)
            return AudioReturnValue::NotReady;
        size_t got = 0;
        if (m_postProcessor) {
            if (m_postProcessor->getNextProcessed(out, count, got) && got > 0) {
                result = AudioReturnValue::Rendered;
                played = m_postProcessor->convert2InputSampleCount(got);
            }
        } else if (m_vexoDecoder && std::is_same<Sample, int16_t>::value) {
            // The spatial-audio decoder renders 16-bit samples only; they count as they are.
            if (m_vexoDecoder->getNextProcessed(reinterpret_cast<int16_t*>(out), count, got) && got > 0) {
                result = AudioReturnValue::Rendered;
                played = got;
            }
        } else {
            return AudioReturnValue::NotReady;
        }
        written = got;
    }
    reportConsumed(played);
    m_work.Signal();
    return result;
}

AudioReturnValue AudioRendererPrivate::renderSamples(size_t count, float* out, size_t& written, int)
{
    return pull(count, out, written);
}

AudioReturnValue AudioRendererPrivate::renderSamples(size_t count, int16_t* out, size_t& written, int)
{
    return pull(count, out, written);
}

void AudioRendererPrivate::playbackStarted()
{
    MutexLock lock(m_observerLock, true);
    AudioInputBufferObserver* observers[MaxObservers];
    const size_t n = snapshotObservers(observers);
    for (size_t i = 0; i < n; ++i)
        observers[i]->onPlaybackStarted(m_audioLatency);
}

bool AudioRendererPrivate::setGain(double gain)
{
    MutexLock parts(m_partsLock, true);
    if (gain == m_gain)
        return false;
    m_gain = gain;
    if (m_postProcessor)
        m_postProcessor->setGain(gain);
    else if (m_vexoDecoder)
        m_vexoDecoder->setGain(gain);
    return true;
}

double AudioRendererPrivate::getGain()
{
    return m_gain;
}

bool AudioRendererPrivate::setMute(bool mute)
{
    MutexLock parts(m_partsLock, true);
    if (mute == m_mute)
        return false;
    m_mute = mute;
    if (m_postProcessor)
        m_postProcessor->setMute(mute);
    return true;
}

bool AudioRendererPrivate::getMute()
{
    return m_mute;
}
uint32_t AudioRendererPrivate::getInputSampleRate()
{
    return static_cast<uint32_t>(m_sampleRate.load());
}
bool AudioRendererPrivate::isReady()
{
    return m_ready;
}
AudioInputBuffer* AudioRendererPrivate::getAudioInputBuffer()
{
    return this;
}

Error AudioRendererPrivate::setAudioLatency(int64_t microseconds)
{
    m_audioLatency = microseconds;
    return OK;
}

void AudioRendererPrivate::setHeadTransform(const Quaternion& orientation)
{
    MutexLock parts(m_partsLock, true);
    if (m_postProcessor)
        m_postProcessor->onHeadtransformUpdated(orientation);
    else if (m_vexoDecoder)
        m_vexoDecoder->onHeadtransformUpdated(orientation);
}

void AudioRendererPrivate::onMetadataAvailable()
{
    const int32_t kind = m_inputKind;
    // A spatial-audio stream is ready from its initialisation on; its metadata changes nothing.
    if (kind == SpatialInput)
        return;
    if (!m_initialized || !m_postProcessor || kind == NoInput) {
        notifyAudioError(NOT_INITIALIZED);
        return;
    }
    if (kind != SpatialInput) {
        const int streamRate = m_sampleBuffer->sampleRate();
        const Error result = m_postProcessor->init(m_sampleBuffer->getMetadata(), kind == PCMInput, m_mode,
            m_inputChannels, m_outputChannels, streamRate, m_range, kind == AACInput ? &m_aacLayout : nullptr);
        if (result != OK) {
            LogDispatcher::logError(kTag, "no post-processing for %d channels at %d Hz in mode %d (%d)",
                int(m_inputChannels), streamRate, int(m_mode.load()), int(result));
            notifyAudioError(result);
            return;
        }
        // The output plays the post-processor's rate; what it converts is counted in common units.
        const int outputRate = m_postProcessor->outputSampleRate();
        if (outputRate != streamRate)
            LogDispatcher::logInfo(kTag, "%d channels at %d Hz are converted to %d Hz", int(m_inputChannels),
                streamRate, outputRate);
        {
            MutexLock lock(m_consumedLock, true);
            m_unitsPerStream = m_postProcessor->unitsPerInputSample();
            m_unitsPerPlayed = m_postProcessor->unitsPerProcessedSample();
        }
        m_sampleRate = outputRate;
        m_postProcessor->setGain(m_gain);
        m_postProcessor->setMute(m_mute);
        startThread();
    }
    m_ready = true;
    if (m_observer)
        m_observer->onRendererReady();
}

void AudioRendererPrivate::startThread()
{
    if (!m_thread || m_threadStarted)
        return;
    {
        std::lock_guard<std::mutex> lock(m_loopLock);
        // Let go of by a reset on its own thread and not yet ended: it goes on, as the only loop.
        if (m_loopAlive) {
            m_threadStarted = true;
            return;
        }
        m_loopAlive = true;
    }
    // Joins a loop that ended after such a reset.
    m_thread->stopJoin();
    const int error = m_thread->start();
    if (error != 0) {
        LogDispatcher::logError(kTag, "audio thread not started (%d)", error);
        std::lock_guard<std::mutex> lock(m_loopLock);
        m_loopAlive = false;
        return;
    }
    m_threadStarted = true;
}

bool AudioRendererPrivate::onAudioThread() const
{
    return m_loopThreadKnown && pthread_equal(m_loopThread.load(), pthread_self());
}

bool AudioRendererPrivate::loopGoesOn()
{
    if (m_running)
        return true;
    std::lock_guard<std::mutex> lock(m_loopLock);
    if (m_running)
        return true;
    m_loopAlive = false;
    m_loopThreadKnown = false;
    return false;
}

bool AudioRendererPrivate::setState(AudioState state)
{
    bool leavesPlaying = false;
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        const AudioState stored = storedState();
        if (state == stored)
            return false;
        if (state == AudioState::EndOfInput && stored == AudioState::Playing) {
            m_endOfInput = m_inputNumber.load();
            return true;
        }
        if (stored == AudioState::Playing) {
            m_stateAcknowledged.Reset();
            m_state = int32_t(AudioState::Changing);
            leavesPlaying = true;
        }
    }
    if (leavesPlaying) {
        m_work.Signal();
        // The thread acknowledges at its next wait, once it has left its playing pass.
        if (m_threadStarted && !m_stateAcknowledged.Wait(HandOverTimeoutMs))
            LogDispatcher::logWarning(kTag, "state change not acknowledged within %u ms", HandOverTimeoutMs);
    }
    if (state == AudioState::Paused && m_observer)
        m_observer->onRendererPaused();
    m_state = int32_t(state);
    m_work.Signal();
    return true;
}

AudioState AudioRendererPrivate::getState()
{
    const AudioState stored = storedState();
    return stored == AudioState::Playing && m_endOfInput != 0 ? AudioState::EndOfInput : stored;
}

void AudioRendererPrivate::setObserver(AudioInputBufferObserver* observer)
{
    MutexLock lock(m_observerLock, true);
    if (m_observers.getSize() >= MaxObservers) {
        LogDispatcher::logWarning(kTag, "more than %zu input observers; one refused", MaxObservers);
        return;
    }
    m_observers.add(observer);
}

void AudioRendererPrivate::removeObserver(AudioInputBufferObserver* observer)
{
    MutexLock lock(m_observerLock, true);
    for (size_t i = 0; i < m_observers.getSize(); ++i) {
        if (m_observers[i] == observer) {
            m_observers.removeAt(i);
            return;
        }
    }
}

bool AudioRendererPrivate::isInitialized()
{
    return m_ready && m_initialized && !m_drained;
}

bool AudioRendererPrivate::hasPlayer()
{
    MutexLock parts(m_partsLock, true);
    // An output with no device never plays what it is given.
    return m_initialized && m_sampleBuffer && m_sampleBuffer->hasPlayer()
        && (!m_observer || m_observer->onHasOutput());
}

int64_t AudioRendererPrivate::getElapsedTimeUs()
{
    return m_observer ? m_observer->onGetPlayedTimeUs() : 0;
}

uint64_t AudioRendererPrivate::consumedAccumulator()
{
    MutexLock lock(m_consumedLock, true);
    return m_consumed / m_unitsPerStream;
}

// The audio thread. Not playing: waits in 500 ms steps (20 ms the first time) for work. Playing:
// decodes back to back while packets are pending, otherwise waits up to 5 ms between passes.
void AudioRendererPrivate::threadLoop()
{
    // Named as the system's tools and tests see it.
    pthread_setname_np(pthread_self(), "AudioRenderer");
    m_loopThread = pthread_self();
    m_loopThreadKnown = true;
    uint32_t waitMs = 20;
    bool workPending = false;
    for (;;) {
        do {
            if (!loopGoesOn())
                return;
            if (storedState() == AudioState::Changing)
                m_stateAcknowledged.Signal();
            if (!(workPending && storedState() == AudioState::Playing))
                m_work.Wait(waitMs);
            if (!loopGoesOn())
                return;
            if (m_flushRequested) {
                doFlush();
                m_flushDone.Signal();
            }
            waitMs = 500;
        } while (storedState() != AudioState::Playing);
        const bool idle = playingPass();
        workPending = pendingSum() > 0 && !idle;
        waitMs = 5;
    }
}

// One pass while playing; true when it did nothing.
bool AudioRendererPrivate::playingPass()
{
    if (!m_ready || !m_initialized)
        return true;
    if (m_inputKind == SpatialInput && m_vexoDecoder) {
        // At most three rendered frames wait for the output.
        if (m_vexoDecoder->processedCount() > 2) {
            notifyNewSamples();
            return true;
        }
        return !processNextVexoFrame();
    }
    if (!m_postProcessor || !m_sampleBuffer)
        return true;
    bool idle = true;
    if (m_sampleBuffer->hasData() && m_postProcessor->processedCount() <= 3) {
        processNextPCMFrame();
        idle = false;
    } else if (m_aacDecoder && m_aacDecoder->hasInput()) {
        if (m_sampleBuffer->hasSpace(m_frameSize)) {
            decodeAAC();
            idle = false;
        }
    } else if (!m_sampleBuffer->hasData()) {
        endOfInputOrStarved();
    }
    if (storedState() != AudioState::Paused && m_postProcessor->processedCount() >= 4)
        notifyNewSamples();
    return idle;
}

size_t AudioRendererPrivate::processedWaiting()
{
    if (m_postProcessor)
        return m_postProcessor->processedCount();
    return m_vexoDecoder ? m_vexoDecoder->processedCount() : 0;
}

// A pass found nothing left to decode or process. Blocks still waiting are offered to the output,
// which would otherwise run dry before them. At the end of input the renderer pauses once the
// output has pulled every block; otherwise the input observers hear that it starves.
void AudioRendererPrivate::endOfInputOrStarved()
{
    // The end first, the input after it: the producer hands in its last packets before it marks
    // the end, so with the end seen, input found empty stays empty; without it, what comes later
    // is taken by a later pass. Input that came since the pass looked is left to the next pass,
    // which takes it (a sample buffer with data always gives a read some).
    const uint64_t end = m_endOfInput;
    if (inputWaiting())
        return;
    if (m_noInputProbe)
        m_noInputProbe(m_noInputContext);
    // Past the last unit, what the rate conversion still holds makes the last block.
    if (end != 0 && m_postProcessor)
        m_postProcessor->finishInput();
    const bool waiting = processedWaiting() > 0;
    if (waiting)
        notifyNewSamples();
    if (end == 0) {
        notifyOutOfSamples();
        return;
    }
    if (!waiting && pauseAtTheEnd(end))
        notifyPaused();
}

// Pauses after the last sample of the input whose end was read; false where a flush has dropped
// that input since (the sound after it is another's) or the producer is changing the state (its
// change decides, and the thread acknowledges it at its next wait).
bool AudioRendererPrivate::pauseAtTheEnd(uint64_t end)
{
    std::lock_guard<std::mutex> lock(m_endLock);
    if (m_endOfInput != end || storedState() != AudioState::Playing)
        return false;
    m_endOfInput = 0;
    m_drained = true;
    m_state = int32_t(AudioState::Paused);
    return true;
}

// Packets or samples handed in that no pass has taken yet.
bool AudioRendererPrivate::inputWaiting()
{
    if (m_vexoDecoder)
        return m_vexoDecoder->hasInput();
    return (m_aacDecoder && m_aacDecoder->hasInput()) || (m_sampleBuffer && m_sampleBuffer->hasData());
}

void AudioRendererPrivate::addPending(Pending counter, int32_t delta)
{
    MutexLock lock(m_counterLock, true);
    m_pending[counter] += delta;
}

void AudioRendererPrivate::clearPending()
{
    MutexLock lock(m_counterLock, true);
    for (int32_t& pending : m_pending)
        pending = 0;
}

int32_t AudioRendererPrivate::pendingSum()
{
    MutexLock lock(m_counterLock, true);
    return m_pending[PendingAAC] + m_pending[PendingPCM] + m_pending[PendingSpatial];
}

// Counts played (or dropped) samples and reports every whole input frame: played as the output
// side plays them (the post-processor's input count, or the spatial decoder's output), stream as
// written (dropped from the sample buffer), units already in the common units. The decoding thread
// sets the frame size just after the first frame's samples can be pulled: what is pulled before is
// kept and reported with the next call after it (called with 0 too for that).
void AudioRendererPrivate::reportConsumed(uint64_t played, uint64_t stream, uint64_t units)
{
    int frames = 0;
    {
        MutexLock observers(m_observerLock, true);
        if (m_observers.isEmpty())
            return;
        MutexLock lock(m_consumedLock, true);
        m_consumed += played * m_unitsPerPlayed + stream * m_unitsPerStream + units;
        const uint64_t frame = m_frameSize * m_unitsPerStream;
        if (frame == 0)
            return;
        while (m_consumed >= frame) {
            m_consumed -= frame;
            ++frames;
        }
    }
    notifySamplesConsumed(frames);
}

size_t AudioRendererPrivate::snapshotObservers(AudioInputBufferObserver** observers)
{
    MutexLock lock(m_observerLock, true);
    size_t n = 0;
    for (AudioInputBufferObserver* observer : m_observers) {
        if (n < MaxObservers)
            observers[n++] = observer;
    }
    return n;
}

void AudioRendererPrivate::notifySamplesConsumed(int times)
{
    if (times <= 0)
        return;
    MutexLock lock(m_observerLock, true);
    AudioInputBufferObserver* observers[MaxObservers];
    const size_t n = snapshotObservers(observers);
    const uint8_t stream = m_lastStreamId;
    for (int t = 0; t < times; ++t) {
        for (size_t i = 0; i < n; ++i)
            observers[i]->onSamplesConsumed(stream);
    }
}

void AudioRendererPrivate::notifyOutOfSamples()
{
    MutexLock lock(m_observerLock, true);
    AudioInputBufferObserver* observers[MaxObservers];
    const size_t n = snapshotObservers(observers);
    const uint8_t stream = m_lastStreamId;
    for (size_t i = 0; i < n; ++i)
        observers[i]->onOutOfSamples(stream);
}

void AudioRendererPrivate::notifyAudioError(Error error)
{
    MutexLock lock(m_observerLock, true);
    AudioInputBufferObserver* observers[MaxObservers];
    const size_t n = snapshotObservers(observers);
    for (size_t i = 0; i < n; ++i)
        observers[i]->onAudioErrorOccurred(error);
}

void AudioRendererPrivate::notifyNewSamples()
{
    if (m_observer)
        m_observer->onNewSamplesAvailable();
}

void AudioRendererPrivate::notifyPaused()
{
    if (m_observer)
        m_observer->onRendererPaused();
}

} // namespace KVR
