// Audio metadata container: plain fields set by the metadata parser.
#include <kvr/AudioMetadataContainer.h>

namespace KVR {

AudioMetadataContainer::~AudioMetadataContainer() = default;

int32_t AudioMetadataContainer::getType() const { return m_type; }

bool AudioMetadataContainer::clear()
{
    m_type = Cleared;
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

const VRAudioLoudspeakerMetadata& AudioMetadataContainer::getVRMetadata() const { return m_loudspeaker; }
uint8_t AudioMetadataContainer::getStreamId() const { return m_streamId; }
int32_t AudioMetadataContainer::getDevice() const { return m_device; }

} // namespace KVR
