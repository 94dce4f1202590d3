// A media stream: the engine's cursor over one track of the file reader with the pool of packets
// made for that track. Unchanged, it is the stream of a timed-metadata track; audio and video
// streams add to it. Streams belong to the provider thread, except that a metadata stream's filled
// packets are drained by the audio thread (one producer, one consumer per ring).
#pragma once

#include <kvr/Error.h>
#include <kvr/MediaFormat.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/MemorySystem.h>
#include <kvr/VMFMediaPacket.h>
#include <kvr/VMFMediaPacketQueue.h>

#include "PacketRing.h"
#include "vmf/reader/VMFFileReaderInterface.h"

#include <cstdint>
#include <new>
#include <utility>

namespace KVR {

class MediaStream : public VMFMediaPacketQueue {
public:
    // The largest buffer a new packet gets; a sample beyond it needs its packet resized.
    static constexpr uint64_t MaxPacketCapacity = 64ull << 20;

    // format: owned; may be null.
    explicit MediaStream(MediaFormat* format);
    virtual ~MediaStream();

    MediaStream(const MediaStream&) = delete;
    MediaStream& operator=(const MediaStream&) = delete;

    // Packet pool. Filled side: stored by the producer, taken by the consumer. Empty side: taken by
    // the producer, given back by the consumer. A packet that finds its ring full is destroyed.
    // In line: every sample passes through them. An alternate-track group forwards them to its
    // current alternate.
    bool hasFilledPackets() override { return m_filled.size() > 0; }
    VMFMediaPacket* getNextFilledPacket() override { return m_filled.pop(); }
    VMFMediaPacket* peekNextFilledPacket() override { return m_filled.peek(); }
    bool popFirstFilledPacket() override { return m_filled.pop() != nullptr; }
    void storeFilledPacket(VMFMediaPacket* packet) override
    {
        if (packet && !m_filled.push(packet))
            destroyPacket(packet);
    }
    // Null without a track; a new packet (sized to the track's largest sample, at most
    // MaxPacketCapacity) when none is free; null when memory runs out.
    VMFMediaPacket* getNextEmptyPacket() override
    {
        if (!m_track)
            return nullptr;
        VMFMediaPacket* packet = m_empty.pop();
        return packet ? packet : makePacket();
    }
    void returnEmptyPacket(VMFMediaPacket* packet) override
    {
        if (!packet)
            return;
        packet->setDataSize(0);
        if (!m_empty.push(packet))
            destroyPacket(packet);
    }
    void resetPackets() override;

    virtual Error activate();
    virtual Error deactivate();
    virtual bool isActive() const;
    // All bits set until a track is set.
    virtual uint32_t getTrackId() const;
    virtual MediaFormat* getFormat() const;
    // Sample description index of the sample at the cursor; 0 without one.
    virtual uint32_t getConfigId() const;
    virtual void setStreamId(uint8_t streamId);
    // 255 until set.
    virtual uint8_t getStreamId() const;
    // Takes ownership (an earlier metadata stream is destroyed); null drops it.
    virtual void setMetadataStream(MediaStream* stream);
    virtual MediaStream* getMetadataStream() const;
    // Milliseconds; -1 until known.
    virtual int64_t getFirstPtsMs() const;
    // Reads the track's (time, sample id) pairs; the first time found stays the first time.
    // False, nothing changed, when the reader refuses.
    virtual bool setTimestamps(VMF::VMFFileReaderInterface* reader);
    virtual uint32_t getMaxSampleSize() const;
    // track: into the parser's track list (not owned); null forgets it. A track whose segments
    // were dropped from the front moves the cursor to the same sample.
    virtual void setTrack(VMF::TrackInformation* track);
    // END_OF_STREAM past the last sample; the cursor stays.
    virtual Error peekNextSample(uint32_t& sampleId) const;
    virtual Error peekNextSampleTs(VMF::TimestampIDPair& pair) const;
    // Takes the sample at the cursor. newConfig: its sample description differs from the format's
    // configuration (configId then names it); segmentChanged: it starts another segment. reserved
    // is left untouched.
    virtual Error getNextSample(
        uint32_t& sampleId, uint32_t& reserved, bool& newConfig, uint32_t& configId, bool& segmentChanged);
    // Takes the cursor's entry of the time-sorted pairs.
    virtual Error getNextSampleTs(VMF::TimestampIDPair& pair);
    // The first pair at or after timeMs; false when every time is earlier.
    virtual bool findSampleIdByTime(uint32_t timeMs, uint32_t& foundTimeMs, uint32_t& sampleId) const;
    // The sample id index-th in presentation order.
    virtual bool findSampleIdByIndex(uint32_t index, uint32_t& sampleId) const;
    // The earliest time of the samples decoded from sampleId on (ids follow decoding order); false
    // when none has a time.
    virtual bool findFirstTimeFromSample(uint32_t sampleId, uint32_t& timeMs) const;
    // The latest time a sample has and that sample; false when none has a time.
    virtual bool findLastSampleByTime(uint32_t& timeMs, uint32_t& sampleId) const;
    // Moves the cursor to the sample; an unknown id moves nothing.
    virtual void setNextSampleId(uint32_t sampleId);
    // Moves the cursor past the last sample: nothing more is read until it is moved back.
    virtual void setNextSampleAtEnd();
    virtual uint32_t getCurrentSegmentIndex() const;
    virtual uint32_t getFrameCount() const;
    // Samples taken since creation (seeks do not reset it).
    virtual uint32_t getCount() const;
    virtual bool isEoF();
    virtual bool isVideo() const;
    virtual bool isAudio() const;
    virtual void setFirstPtsMs(int64_t timeMs);

    // Frees a packet of this pool.
    void destroyPacket(VMFMediaPacket* packet);

protected:
    VMFMediaPacket* makePacket();
    uint64_t sampleCount() const;
    // Counts a sample taken from segment: a new segment starts at 1.
    bool countInSegment(uint32_t segmentId);

    MemoryAllocator* m_allocator;
    MediaFormat* m_format;
    bool m_isAudio = false;
    bool m_isVideo = false;
    bool m_active = false;
    uint8_t m_streamId = 255;
    uint32_t m_currentSegmentId = 0;
    uint32_t m_samplesInSegment = 0;
    uint32_t m_firstSegmentId = 0;
    uint32_t m_cursor = 0;
    VMF::TrackInformation* m_track = nullptr;
    uint32_t m_trackId = UINT32_MAX;
    VMF::DynArray<VMF::TimestampIDPair> m_timestamps;
    PacketRing m_empty;
    PacketRing m_filled;
    int64_t m_firstPtsMs = -1;
    MediaStream* m_metadataStream = nullptr;
    uint32_t m_samplesTaken = 0;
};

// Streams live in the default heap: made by newStream, ended by deleteStream (null ignored).
template <class T, class... Args> T* newStream(Args&&... args)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    void* block = allocator ? allocator->Allocate(sizeof(T), 8) : nullptr;
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}
void deleteStream(MediaStream* stream);

} // namespace KVR
