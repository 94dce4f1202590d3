// Video stream: decoder hand-over and the image sources of its frames.
#include "VideoStream.h"

namespace KVR {

VideoStream::VideoStream(MediaFormat* format)
    : MediaStream(format)
{
    m_isVideo = true;
}

VideoStream::~VideoStream()
{
    VideoDecoder::deleteDecoder(m_decoder);
}

Error VideoStream::activate()
{
    if (!m_decoder) {
        m_decoder = VideoDecoder::createDecoder(m_format);
        if (!m_decoder)
            return UNKNOWN_ERROR;
    }
    m_active = true;
    return OK;
}

Error VideoStream::deactivate()
{
    VideoDecoder::deleteDecoder(m_decoder);
    m_decoder = nullptr;
    m_active = false;
    return OK;
}

bool VideoStream::isEoF()
{
    return m_decoder ? m_decoder->isOutputEOS() : false;
}

VideoDecoder* VideoStream::getDecoder() const
{
    return m_decoder;
}

bool VideoStream::addSource(uint8_t sourceId)
{
    return m_sources.add(sourceId);
}

const VideoStream::SourceIds& VideoStream::getSources() const
{
    return m_sources;
}

bool VideoStream::contains(const SourceIds& ids) const
{
    for (unsigned char id : ids) {
        for (unsigned char own : m_sources) {
            if (id == own)
                return true;
        }
    }
    return false;
}

void VideoStream::setSelected(bool selected)
{
    m_selected = selected;
}

bool VideoStream::getSelected() const
{
    return m_selected;
}

bool VideoStream::matchAndAssignMetadataStream(MediaStream* stream, VMF::DynArray<unsigned int> trackIds)
{
    for (unsigned int id : trackIds) {
        if (id == m_trackId) {
            setMetadataStream(stream);
            return true;
        }
    }
    return false;
}

bool VideoStream::updateMetadataStream(VMF::TrackInformation* track, VMF::VMFFileReaderInterface* reader)
{
    if (!track || !m_metadataStream || m_metadataStream->getTrackId() != track->trackId)
        return false;
    m_metadataStream->setTrack(track);
    m_metadataStream->setTimestamps(reader);
    return true;
}

bool VideoStream::updateTrack(VMF::TrackInformation* track)
{
    if (track && track->trackId != m_trackId)
        return false;
    setTrack(track);
    return true;
}

bool VideoStream::setYaw(float)
{
    return false;
}

bool VideoStream::hasAlternates() const
{
    return false;
}

bool VideoStream::isMetadataUpdated(int64_t)
{
    return false;
}

void VideoStream::setLastDecodedFramePTSUs(int64_t timeUs)
{
    m_lastDecodedPtsUs = timeUs;
}

int64_t VideoStream::getLastDecodedFramePTSUs() const
{
    return m_lastDecodedPtsUs;
}

} // namespace KVR
