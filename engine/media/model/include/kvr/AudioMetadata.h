// Audio source records: one loudspeaker channel or stream-level source, and the 20- and 24-byte
// audio records of the suite's package (their memory form is the package's, adopted byte for byte).
#pragma once

#include <cstddef>
#include <cstdint>

namespace KVR {

struct VRAudioLoudspeakerMetadata {
    VRAudioLoudspeakerMetadata() = default;
    explicit VRAudioLoudspeakerMetadata(uint8_t channel)
        : channelIndex(channel)
    {
    }

    uint8_t channelIndex = 0; // the source id for stream-level sources
    uint8_t definedLayout = 0; // ChannelConfiguration of ISO/IEC 23001-8 when given by code, else 0
    uint64_t omittedChannelsMap = 0; // speaker i omitted when bit 56 - 8 * (i / 8) + i % 8 is set
    uint8_t speakerPosition = 0; // OutputChannelPosition of ISO/IEC 23001-8; 126 explicit
    int16_t azimuth = 0; // degrees, for an explicit position
    int8_t elevation = 0;
};

struct AudioSourceMetadata0 {
    uint8_t recordType; // 1
    uint8_t sourceId;
    uint8_t streamId;
    uint8_t signalType;
    uint8_t carried[16];
};
static_assert(sizeof(AudioSourceMetadata0) == 20, "the package record is 20 bytes");

struct AudioSourceMetadata1 {
    AudioSourceMetadata1();
    // Record type 2 for sourceId: stream id 255, signal type 0, trailing byte 16, trailing float 1.
    explicit AudioSourceMetadata1(uint8_t sourceId);

    uint8_t recordType; // 2
    uint8_t sourceId;
    uint8_t streamId;
    uint8_t signalType;
    uint8_t carried[15];
    uint8_t trailingByte;
    float trailingFloat;
};
static_assert(sizeof(AudioSourceMetadata1) == 24 && offsetof(AudioSourceMetadata1, trailingFloat) == 20,
    "the package record is 24 bytes");

// Capture device type of a signal type: 3 gives 1, 4 gives 2, any other 0.
int32_t signalTypeToCaptureDeviceType(uint8_t signalType);

} // namespace KVR
