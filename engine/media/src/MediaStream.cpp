// Media stream: sample cursor over the reader's track tables and the packet pool.
#include "MediaStream.h"

#include <algorithm>

namespace KVR {

// Pairs with newStream: the destructor runs by hand (virtual, so derived streams end fully) and
// the block goes back to the default heap allocator.
void deleteStream(MediaStream* stream)
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    if (!stream || !allocator)
        return;
    stream->~MediaStream();
    allocator->Free(stream);
}

MediaStream::MediaStream(MediaFormat* format)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_format(format)
{
}

// Packets in both rings are destroyed before the metadata stream that makePacket handed to each of
// them; the owned format is ended the same way it was allocated.
MediaStream::~MediaStream()
{
    while (VMFMediaPacket* packet = m_filled.pop())
        destroyPacket(packet);
    while (VMFMediaPacket* packet = m_empty.pop())
        destroyPacket(packet);
    if (m_format) {
        m_format->~MediaFormat();
        m_allocator->Free(m_format);
    }
    deleteStream(m_metadataStream);
}

// Counterpart of the placement new in makePacket: destructor by hand, then the block is freed to
// this stream's allocator.
void MediaStream::destroyPacket(VMFMediaPacket* packet)
{
    if (!packet)
        return;
    packet->~VMFMediaPacket();
    m_allocator->Free(packet);
}

// Needs m_track set, which getNextEmptyPacket checks. The capacity is capped: a track whose
// largest sample is 100 MiB gets 64 MiB packets.
VMFMediaPacket* MediaStream::makePacket()
{
    if (!m_allocator)
        return nullptr;
    const uint64_t capacity = std::min<uint64_t>(m_track->maxSampleSize, MaxPacketCapacity);
    void* block = m_allocator->Allocate(sizeof(VMFMediaPacket), 8);
    if (!block)
        return nullptr;
    VMFMediaPacket* packet = new (block) VMFMediaPacket(capacity, m_metadataStream);
    // A packet whose capacity differs from the one asked for is destroyed and treated as an
    // allocation failure.
    if (packet->getCapacity() != capacity) {
        destroyPacket(packet);
        return nullptr;
    }
    return packet;
}

// Filled packets go back to the empty side with their data size cleared; any the empty ring cannot
// hold are destroyed.
void MediaStream::resetPackets()
{
    while (VMFMediaPacket* packet = m_filled.pop())
        returnEmptyPacket(packet);
}

// Only sets the flag; derived streams may override it.
Error MediaStream::activate()
{
    m_active = true;
    return OK;
}

Error MediaStream::deactivate()
{
    m_active = false;
    return OK;
}

bool MediaStream::isActive() const
{
    return m_active;
}

uint32_t MediaStream::getTrackId() const
{
    return m_trackId;
}

MediaFormat* MediaStream::getFormat() const
{
    return m_format;
}

uint64_t MediaStream::sampleCount() const
{
    // 0 without a track, so every cursor test below reads "at end" before setTrack.
    return m_track ? m_track->sampleProperties.size : 0;
}

uint32_t MediaStream::getConfigId() const
{
    if (m_cursor >= sampleCount())
        return 0;
    return m_track->sampleProperties[m_cursor].sampleDescriptionIndex;
}

void MediaStream::setStreamId(uint8_t streamId)
{
    m_streamId = streamId;
}

uint8_t MediaStream::getStreamId() const
{
    return m_streamId;
}

void MediaStream::setMetadataStream(MediaStream* stream)
{
    // Without this check, passing the current stream would delete it and then store the dangling
    // pointer.
    if (stream == m_metadataStream)
        return;
    deleteStream(m_metadataStream);
    m_metadataStream = stream;
}

MediaStream* MediaStream::getMetadataStream() const
{
    return m_metadataStream;
}

int64_t MediaStream::getFirstPtsMs() const
{
    return m_firstPtsMs;
}

void MediaStream::setFirstPtsMs(int64_t timeMs)
{
    m_firstPtsMs = timeMs;
}

bool MediaStream::setTimestamps(VMF::VMFFileReaderInterface* reader)
{
    if (!reader)
        return false;
    VMF::DynArray<VMF::TimestampIDPair> timestamps;
    if (reader->getTrackTimestamps(m_trackId, timestamps) != VMF::OK)
        return false;
    // Exchanged, not copied: a copy of a long track could fail half-way.
    std::swap(m_timestamps.size, timestamps.size);
    std::swap(m_timestamps.elements, timestamps.elements);
    // The first time is kept: pairs starting at 40, then a later call starting at 0, leave 40. A
    // value from setFirstPtsMs also wins.
    if (m_firstPtsMs < 0 && m_timestamps.size > 0)
        m_firstPtsMs = m_timestamps[0].timeStamp;
    return true;
}

uint32_t MediaStream::getMaxSampleSize() const
{
    return m_track ? m_track->maxSampleSize : 0;
}

void MediaStream::setTrack(VMF::TrackInformation* track)
{
    // Only the track is forgotten; track id, cursor and segment counts stay.
    if (!track) {
        m_track = nullptr;
        return;
    }
    m_trackId = track->trackId;
    const VMF::DynArray<VMF::SampleInformation>& samples = track->sampleProperties;
    if (samples.size == 0) {
        m_currentSegmentId = 0;
        m_samplesInSegment = 0;
        m_firstSegmentId = 0;
        m_cursor = 0;
    } else if (samples[0].segmentId > m_firstSegmentId) {
        // Segments were dropped from the front of the list: find the same sample again.
        const uint32_t first = samples[0].segmentId;
        // The cursor's segment itself was dropped. The stream restarts at the first sample with
        // that segment as current and none counted, so taking it counts 1 and reports no segment
        // change.
        if (first > m_currentSegmentId) {
            m_cursor = 0;
            m_samplesInSegment = 0;
            m_currentSegmentId = first;
        } else {
            // Example: segments 3, 4, 5 of 10 samples each, current 4 with 3 taken. before = 10
            // and the cursor becomes 13, the fourth sample of segment 4.
            uint64_t before = 0;
            while (before < samples.size && samples[before].segmentId < m_currentSegmentId)
                ++before;
            m_cursor = static_cast<uint32_t>(before) + m_samplesInSegment;
        }
        m_firstSegmentId = first;
    }
    m_track = track;
}

Error MediaStream::peekNextSample(uint32_t& sampleId) const
{
    if (m_cursor >= sampleCount())
        return END_OF_STREAM;
    sampleId = m_track->sampleProperties[m_cursor].sampleId;
    return OK;
}

Error MediaStream::peekNextSampleTs(VMF::TimestampIDPair& pair) const
{
    // Bounded by the pair count, which may differ from the sample count; both arrays are indexed
    // by the same cursor.
    if (m_cursor >= m_timestamps.size)
        return END_OF_STREAM;
    pair = m_timestamps[m_cursor];
    return OK;
}

// Segment ids 5, 5, 6 taken while 5 is current give false (count 2), false (3), then true (count 1
// in 6).
bool MediaStream::countInSegment(uint32_t segmentId)
{
    if (segmentId != m_currentSegmentId) {
        m_currentSegmentId = segmentId;
        m_samplesInSegment = 1;
        return true;
    }
    ++m_samplesInSegment;
    return false;
}

// configId is written only when newConfig is true. Without a format, newConfig is always false.
Error MediaStream::getNextSample(
    uint32_t& sampleId, uint32_t&, bool& newConfig, uint32_t& configId, bool& segmentChanged)
{
    if (m_cursor >= sampleCount())
        return END_OF_STREAM;
    const VMF::SampleInformation& sample = m_track->sampleProperties[m_cursor];
    newConfig = m_format && sample.sampleDescriptionIndex != m_format->getDecoderConfigInfoId();
    if (newConfig)
        configId = sample.sampleDescriptionIndex;
    segmentChanged = countInSegment(sample.segmentId);
    sampleId = sample.sampleId;
    ++m_cursor;
    ++m_samplesTaken;
    return OK;
}

Error MediaStream::getNextSampleTs(VMF::TimestampIDPair& pair)
{
    const Error result = peekNextSampleTs(pair);
    if (result != OK)
        return result;
    // Segment counting happens only while the cursor is still inside the sample table.
    if (m_cursor < sampleCount())
        countInSegment(m_track->sampleProperties[m_cursor].segmentId);
    ++m_cursor;
    ++m_samplesTaken;
    return OK;
}

// Binary search, so m_timestamps must be sorted by time. Times 0, 40, 80 and timeMs 50 find 80.
bool MediaStream::findSampleIdByTime(uint32_t timeMs, uint32_t& foundTimeMs, uint32_t& sampleId) const
{
    const VMF::TimestampIDPair* end = m_timestamps.end();
    const VMF::TimestampIDPair* found = std::lower_bound(m_timestamps.begin(), end, timeMs,
        [](const VMF::TimestampIDPair& pair, uint32_t time) { return pair.timeStamp < time; });
    if (found == end)
        return false;
    foundTimeMs = found->timeStamp;
    sampleId = found->itemId;
    return true;
}

bool MediaStream::findFirstTimeFromSample(uint32_t sampleId, uint32_t& timeMs) const
{
    // Because the pairs are time-sorted, the first id at or above sampleId carries the earliest
    // time. With (0,id0), (40,id2), (80,id1) and sampleId 1, the result is 40.
    for (const VMF::TimestampIDPair& pair : m_timestamps) {
        if (pair.itemId >= sampleId) {
            timeMs = pair.timeStamp;
            return true;
        }
    }
    return false;
}

bool MediaStream::findLastSampleByTime(uint32_t& timeMs, uint32_t& sampleId) const
{
    if (m_timestamps.size == 0)
        return false;
    // The last pair is the latest time only because the array is time-sorted.
    const VMF::TimestampIDPair& last = m_timestamps[m_timestamps.size - 1];
    timeMs = last.timeStamp;
    sampleId = last.itemId;
    return true;
}

bool MediaStream::findSampleIdByIndex(uint32_t index, uint32_t& sampleId) const
{
    if (index >= m_timestamps.size)
        return false;
    sampleId = m_timestamps[index].itemId;
    return true;
}

// Linear search over the samples. With segments 7, 7, 8, 8, 8 and the id at index 3, the cursor
// becomes 3 with segment 8 and 1 counted. For index 2, segment 7 and 2 counted are set, so the
// next take reports a segment change.
void MediaStream::setNextSampleId(uint32_t sampleId)
{
    // The walk counts the samples taken in each segment before the wanted one, so the cursor's
    // segment bookkeeping reads as if every sample before it had been taken (also backwards).
    const uint64_t count = sampleCount();
    if (count == 0)
        return;
    uint32_t segment = m_track->sampleProperties[0].segmentId;
    uint32_t inSegment = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const VMF::SampleInformation& sample = m_track->sampleProperties[i];
        if (sample.sampleId == sampleId) {
            m_cursor = static_cast<uint32_t>(i);
            m_currentSegmentId = segment;
            m_samplesInSegment = inSegment;
            return;
        }
        if (sample.segmentId != segment) {
            segment = sample.segmentId;
            inSegment = 1;
        } else {
            ++inSegment;
        }
    }
}

// Segments 7, 8, 8 give cursor 3, segment 8, 2 counted.
void MediaStream::setNextSampleAtEnd()
{
    const uint64_t count = sampleCount();
    if (count == 0)
        return;
    // As if every sample had been taken: the last one's segment, all of its samples counted.
    const uint32_t segment = m_track->sampleProperties[count - 1].segmentId;
    uint32_t inSegment = 0;
    for (uint64_t i = count; i > 0 && m_track->sampleProperties[i - 1].segmentId == segment; --i)
        ++inSegment;
    m_cursor = static_cast<uint32_t>(count);
    m_currentSegmentId = segment;
    m_samplesInSegment = inSegment;
}

uint32_t MediaStream::getCurrentSegmentIndex() const
{
    // Relative to the list's first segment, which setTrack moves when the front is dropped: first
    // 3, current 5 gives 2.
    return m_currentSegmentId - m_firstSegmentId;
}

uint32_t MediaStream::getFrameCount() const
{
    return static_cast<uint32_t>(sampleCount());
}

uint32_t MediaStream::getCount() const
{
    // Counts every successful getNextSample and getNextSampleTs.
    return m_samplesTaken;
}

bool MediaStream::isEoF()
{
    return m_cursor >= sampleCount();
}

bool MediaStream::isVideo() const
{
    return m_isVideo;
}

bool MediaStream::isAudio() const
{
    return m_isAudio;
}

} // namespace KVR
