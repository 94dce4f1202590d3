// Queue of AAC access units in front of the AAC decoder library. Units are written on the
// producer's thread and decoded one at a time on the "AudioRenderer" thread; records are
// recycled through a free ring, so a warm queue allocates nothing.
#pragma once

#include <kvr/DataBuffer.h>
#include <kvr/Error.h>
#include <kvr/FixedRing.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct aac_decoder_handle;

namespace KVR {

class KeltoAACDecoder {
public:
    static constexpr size_t QueueSize = 1024;

    KeltoAACDecoder();
    ~KeltoAACDecoder();
    KeltoAACDecoder(const KeltoAACDecoder&) = delete;
    KeltoAACDecoder& operator=(const KeltoAACDecoder&) = delete;

    // Configures the decoder from an AudioSpecificConfig and reports the stream's channel count
    // and rate (0 when refused). 201 when the decoder refuses it.
    Error initialize(const uint8_t* config, size_t configSize, int16_t& channels, int32_t& sampleRate);
    // Queues a copy of one access unit. 203 with 1024 units queued; 100 when no storage can be had;
    // 301 for a unit over 2 GiB, which the decoder cannot take.
    Error writeData(const uint8_t* data, size_t bytes);
    // Decodes the oldest unit. Returns its interleaved PCM (owned by the decoder, valid until the
    // next decode) with samples set to the count of all channels, or null with error set: 1 when
    // nothing is queued (samples untouched), otherwise 301, 100 or 101 with samples set to the
    // last good frame's count so that the caller can keep the timeline with silence.
    const int16_t* decode(int& samples, Error& error);
    // Any thread; the count is read without the queue lock.
    bool hasInput() const { return m_queued.load(std::memory_order_acquire) > 0; }
    // Drops every queued unit and returns how many there were; the next unit decodes as a
    // stream's first. On the decoding thread.
    int flush();

    int32_t initialUnitCapacity() const { return m_initialCapacity; }

private:
    using Unit = DataBuffer<uint8_t>;

    aac_decoder_handle* m_handle = nullptr;
    bool m_initialized = false;
    FixedRing<Unit*, QueueSize> m_freeUnits;
    FixedRing<Unit*, QueueSize> m_queuedUnits;
    Mutex m_queueLock;
    int32_t m_lastSamples = 0;
    int32_t m_initialCapacity = 0;
    MemoryAllocator* m_allocator;
    std::atomic<size_t> m_queued { 0 };
};

} // namespace KVR
