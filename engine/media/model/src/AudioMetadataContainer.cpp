// Audio metadata container: plain fields set by the metadata parser.
#include <kvr/AudioMetadataContainer.h>

namespace KVR {

AudioMetadataContainer::~AudioMetadataContainer() = default;

int32_t AudioMetadataContainer::getType() const
{
    return m_type;
}

bool AudioMetadataContainer::clear()
{
    m_type = Cleared;
    return true;
}

namespace {

template <typename Record>
void setSource(const Record& record, VRAudioLoudspeakerMetadata& loudspeaker, int32_t& type,
    uint8_t& streamId, int32_t& device)
{
    loudspeaker = VRAudioLoudspeakerMetadata(record.sourceId);
    device = signalTypeToCaptureDeviceType(record.signalType);
    type = device != 0 ? AudioMetadataContainer::CaptureDeviceSource : AudioMetadataContainer::Source;
    streamId = record.streamId;
}

} // namespace

int32_t signalTypeToCaptureDeviceType(uint8_t signalType)
{
    return signalType == 3 ? 1 : signalType == 4 ? 2 : 0;
}

bool AudioMetadataContainer::setMetadata(const AudioSourceMetadata0& metadata)
{
    setSource(metadata, m_loudspeaker, m_type, m_streamId, m_device);
    return true;
}

bool AudioMetadataContainer::setMetadata(const AudioSourceMetadata1& metadata)
{
    setSource(metadata, m_loudspeaker, m_type, m_streamId, m_device);
    return true;
}

bool AudioMetadataContainer::setMetadata(const VRAudioLoudspeakerMetadata& metadata)
{
    m_loudspeaker = metadata;
    m_type = Loudspeaker;
    m_streamId = 255;
    m_device = 0;
    return true;
}

const VRAudioLoudspeakerMetadata& AudioMetadataContainer::getVRMetadata() const
{
    return m_loudspeaker;
}
uint8_t AudioMetadataContainer::getStreamId() const
{
    return m_streamId;
}
int32_t AudioMetadataContainer::getDevice() const
{
    return m_device;
}

} // namespace KVR
