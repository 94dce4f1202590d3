// Sample ring and metadata timeline of the audio renderer.
#include "AudioSampleBuffer.h"

#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>

#include <algorithm>
#include <new>

namespace KVR {

AudioSampleBuffer::AudioSampleBuffer()
    : m_metadataAllocator(MemorySystem::DefaultHeapAllocator())
    , m_sampleAllocator(MemorySystem::DefaultHeapAllocator())
    , m_timeline(m_metadataAllocator)
    , m_players(m_metadataAllocator)
{
}

AudioSampleBuffer::~AudioSampleBuffer()
{
    clearTimeline();
    m_sampleAllocator->Free(m_samples);
}

Error AudioSampleBuffer::init(int channels, int sampleRate)
{
    if (channels <= 0 || channels > MaxChannels || sampleRate <= 0 || sampleRate > MaxSampleRate)
        return INVALID_ARGUMENT;
    // Lock order is state, sample, then metadata; readSamples and writeMetadata also take the
    // metadata lock only inside the sample lock, so the nesting matches theirs.
    MutexLock state(m_stateLock, true);
    MutexLock samples(m_sampleLock, true);
    m_channels = channels;
    m_sampleRate = sampleRate;
    {
        MutexLock metadata(m_metadataLock, true);
        clearTimeline();
        // UINT64_MAX keeps advanceMetadata idle until writeMetadata sets a real check position;
        // index 0 is where the first snapshot will land.
        m_checkPosition = UINT64_MAX;
        m_currentMetadata = 0;
    }
    m_sampleAllocator->Free(m_samples);
    m_samples = nullptr;
    m_capacity = 0;
    // Five seconds of samples, channels × rate × 5000 / 1000: 2 channels at 48000 Hz give
    // 480000000, so 480000 samples. The largest accepted input, 32 × 192000 × 5000, fits easily in
    // 64 bits.
    const uint64_t product = uint64_t(channels) * uint64_t(sampleRate) * 5000;
    if (product >= 1000) {
        const uint64_t capacity = product / 1000;
        m_samples = static_cast<int16_t*>(m_sampleAllocator->Allocate(capacity * sizeof(int16_t), 8));
        if (m_samples)
            m_capacity = capacity;
    }
    m_free.drain();
    m_filled.drain();
    m_free.release(m_capacity);
    m_writtenTotal = 0;
    m_readPosition = 0;
    m_flushedTotal = 0;
    m_writeIndex = 0;
    m_readIndex = 0;
    m_initialized = true;
    return OK;
}

bool AudioSampleBuffer::isInitialized()
{
    MutexLock state(m_stateLock, true);
    return m_initialized;
}

bool AudioSampleBuffer::write(const int16_t* samples, size_t n, int waitMs)
{
    MutexLock lock(m_sampleLock, true);
    return copyIn(samples, n, waitMs);
}

bool AudioSampleBuffer::writeSilence(size_t n, int waitMs)
{
    MutexLock lock(m_sampleLock, true);
    return copyIn(nullptr, n, waitMs);
}

// Sample lock held; null samples write zeros.
bool AudioSampleBuffer::copyIn(const int16_t* samples, size_t n, int waitMs)
{
    if (n == 0)
        return true;
    // Room for all n samples is reserved before any copy, so a write is all or nothing.
    if (!m_free.tryAcquire(n, waitMs))
        return false;
    size_t done = 0;
    while (done < n) {
        // A write that crosses the end of the ring is split. With capacity 480000, write index
        // 479000 and n 2048, the first piece is 1000 samples and the second, after the index wraps
        // to 0, is 1048.
        const size_t piece = std::min<uint64_t>(n - done, m_capacity - m_writeIndex);
        int16_t* target = m_samples + m_writeIndex;
        if (samples)
            MemoryCopy(target, samples + done, piece * sizeof(int16_t));
        else
            MemoryZero(target, piece * sizeof(int16_t));
        m_writeIndex += piece;
        if (m_writeIndex == m_capacity)
            m_writeIndex = 0;
        m_writtenTotal += piece;
        m_filled.release(piece);
        done += piece;
    }
    return true;
}

int AudioSampleBuffer::readSamples(size_t n, int16_t* out, size_t& got, int waitMs)
{
    MutexLock lock(m_sampleLock, true);
    got = 0;
    int result = Done;
    // When n cannot be had within waitMs, whatever is filled is taken instead and Short is
    // returned. With nothing filled it returns Short at once, with got 0 and the metadata
    // untouched.
    if (!m_filled.tryAcquire(n, waitMs)) {
        const uint64_t filled = m_filled.available();
        if (filled == 0)
            return Short;
        n = static_cast<size_t>(filled);
        // Writers and readers change the counts only while holding the sample lock, so exactly the
        // amount just seen can be taken without waiting.
        m_filled.tryAcquire(n, 0);
        result = Short;
    }
    while (got < n) {
        const size_t piece = std::min<uint64_t>(n - got, m_capacity - m_readIndex);
        MemoryCopy(out + got, m_samples + m_readIndex, piece * sizeof(int16_t));
        m_readIndex += piece;
        if (m_readIndex == m_capacity)
            m_readIndex = 0;
        m_readPosition += piece;
        got += piece;
        m_free.release(piece);
    }
    return advanceMetadata(result);
}

int AudioSampleBuffer::flush(size_t& dropped)
{
    if (!isInitialized())
        return Done;
    MutexLock lock(m_sampleLock, true);
    if (m_filled.available() == 0)
        return Done;
    // Every sample written and not yet read. m_writeIndex is the written total modulo the
    // capacity, so deriving the read index from the new read position puts it on the write index
    // and leaves the ring empty. The capacity check avoids a division by zero.
    const uint64_t count = m_writtenTotal - m_readPosition;
    if (!m_filled.tryAcquire(static_cast<size_t>(count), 0))
        return Unavailable;
    m_readPosition += count;
    m_readIndex = m_capacity ? m_readPosition % m_capacity : 0;
    m_free.release(static_cast<size_t>(count));
    dropped = static_cast<size_t>(count);
    m_flushedTotal += count;
    return advanceMetadata(Done);
}

// Sample lock held. Once reading has passed the samples written before the last snapshot, later
// snapshots whose position has been read take over.
int AudioSampleBuffer::advanceMetadata(int result)
{
    MutexLock lock(m_metadataLock, true);
    const size_t entries = m_timeline.getSize();
    // Nothing changes before reading reaches m_checkPosition (the written total when metadata last
    // arrived), or when no later snapshot exists.
    if (m_readPosition < m_checkPosition || entries == 0 || m_currentMetadata + 1 >= entries)
        return result;
    // An entry takes over only once reading is strictly past its position. With snapshots at 0 and
    // 96000, a read position of 96000 keeps the first and 97024 selects the second.
    // MetadataChanged is returned whenever the guard above passes, even if the index did not move.
    while (m_currentMetadata + 1 < entries && m_timeline[m_currentMetadata + 1].position < m_readPosition)
        ++m_currentMetadata;
    return MetadataChanged;
}

bool AudioSampleBuffer::writeMetadata(AudioMetadataMap& metadata, uint64_t timestampUs)
{
    if (metadata.isEmpty())
        return true;
    const AudioMetadataContainer* head = metadata.begin().getValue();
    // A null first container is treated as cleared; only types from Source to CaptureDeviceSource
    // are kept.
    const int32_t type = head ? head->getType() : AudioMetadataContainer::Cleared;
    const bool accepted
        = type >= AudioMetadataContainer::Source && type <= AudioMetadataContainer::CaptureDeviceSource;
    AudioMetadataMap* map = accepted ? copySnapshot(metadata) : nullptr;
    bool first = false;
    {
        // The metadata lock nests inside the sample lock, as in readSamples.
        MutexLock samples(m_sampleLock, true);
        MutexLock lock(m_metadataLock, true);
        if (map) {
            // Whole seconds first, so that no timestamp overflows the product.
            const uint64_t rate = uint64_t(m_sampleRate);
            // For 2500000 us at 48000 Hz: 2 × 48000 + 500000 × 48000 / 1000000 = 120000 frames,
            // which with 2 channels is sample position 240000.
            const uint64_t frames = timestampUs / 1000000 * rate + timestampUs % 1000000 * rate / 1000000;
            // A snapshot the timeline cannot hold is destroyed here, so the buffer owns only what
            // the timeline lists. first is true only when this is the sole entry.
            if (m_timeline.add(MetadataEntry { frames * uint64_t(m_channels), map }))
                first = m_currentMetadata == 0 && m_timeline.getSize() == 1;
            else
                destroySnapshot(map);
        }
        m_checkPosition = m_writtenTotal;
    }
    if (!first)
        return true;
    // The list is copied under the state lock, and the players are called after every lock is
    // released.
    Array<AudioSampleBufferObserver*> players(m_metadataAllocator);
    {
        MutexLock state(m_stateLock, true);
        players.add(m_players);
    }
    for (AudioSampleBufferObserver* player : players)
        player->onMetadataAvailable();
    return true;
}

AudioMetadataMap* AudioSampleBuffer::getMetadata()
{
    MutexLock lock(m_metadataLock, true);
    if (m_timeline.isEmpty())
        return nullptr;
    // The pointer stays valid until init or the destructor clears the timeline.
    return m_timeline[m_currentMetadata].map;
}

bool AudioSampleBuffer::addPlayer(AudioSampleBufferObserver* player)
{
    MutexLock state(m_stateLock, true);
    m_players.add(player);
    return true;
}

bool AudioSampleBuffer::hasPlayer()
{
    MutexLock state(m_stateLock, true);
    return !m_players.isEmpty();
}

// Copies every container, keyed by its channel index; a repeated key keeps the first copy.
AudioMetadataMap* AudioSampleBuffer::copySnapshot(AudioMetadataMap& metadata)
{
    void* raw = m_metadataAllocator->Allocate(sizeof(AudioMetadataMap), alignof(AudioMetadataMap));
    if (!raw)
        return nullptr;
    auto* map = new (raw) AudioMetadataMap(m_metadataAllocator);
    for (auto it = metadata.begin(); it != metadata.end(); ++it) {
        const AudioMetadataContainer* source = it.getValue();
        // Null containers and failed allocations are skipped, so a snapshot can hold fewer
        // containers than the source map, or none.
        if (!source)
            continue;
        void* block
            = m_metadataAllocator->Allocate(sizeof(AudioMetadataContainer), alignof(AudioMetadataContainer));
        if (!block)
            continue;
        auto* copy = new (block) AudioMetadataContainer(*source);
        if (map->insert(copy->getVRMetadata().channelIndex, copy) == AudioMetadataMap::InvalidIterator) {
            copy->~AudioMetadataContainer();
            m_metadataAllocator->Free(copy);
        }
    }
    return map;
}

void AudioSampleBuffer::destroySnapshot(AudioMetadataMap* map)
{
    for (auto it = map->begin(); it != map->end(); ++it) {
        AudioMetadataContainer* container = it.getValue();
        container->~AudioMetadataContainer();
        m_metadataAllocator->Free(container);
    }
    map->~AudioMetadataMap();
    m_metadataAllocator->Free(map);
}

// Metadata lock held (or no other thread uses the buffer).
void AudioSampleBuffer::clearTimeline()
{
    for (MetadataEntry& entry : m_timeline)
        destroySnapshot(entry.map);
    m_timeline.clear();
}

} // namespace KVR
