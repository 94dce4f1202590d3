// For any direction, the three microphones of a capture array nearest to it with their VBAP
// gains: the triplets are searched once over every whole degree, so a look-up costs one VBAP
// gain evaluation and a table read. Angles in degrees.
#pragma once

#include <cstdint>

struct VBAPData;

constexpr int kMicSelectorAzimuths = 360; // 0..359
constexpr int kMicSelectorElevations = 181; // -90..90

struct MicSelector {
    VBAPData* vbap; // microphone-selection mode over the microphone directions
    int32_t (*triplets)[kMicSelectorElevations][3]; // [azimuth][elevation + 90]: nearest first
    int32_t count; // microphones
    float* gains; // count: the VBAP gains of the last look-up
};

// Builds the selector into *holder (the caller's field, e.g. FixedSpacData::micSelector); null
// when VBAP cannot be set up for the microphones or memory runs out.
void micSelectorInit(MicSelector** holder, const float* micAzimuths, const float* micElevations, int count);
// The triplet of the nearest whole degrees and the current gains of its three microphones. Any
// azimuth wraps; the elevation is limited to ±90°; a NaN angle reads as 0. Audio thread.
void micSelectorGetTriplet(
    MicSelector* selector, float* gains, int32_t* indexes, float azimuth, float elevation);
// Null is accepted.
void micSelectorFree(MicSelector* selector);
