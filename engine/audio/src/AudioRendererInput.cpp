// Audio renderer input paths: initialisation per stream kind, packet writes, flushes, and the
// frame steps that the audio thread takes.
#include "AudioRendererPrivate.h"

#include <kvr/LogDispatcher.h>
#include <kvr/MutexLock.h>
#include <kvr/VMFMediaPacket.h>

#include <climits>
#include <new>

namespace KVR {

namespace {

const char* const kTag = "AudioRenderer";

template <typename T> T* createPart(MemoryAllocator* allocator)
{
    void* raw = allocator->Allocate(sizeof(T), alignof(T));
    return raw ? new (raw) T() : nullptr;
}

template <typename T> void destroyPart(MemoryAllocator* allocator, T*& part)
{
    if (!part)
        return;
    part->~T();
    allocator->Free(part);
    part = nullptr;
}

} // namespace

bool AudioRendererPrivate::partsExist()
{
    return m_postProcessor || m_aacDecoder || m_vexoDecoder || m_sampleBuffer || m_thread;
}

// Steps shared by the initialisations: drop the earlier stream, then a sample buffer with this
// renderer as its player, the audio thread (created, not started) and, for PCM and AAC, the
// post-processor.
Error AudioRendererPrivate::createParts(uint8_t streamId, bool postProcessing)
{
    if (streamId >= 2)
        return NOT_AVAILABLE;
    if (m_ready && m_observer)
        m_observer->onFlush();
    if (partsExist())
        resetInstance();
    MutexLock parts(m_partsLock, true);
    m_sampleBuffer = createPart<AudioSampleBuffer>(m_allocator);
    void* raw = m_allocator->Allocate(sizeof(AudioThread), alignof(AudioThread));
    m_thread = raw ? new (raw) AudioThread(this) : nullptr;
    if (postProcessing)
        m_postProcessor = createPart<AudioPostProcessor>(m_allocator);
    if (!m_sampleBuffer || !m_thread || (postProcessing && !m_postProcessor))
        return OUT_OF_MEMORY;
    m_sampleBuffer->addPlayer(this);
    m_running = true;
    m_thread->create();
    return OK;
}

Error AudioRendererPrivate::initializeForEncodedInput(uint8_t streamId, uint8_t* config, size_t configSize)
{
    Error result = createParts(streamId, true);
    if (result != OK)
        return result;
    {
        MutexLock parts(m_partsLock, true);
        m_aacDecoder = createPart<KeltoAACDecoder>(m_allocator);
    }
    if (!m_aacDecoder)
        return OUT_OF_MEMORY;
    int16_t channels = 0;
    int32_t rate = 0;
    result = m_aacDecoder->initialize(config, configSize, channels, rate);
    // Where the decoded channels stand follows from the configuration's elements.
    readAacChannelLayout(config, configSize, m_aacLayout);
    m_inputChannels = channels;
    m_sampleRate = rate;
    m_endOfInput = 0;
    m_drained = false;
    if (result != OK)
        return result;
    result = m_sampleBuffer->init(channels, rate);
    if (result == OK)
        m_inputKind = AACInput;
    return result;
}

Error AudioRendererPrivate::initializePCM(uint8_t streamId, uint32_t channels, uint32_t sampleRate)
{
    Error result = createParts(streamId, true);
    if (result != OK)
        return result;
    m_endOfInput = 0;
    m_drained = false;
    // The counts come from the file: the buffer refuses what it cannot hold before they are kept.
    result = m_sampleBuffer->init(
        channels > INT_MAX ? 0 : int(channels), sampleRate > INT_MAX ? 0 : int(sampleRate));
    if (result != OK) {
        LogDispatcher::logError(kTag, "PCM input of %u channels at %u Hz refused", channels, sampleRate);
        return result;
    }
    m_inputChannels = int16_t(channels);
    m_sampleRate = int32_t(sampleRate);
    m_inputKind = PCMInput;
    return OK;
}

Error AudioRendererPrivate::initializeForVexoInput(uint8_t streamId, uint8_t* aacConfig, size_t aacConfigSize,
    uint8_t* spatialConfig, size_t spatialConfigSize)
{
    Error result = createParts(streamId, false);
    if (result != OK)
        return result;
    startThread();
    {
        MutexLock parts(m_partsLock, true);
        m_vexoDecoder = createPart<VexoAudioDecoder>(m_allocator);
    }
    if (!m_vexoDecoder)
        return OUT_OF_MEMORY;
    int16_t channels = 0;
    int32_t rate = 0;
    const int aacSize = aacConfigSize > size_t(INT_MAX) ? INT_MAX : int(aacConfigSize);
    const int spatialSize = spatialConfigSize > size_t(INT_MAX) ? INT_MAX : int(spatialConfigSize);
    result = m_vexoDecoder->init(aacConfig, aacSize, spatialConfig, spatialSize, channels, rate, m_mode,
        m_outputChannels, m_range, false);
    // A refused stream stays silent and says so; it never becomes ready.
    if (result != OK) {
        notifyAudioError(result);
        return result;
    }
    m_inputChannels = channels;
    m_sampleRate = rate;
    m_vexoDecoder->setGain(m_gain);
    m_endOfInput = 0;
    m_drained = false;
    m_inputKind = SpatialInput;
    m_ready = true;
    if (m_observer)
        m_observer->onRendererReady();
    return OK;
}

Error AudioRendererPrivate::initializeForNoAudio()
{
    if (m_ready)
        resetInstance();
    return OK;
}

bool AudioRendererPrivate::setMetadata(uint8_t, AudioMetadataMap& metadata, uint64_t timestampUs)
{
    AudioSampleBuffer* buffer = nullptr;
    {
        MutexLock parts(m_partsLock, true);
        buffer = m_sampleBuffer;
    }
    return buffer ? buffer->writeMetadata(metadata, timestampUs) : false;
}

Error AudioRendererPrivate::write(uint8_t streamId, VMFMediaPacket* packet)
{
    if (!m_initialized || !m_ready)
        return NOT_INITIALIZED;
    if (!packet)
        return INVALID_ARGUMENT;
    m_drained = false;
    m_lastStreamId = streamId;
    if (m_inputKind == SpatialInput && m_vexoDecoder) {
        const Error result = m_vexoDecoder->write(packet);
        if (result != OK)
            return result == INVALID_ARGUMENT ? result : BUFFER_FULL;
        addPending(PendingSpatial, 1);
    } else if (m_inputKind == AACInput && m_aacDecoder) {
        const Error result = m_aacDecoder->writeData(packet->getData(), size_t(packet->getDataSize()));
        if (result == INVALID_ARGUMENT)
            return result;
        if (result != OK)
            return BUFFER_FULL;
        addPending(PendingAAC, 1);
    } else {
        const uint64_t samples = packet->getDataSize() / 2;
        // A packet larger than the whole ring would be refused forever.
        if (samples > m_sampleBuffer->capacity())
            return INVALID_ARGUMENT;
        if (!m_sampleBuffer->write(reinterpret_cast<const int16_t*>(packet->getData()), size_t(samples), 0))
            return BUFFER_FULL;
        uint64_t unset = 0;
        m_frameSize.compare_exchange_strong(unset, samples);
        addPending(PendingPCM, 1);
    }
    m_work.Signal();
    return OK;
}

Error AudioRendererPrivate::flush()
{
    if (!m_initialized || !m_ready)
        return END_OF_STREAM;
    {
        // What comes after the flush is another input: the end announced was the dropped one's.
        std::lock_guard<std::mutex> lock(m_endLock);
        ++m_inputNumber;
        m_endOfInput = 0;
    }
    m_flushDone.Reset();
    m_flushRequested = true;
    m_work.Signal();
    if (!m_flushDone.Wait(HandOverTimeoutMs))
        LogDispatcher::logWarning(kTag, "flush not carried out within %u ms", HandOverTimeoutMs);
    return OK;
}

void AudioRendererPrivate::resetInstance()
{
    m_running = false;
    m_work.Signal();
    if (m_thread)
        m_thread->stopJoin();
    {
        std::lock_guard<std::mutex> lock(m_loopLock);
        m_loopAlive = false;
    }
    {
        MutexLock parts(m_partsLock, true);
        m_ready = false;
        destroyPart(m_allocator, m_postProcessor);
        destroyPart(m_allocator, m_aacDecoder);
        destroyPart(m_allocator, m_vexoDecoder);
        destroyPart(m_allocator, m_sampleBuffer);
        destroyPart(m_allocator, m_thread);
    }
    m_threadStarted = false;
    m_restartThread = false;
    m_state = int32_t(AudioState::NotStarted);
    m_endOfInput = 0;
    {
        MutexLock lock(m_consumedLock, true);
        m_consumed = 0;
        m_unitsPerStream = 1;
        m_unitsPerPlayed = 1;
    }
    m_frameSize = 0;
    m_inputKind = NoInput;
    m_flushRequested = false;
    clearPending();
}

// Decodes the oldest access unit into the sample buffer; a failed unit leaves silence of the last
// good frame's length so that the timeline holds.
void AudioRendererPrivate::decodeAAC()
{
    addPending(PendingAAC, -1);
    int samples = 0;
    Error error = OK;
    const int16_t* pcm = m_aacDecoder->decode(samples, error);
    if (error == NOT_CHANGED)
        return;
    if (!pcm) {
        notifyAudioError(error);
        m_sampleBuffer->writeSilence(size_t(samples), 0);
    } else {
        m_sampleBuffer->write(pcm, size_t(samples), 0);
        uint64_t unset = 0;
        m_frameSize.compare_exchange_strong(unset, uint64_t(samples));
    }
    // One frame of 1024 samples per channel fills two blocks of 512.
    addPending(PendingPCM, 2);
    m_work.Signal();
}

// Post-processes the next block of the sample buffer; false when there was nothing to process.
bool AudioRendererPrivate::processNextPCMFrame()
{
    size_t capacity = 0;
    int16_t* block = m_postProcessor->getInputBuffer(capacity);
    if (!block)
        return false;
    size_t got = 0;
    if (m_sampleBuffer->readSamples(capacity, block, got, 0) == AudioSampleBuffer::MetadataChanged)
        m_postProcessor->setMetadata(m_sampleBuffer->getMetadata());
    if (got == 0) {
        endOfInputOrStarved();
        return false;
    }
    m_postProcessor->process(got);
    addPending(PendingPCM, -1);
    notifyNewSamples();
    return true;
}

// Decodes and renders the oldest spatial-audio packet; false when there was none. A packet that
// fails still takes its place in the output (silence of the last frame's length) and is reported.
bool AudioRendererPrivate::processNextVexoFrame()
{
    if (!m_vexoDecoder->hasInput()) {
        endOfInputOrStarved();
        return false;
    }
    int samples = 0;
    const Error result = m_vexoDecoder->decode(samples);
    if (result == DECODE_FAILED)
        return false;
    addPending(PendingSpatial, -1);
    if (result != OK)
        notifyAudioError(result);
    if (samples > 0) {
        uint64_t unset = 0;
        m_frameSize.compare_exchange_strong(unset, uint64_t(samples));
        notifyNewSamples();
    }
    return true;
}

// Drops what is queued, buffered and processed, and reports it all as consumed.
void AudioRendererPrivate::doFlush()
{
    if (m_aacDecoder)
        notifySamplesConsumed(m_aacDecoder->flush());
    int bufferResult = AudioSampleBuffer::Done;
    if (m_sampleBuffer && m_sampleBuffer->isInitialized()) {
        size_t dropped = 0;
        bufferResult = m_sampleBuffer->flush(dropped);
        reportConsumed(0, dropped);
    }
    if (m_postProcessor) {
        const size_t processed = m_postProcessor->getNrProcessedSamples();
        const uint64_t held = m_postProcessor->heldInputUnits();
        m_postProcessor->flush();
        reportConsumed(m_postProcessor->convert2InputSampleCount(processed), 0, held);
    } else if (m_vexoDecoder) {
        reportConsumed(m_vexoDecoder->getNrProcessedSamples());
        notifySamplesConsumed(m_vexoDecoder->flush());
    }
    if (m_observer)
        m_observer->onFlush();
    if (bufferResult == AudioSampleBuffer::MetadataChanged && m_postProcessor)
        m_postProcessor->setMetadata(m_sampleBuffer->getMetadata());
    clearPending();
    m_flushRequested = false;
}

} // namespace KVR
