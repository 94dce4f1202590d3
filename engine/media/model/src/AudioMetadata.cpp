// Audio source records of the package.
#include <kvr/AudioMetadata.h>

#include <cstring>

namespace KVR {

AudioSourceMetadata1::AudioSourceMetadata1()
{
    // Zeroes every byte, padding included, so the id constructor below only has to set the fields
    // that are not 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

AudioSourceMetadata1::AudioSourceMetadata1(uint8_t id)
    : AudioSourceMetadata1()
{
    recordType = 2;
    sourceId = id;
    streamId = 255;
    trailingByte = 16;
    trailingFloat = 1.0f;
}

int32_t signalTypeToCaptureDeviceType(uint8_t signalType)
{
    // Signal types 3 and 4 give capture devices 1 and 2. Any other value gives 0, which
    // AudioMetadataContainer reads as having no capture device.
    switch (signalType) {
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

} // namespace KVR
