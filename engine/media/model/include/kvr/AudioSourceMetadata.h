// Stream-level audio source records, laid out as the package format's 20- and 24-byte records.
#pragma once

#include <cstdint>

namespace KVR {

struct AudioSourceMetadata0 {
    uint8_t recordType = 1;
    uint8_t sourceId = 0;
    uint8_t streamId = 0;
    uint8_t signalType = 0; // 3 and 4 name capture devices
    uint8_t carried[16] = {};
};
static_assert(sizeof(AudioSourceMetadata0) == 20, "package record size");

struct AudioSourceMetadata1 {
    AudioSourceMetadata1() = default;
    explicit AudioSourceMetadata1(uint8_t source)
        : sourceId(source)
    {
    }

    uint8_t recordType = 2;
    uint8_t sourceId = 0;
    uint8_t streamId = 255;
    uint8_t signalType = 0;
    uint8_t carried[15] = {};
    uint8_t value = 16;
    float gain = 1.0f;
};
static_assert(sizeof(AudioSourceMetadata1) == 24, "package record size");

// Capture device type of a signal type: 3 gives 1, 4 gives 2, anything else 0.
int32_t signalTypeToCaptureDeviceType(uint8_t signalType);

} // namespace KVR
