// The metadata of one audio source.
#include <kvr/AudioMetadataContainer.h>

namespace KVR {

AudioMetadataContainer::~AudioMetadataContainer() = default;

int32_t AudioMetadataContainer::getType() const
{
    return m_type;
}

bool AudioMetadataContainer::clear()
{
    // Only the type is reset to -1. The loudspeaker record, the stream id and the device keep
    // their last values.
    m_type = -1;
    return true;
}

void AudioMetadataContainer::setStreamSource(uint8_t sourceId, uint8_t streamId, uint8_t signalType)
{
    // Both source-record overloads come here. The loudspeaker record is rebuilt from the source id
    // alone. The type follows the device: 2 when the signal type maps to a device (3 or 4), else
    // 0.
    m_loudspeaker = VRAudioLoudspeakerMetadata(sourceId);
    m_captureDevice = signalTypeToCaptureDeviceType(signalType);
    m_type = m_captureDevice != 0 ? 2 : 0;
    m_streamId = streamId;
}

bool AudioMetadataContainer::setMetadata(const AudioSourceMetadata0& metadata)
{
    setStreamSource(metadata.sourceId, metadata.streamId, metadata.signalType);
    return true;
}

bool AudioMetadataContainer::setMetadata(const AudioSourceMetadata1& metadata)
{
    setStreamSource(metadata.sourceId, metadata.streamId, metadata.signalType);
    return true;
}

bool AudioMetadataContainer::setMetadata(const VRAudioLoudspeakerMetadata& metadata)
{
    m_loudspeaker = metadata;
    // Type 1 marks a loudspeaker record. It carries no stream or device, so the stream becomes 255
    // and the device 0, whatever an earlier source record set.
    m_type = 1;
    m_streamId = 255;
    m_captureDevice = 0;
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
    return m_captureDevice;
}

} // namespace KVR
