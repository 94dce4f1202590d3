// AAC access-unit queue and its decoder.
#include "KeltoAACDecoder.h"

#include <aac/aac_decoder.h>

#include <kvr/LogDispatcher.h>
#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

#include <cstdint>

namespace KVR {

namespace {
const char* const kTag = "KeltoAACDecoder";
} // namespace

KeltoAACDecoder::KeltoAACDecoder()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
{
    // The create call reports its buffer size in config, and that size becomes the starting size
    // of new units. A failed create leaves a null handle.
    aac_decoder_config config { 0, 0 };
    if (aac_decoder_create(&m_handle, &config) == AAC_DECODER_OK)
        m_initialCapacity = config.bufferSize;
    else
        m_handle = nullptr;
}

KeltoAACDecoder::~KeltoAACDecoder()
{
    aac_decoder_close(m_handle);
    while (m_queuedUnits.Count())
        Unit::Destroy(m_queuedUnits.Pop());
    while (m_freeUnits.Count())
        Unit::Destroy(m_freeUnits.Pop());
}

Error KeltoAACDecoder::initialize(
    const uint8_t* config, size_t configSize, int16_t& channels, int32_t& sampleRate)
{
    aac_decoder_frame_info info {};
    // The decoder takes an int32 length, so a larger size is clamped.
    const int32_t length = configSize > INT32_MAX ? INT32_MAX : static_cast<int32_t>(configSize);
    const int32_t result = aac_decoder_init(m_handle, config, length, AAC_DECODER_MODE_CONFIG, &info);
    // The flag and the channel and rate outputs are set whatever the decoder answered.
    m_initialized = true;
    channels = info.channels;
    sampleRate = info.sampleRate;
    if (result != AAC_DECODER_OK) {
        LogDispatcher::logError(
            kTag, "decoder configuration of %zu bytes refused (%d)", configSize, int(result));
        return NOT_INITIALIZED;
    }
    return OK;
}

Error KeltoAACDecoder::writeData(const uint8_t* data, size_t bytes)
{
    // Units are decoded with an int32 size, so larger ones are refused; null data is allowed only
    // for zero bytes.
    if (bytes > INT32_MAX || (bytes && !data))
        return INVALID_ARGUMENT;
    MutexLock lock(m_queueLock, true);
    // At most QueueSize units wait; BUFFER_FULL leaves the queue unchanged.
    if (m_queuedUnits.Count() >= QueueSize)
        return BUFFER_FULL;
    Unit* unit = m_freeUnits.Count() ? m_freeUnits.Pop() : nullptr;
    if (unit) {
        // A reused unit is grown to fit; when it cannot be, it goes back to the free list.
        if (!unit->reserve(bytes)) {
            m_freeUnits.Push(unit);
            return OUT_OF_MEMORY;
        }
    } else {
        const uint64_t initial = m_initialCapacity > 0 ? uint64_t(m_initialCapacity) : 0;
        // A new unit gets the larger of bytes and the decoder's buffer size, so later units of
        // normal size fit without growing.
        unit = Unit::Create(m_allocator, bytes > initial ? bytes : initial);
        if (!unit)
            return OUT_OF_MEMORY;
    }
    if (bytes)
        MemoryCopy(unit->data(), data, bytes);
    unit->setSize(bytes);
    m_queuedUnits.Push(unit);
    // The atomic mirror of the queue length is updated while the lock is held.
    m_queued.store(m_queuedUnits.Count(), std::memory_order_release);
    return OK;
}

const int16_t* KeltoAACDecoder::decode(int& samples, Error& error)
{
    Unit* unit = nullptr;
    {
        // Only the pop and the return are locked. The decoding itself runs without the lock, so
        // writeData can queue meanwhile.
        MutexLock lock(m_queueLock, true);
        if (m_queuedUnits.Count() == 0) {
            error = NOT_CHANGED;
            return nullptr;
        }
        unit = m_queuedUnits.Pop();
        m_queued.store(m_queuedUnits.Count(), std::memory_order_release);
    }
    aac_decoder_frame_info info {};
    const int32_t result
        = aac_decoder_decode_stream(m_handle, unit->data(), static_cast<int32_t>(unit->size()), &info);
    {
        MutexLock lock(m_queueLock, true);
        unit->setSize(0);
        // A unit the free list cannot take is destroyed.
        if (!m_freeUnits.Push(unit))
            Unit::Destroy(unit);
    }
    if (result == AAC_DECODER_OK && info.pcm && info.samples > 0) {
        error = OK;
        samples = info.samples;
        m_lastSamples = info.samples;
        return info.pcm;
    }
    switch (result) {
    case AAC_DECODER_ERROR_ARGUMENT:
    case AAC_DECODER_ERROR_DECODE:
        error = INVALID_ARGUMENT;
        break;
    case AAC_DECODER_ERROR_ALLOC:
        error = OUT_OF_MEMORY;
        break;
    default:
        error = UNKNOWN_ERROR;
        break;
    }
    // A failed unit returns null and reports the sample count of the last good one.
    samples = m_lastSamples;
    return nullptr;
}

int KeltoAACDecoder::flush()
{
    MutexLock lock(m_queueLock, true);
    int dropped = 0;
    // Every queued unit is emptied and returned to the free list, and the number of them is
    // returned.
    while (m_queuedUnits.Count()) {
        Unit* unit = m_queuedUnits.Pop();
        unit->setSize(0);
        if (!m_freeUnits.Push(unit))
            Unit::Destroy(unit);
        ++dropped;
    }
    m_queued.store(0, std::memory_order_release);
    // The units after a flush follow a jump: the last frame's overlap would otherwise sound at
    // their start.
    aac_decoder_reset(m_handle);
    return dropped;
}

} // namespace KVR
