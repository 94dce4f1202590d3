// Ring of interleaved 16-bit samples between the audio renderer's decoding side and its
// post-processor, five seconds long, with a timeline of metadata snapshots tied to sample
// positions. Writers: the producer's thread (PCM) and the "AudioRenderer" thread (AAC); reader:
// the "AudioRenderer" thread.
#pragma once

#include "AudioBufferSemaphore.h"
#include "AudioSampleBufferObserver.h"

#include <kvr/Array.h>
#include <kvr/AudioInputBuffer.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/Mutex.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class AudioSampleBuffer {
public:
    // Results of readSamples and flush.
    enum Result : int {
        Done = 0,
        Short = 2, // fewer samples than asked for (maybe none)
        Unavailable = 3, // the filled count could not be taken
        MetadataChanged = 4, // the metadata that applies must be fetched again (getMetadata)
    };

    static constexpr int MaxChannels = 32;
    static constexpr int MaxSampleRate = 192000;

    AudioSampleBuffer();
    ~AudioSampleBuffer();
    AudioSampleBuffer(const AudioSampleBuffer&) = delete;
    AudioSampleBuffer& operator=(const AudioSampleBuffer&) = delete;

    // Starts over with an empty ring of five seconds and an empty timeline. 301, changing nothing,
    // for 0 or more than 32 channels or a rate outside 1 ... 192000 Hz (the counts come from the
    // file). When the storage cannot be allocated the capacity is 0.
    Error init(int channels, int sampleRate);
    bool isInitialized();

    // Copies n samples in; false (nothing written) when they do not fit.
    bool write(const int16_t* samples, size_t n, int waitMs);
    bool writeSilence(size_t n, int waitMs);
    // Reads up to n samples; got is how many. Done, Short or MetadataChanged.
    int readSamples(size_t n, int16_t* out, size_t& got, int waitMs);
    // Drops every filled sample; dropped is set to how many when some were. Done, Unavailable or
    // MetadataChanged; Done at once when not initialised.
    int flush(size_t& dropped);

    // Keeps owned copies of the containers as the snapshot applying from timestampUs on. An empty
    // map, or one whose first container is cleared, adds nothing. The first snapshot tells every
    // player, on the caller's thread. Returns true.
    bool writeMetadata(AudioMetadataMap& metadata, uint64_t timestampUs);
    // The snapshot that applies to the samples being read (owned by the buffer); null without one.
    AudioMetadataMap* getMetadata();

    // player is not owned and must outlive the buffer.
    bool addPlayer(AudioSampleBufferObserver* player);
    bool hasPlayer();

    // Lock-free reads of the counts: a stale answer only delays the caller's next step.
    bool hasSpace(size_t n) const { return m_free.available() >= n; }
    bool hasData() const { return m_filled.available() > 0; }

    uint64_t capacity() const { return m_capacity; }
    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }

private:
    struct MetadataEntry {
        uint64_t position = 0;
        AudioMetadataMap* map = nullptr;
    };

    bool copyIn(const int16_t* samples, size_t n, int waitMs);
    int advanceMetadata(int result);
    void clearTimeline();
    AudioMetadataMap* copySnapshot(AudioMetadataMap& metadata);
    void destroySnapshot(AudioMetadataMap* map);

    MemoryAllocator* m_metadataAllocator;
    MemoryAllocator* m_sampleAllocator;
    uint64_t m_capacity = 0;
    int16_t* m_samples = nullptr;
    AudioBufferSemaphore m_free;
    AudioBufferSemaphore m_filled;
    Mutex m_sampleLock;
    int m_sampleRate = 48000;
    int m_channels = 2;
    uint64_t m_writtenTotal = 0;
    uint64_t m_readPosition = 0;
    uint64_t m_flushedTotal = 0;
    uint64_t m_writeIndex = 0;
    uint64_t m_readIndex = 0;
    Mutex m_metadataLock;
    Array<MetadataEntry> m_timeline;
    uint64_t m_checkPosition = UINT64_MAX;
    uint64_t m_currentMetadata = 0;
    Array<AudioSampleBufferObserver*> m_players;
    Mutex m_stateLock;
    bool m_initialized = false;
};

} // namespace KVR
