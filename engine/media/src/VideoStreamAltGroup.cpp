// Alternate-track group: forwarding to the current alternate, and the choice of an alternate by
// viewing direction.
#include "VideoStreamAltGroup.h"

#include <cmath>

namespace KVR {

// The group passes no format to VideoStream; its format is always read from the current alternate
// through getFormat, which is null while the group is empty.
VideoStreamAltGroup::VideoStreamAltGroup()
    : VideoStream(nullptr)
{
}

VideoStreamAltGroup::~VideoStreamAltGroup()
{
    // Only the first m_count slots hold streams, and the others stay null from the member
    // initializer.
    for (int32_t i = 0; i < m_count; ++i)
        deleteStream(m_alternates[i]);
}

bool VideoStreamAltGroup::hasFilledPackets()
{
    // Every forwarder tests m_count first because getCurrentStream is null in an empty group. It
    // then gives the empty answer: false, null or nothing done.
    return m_count > 0 && getCurrentStream()->hasFilledPackets();
}

VMFMediaPacket* VideoStreamAltGroup::getNextFilledPacket()
{
    return m_count > 0 ? getCurrentStream()->getNextFilledPacket() : nullptr;
}

VMFMediaPacket* VideoStreamAltGroup::peekNextFilledPacket()
{
    return m_count > 0 ? getCurrentStream()->peekNextFilledPacket() : nullptr;
}

bool VideoStreamAltGroup::popFirstFilledPacket()
{
    return m_count > 0 && getCurrentStream()->popFirstFilledPacket();
}

void VideoStreamAltGroup::storeFilledPacket(VMFMediaPacket* packet)
{
    if (m_count > 0)
        getCurrentStream()->storeFilledPacket(packet);
}

VMFMediaPacket* VideoStreamAltGroup::getNextEmptyPacket()
{
    return m_count > 0 ? getCurrentStream()->getNextEmptyPacket() : nullptr;
}

void VideoStreamAltGroup::returnEmptyPacket(VMFMediaPacket* packet)
{
    if (m_count > 0)
        getCurrentStream()->returnEmptyPacket(packet);
}

void VideoStreamAltGroup::resetPackets()
{
    if (m_count > 0)
        getCurrentStream()->resetPackets();
}

Error VideoStreamAltGroup::activate()
{
    if (!m_decoder) {
        // The decoder is made for whichever alternate is current at activation, and the same
        // decoder then serves every alternate across later switches.
        m_decoder = m_count > 0 ? VideoDecoder::createDecoder(getCurrentStream()->getFormat()) : nullptr;
        if (!m_decoder)
            return UNKNOWN_ERROR;
    }
    m_active = true;
    return OK;
}

uint32_t VideoStreamAltGroup::getTrackId() const
{
    return m_count > 0 ? getCurrentStream()->getTrackId() : UINT32_MAX;
}

MediaFormat* VideoStreamAltGroup::getFormat() const
{
    return m_count > 0 ? getCurrentStream()->getFormat() : nullptr;
}

uint8_t VideoStreamAltGroup::getStreamId() const
{
    return m_count > 0 ? getCurrentStream()->getStreamId() : 255;
}

MediaStream* VideoStreamAltGroup::getMetadataStream() const
{
    return m_count > 0 ? getCurrentStream()->getMetadataStream() : nullptr;
}

int64_t VideoStreamAltGroup::getFirstPtsMs() const
{
    return m_count > 0 ? getCurrentStream()->getFirstPtsMs() : -1;
}

uint32_t VideoStreamAltGroup::getMaxSampleSize() const
{
    return m_count > 0 ? getCurrentStream()->getMaxSampleSize() : 0;
}

Error VideoStreamAltGroup::peekNextSample(uint32_t& sampleId) const
{
    return m_count > 0 ? getCurrentStream()->peekNextSample(sampleId) : END_OF_STREAM;
}

Error VideoStreamAltGroup::getNextSample(
    uint32_t& sampleId, uint32_t& reserved, bool& newConfig, uint32_t& configId, bool& segmentChanged)
{
    if (m_count == 0)
        return END_OF_STREAM;
    return getCurrentStream()->getNextSample(sampleId, reserved, newConfig, configId, segmentChanged);
}

Error VideoStreamAltGroup::getNextSampleTs(VMF::TimestampIDPair& pair)
{
    return m_count > 0 ? getCurrentStream()->getNextSampleTs(pair) : END_OF_STREAM;
}

bool VideoStreamAltGroup::findSampleIdByTime(uint32_t timeMs, uint32_t& foundTimeMs, uint32_t& sampleId) const
{
    return m_count > 0 && getCurrentStream()->findSampleIdByTime(timeMs, foundTimeMs, sampleId);
}

bool VideoStreamAltGroup::findSampleIdByIndex(uint32_t index, uint32_t& sampleId) const
{
    return m_count > 0 && getCurrentStream()->findSampleIdByIndex(index, sampleId);
}

bool VideoStreamAltGroup::findFirstTimeFromSample(uint32_t sampleId, uint32_t& timeMs) const
{
    return m_count > 0 && getCurrentStream()->findFirstTimeFromSample(sampleId, timeMs);
}

bool VideoStreamAltGroup::findLastSampleByTime(uint32_t& timeMs, uint32_t& sampleId) const
{
    return m_count > 0 && getCurrentStream()->findLastSampleByTime(timeMs, sampleId);
}

void VideoStreamAltGroup::setNextSampleId(uint32_t sampleId)
{
    if (m_count > 0)
        getCurrentStream()->setNextSampleId(sampleId);
}

void VideoStreamAltGroup::setNextSampleAtEnd()
{
    if (m_count > 0)
        getCurrentStream()->setNextSampleAtEnd();
}

uint32_t VideoStreamAltGroup::getCurrentSegmentIndex() const
{
    return m_count > 0 ? getCurrentStream()->getCurrentSegmentIndex() : 0;
}

uint32_t VideoStreamAltGroup::getFrameCount() const
{
    return m_count > 0 ? getCurrentStream()->getFrameCount() : 0;
}

uint32_t VideoStreamAltGroup::getCount() const
{
    return m_count > 0 ? getCurrentStream()->getCount() : 0;
}

bool VideoStreamAltGroup::setTimestamps(VMF::VMFFileReaderInterface* reader)
{
    bool all = true;
    // The call comes before &&, so every alternate still reads its timestamps after one has
    // failed. With the operands swapped, the first false would skip the rest. An empty group gives
    // true.
    for (int32_t i = 0; i < m_count; ++i)
        all = m_alternates[i]->setTimestamps(reader) && all;
    return all;
}

void VideoStreamAltGroup::setStreamId(uint8_t streamId)
{
    VideoStream::setStreamId(streamId);
    for (int32_t i = 0; i < m_count; ++i)
        m_alternates[i]->setStreamId(streamId);
}

bool VideoStreamAltGroup::matchAndAssignMetadataStream(
    MediaStream* stream, VMF::DynArray<unsigned int> trackIds)
{
    // The search stops at the first alternate that takes the stream, so one metadata stream is
    // bound to at most one alternate.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_alternates[i]->matchAndAssignMetadataStream(stream, trackIds))
            return true;
    }
    return false;
}

bool VideoStreamAltGroup::updateMetadataStream(
    VMF::TrackInformation* track, VMF::VMFFileReaderInterface* reader)
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_alternates[i]->updateMetadataStream(track, reader))
            return true;
    }
    return false;
}

bool VideoStreamAltGroup::updateTrack(VMF::TrackInformation* track)
{
    if (!track) {
        for (int32_t i = 0; i < m_count; ++i)
            m_alternates[i]->setTrack(nullptr);
        return false;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        // Each alternate's own getTrackId is used rather than the group's, which only ever answers
        // for the current alternate.
        if (m_alternates[i]->getTrackId() == track->trackId) {
            m_alternates[i]->setTrack(track);
            return true;
        }
    }
    return false;
}

bool VideoStreamAltGroup::viewportContains(float start, float end, float yaw)
{
    // Example with viewport 300..60. For yaw 10, start exceeds yaw, so start becomes -60 and -60
    // <= 10 < 60 gives true. For yaw 350, end becomes 420 and 300 <= 350 < 420 gives true. For yaw
    // 100, start becomes -60 and 100 < 60 fails.
    if (start > end) {
        if (start > yaw)
            start -= 360.0f;
        else
            end += 360.0f;
    }
    // The range is half-open, so a yaw exactly on a shared border belongs to the viewport that
    // starts there and not to both.
    return start <= yaw && yaw < end;
}

bool VideoStreamAltGroup::setYaw(float yaw)
{
    // Jitter below half a degree does no work.
    if (std::round(yaw) == std::round(m_lastYaw))
        return false;
    // The check compares whole degrees. With the last yaw at 10.2, a new 10.4 rounds to 10 as well
    // and is dropped, while 10.6 rounds to 11 and is stored. The first yaw that rounds to 0 is
    // dropped, because m_lastYaw starts at 0.
    m_lastYaw = yaw;
    const MediaFormat* format = getFormat();
    if (!format)
        return false;
    float start = 0.0f, end = 0.0f;
    format->getOptimizedViewport(start, end);
    // True means the viewer looks outside the current viewport, so a switch is wanted.
    return !viewportContains(start, end, yaw);
}

bool VideoStreamAltGroup::hasAlternates() const
{
    return true;
}

bool VideoStreamAltGroup::isMetadataUpdated(int64_t timeUs)
{
    int64_t switchTime = m_switchTimeUs.load();
    // Zero means no switch is waiting. Only the caller whose exchange turns this exact time into 0
    // gets true. Example: with a switch at 5000, a call at 4000 gives false, 5000 gives true, and
    // 6000 gives false again.
    return switchTime > 0 && timeUs >= switchTime && m_switchTimeUs.compare_exchange_strong(switchTime, 0);
}

int32_t VideoStreamAltGroup::addAlternateStream(VideoStream* stream)
{
    // Slots fill in order, and the index is returned before the increment, so the first stream
    // gets 0.
    if (!stream || m_count >= MaxAlternates)
        return -1;
    m_alternates[m_count] = stream;
    return m_count++;
}

bool VideoStreamAltGroup::setCurrentStream(int32_t index)
{
    if (index < 0 || index >= m_count)
        return false;
    m_current = index;
    return true;
}

VideoStream* VideoStreamAltGroup::getCurrentStream() const
{
    // m_current is only ever set to an index below m_count, through setCurrentStream or a pending
    // index that findStream took from the loop.
    return m_count > 0 ? m_alternates[m_current] : nullptr;
}

VideoStream* VideoStreamAltGroup::getAltStream(int32_t index) const
{
    return index >= 0 && index < m_count ? m_alternates[index] : nullptr;
}

int32_t VideoStreamAltGroup::getNrAltStreams() const
{
    return m_count;
}

VideoStream* VideoStreamAltGroup::findStream(float yaw)
{
    for (int32_t i = 0; i < m_count; ++i) {
        const MediaFormat* format = m_alternates[i]->getFormat();
        float start = 0.0f, end = 0.0f;
        if (format)
            format->getOptimizedViewport(start, end);
        // Alternates without a format are skipped. When viewports overlap, the earliest added
        // alternate wins.
        if (format && viewportContains(start, end, yaw)) {
            m_pending = i;
            return m_alternates[i];
        }
    }
    return nullptr;
}

bool VideoStreamAltGroup::switchStream(int64_t timeUs)
{
    // m_pending is read once into a local so that the test and the assignment use the same value
    // while the render side reads it through getViewportYaw.
    const int32_t pending = m_pending;
    if (pending >= 0) {
        // The switch time is stored before the index changes, so isMetadataUpdated can report the
        // switch once render time reaches it.
        m_switchTimeUs = timeUs;
        // Queued packets go back to the old alternate's pool before the index moves. Afterwards
        // the packet forwarders reach only the new alternate's pool.
        getCurrentStream()->resetPackets();
        m_current = pending;
    }
    m_pending = -1;
    return true;
}

float VideoStreamAltGroup::getViewportYaw() const
{
    const int32_t pending = m_pending;
    // The pending alternate is preferred, so during a switch the viewport reported is the one
    // being switched to.
    const VideoStream* stream = getAltStream(pending >= 0 ? pending : m_current.load());
    if (!stream || !stream->getFormat())
        return 0.0f;
    float start = 0.0f, end = 0.0f;
    stream->getFormat()->getOptimizedViewport(start, end);
    // Example: a viewport of 60..120 gives 90. A viewport through 0, such as 300..60, gives 0
    // rather than 180, the midpoint of the raw numbers.
    return end < start ? 0.0f : (start + end) / 2.0f;
}

} // namespace KVR
