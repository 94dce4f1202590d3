// In-memory records of the spatial-audio (SPAC) configuration and sample payloads, with
// their zero-filled allocation and release.
#pragma once

#include <cstdint>

namespace vraudio {

struct SPACConfigBox {
    int expectedSize;           // bytes: 8 + 12 K + G + 12 N
    uint16_t frameSize;         // samples per channel per audio frame
    uint8_t reserved;
    uint16_t timeSlots;         // F
    uint16_t bands;             // K
    uint8_t groups;             // G
    uint8_t groupChannels[256]; // channel count of each group, G used
    uint16_t channels;          // N
    // K entries each, 32-bit float patterns: upper limit (Hz), ambient gain, direct gain.
    uint32_t* bandUpper;
    uint32_t* bandAmbientGain;
    uint32_t* bandDirectGain;
    // N entries each, 32-bit float patterns: azimuth, elevation (radians), distance.
    uint32_t* channelAzimuth;
    uint32_t* channelElevation;
    uint32_t* channelDistance;
};

struct SPACSample {
    int totalValues;   // 3 K F
    int timeSlots;     // F
    // F rows of K words: azimuth code bits 0-8, elevation code bits 9-15, ratio code 16-23.
    uint32_t** rows;
};

// Largest K x F a sample may hold, so a small hostile configuration cannot ask for gigabytes.
constexpr int kSpacMaxSampleEntries = 1 << 20;

// Allocates a box with the sizes of `sizes` (from readConfigSizes) and sized arrays.
// False (and *out = null, nothing allocated) on allocation failure.
bool createSpacConfigBox(SPACConfigBox** out, const SPACConfigBox* sizes);
// False when K or F is outside 1..32767, K x F exceeds kSpacMaxSampleEntries, or allocation fails.
bool createSpacSample(SPACSample** out, int bands, int timeSlots);
bool createSpacBoxes(SPACSample** sampleOut, SPACConfigBox** boxOut, const SPACConfigBox* sizes);
void freeSpacConfigBox(SPACConfigBox* box);  // null allowed
void freeSpacSample(SPACSample* sample);     // null allowed

}  // namespace vraudio
