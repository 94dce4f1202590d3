// Per-band weights of the new and the previous panning gain, from each band's ratio and energy
// and the listener's head speed: a still head smooths slowly, a fast turn follows at once.
#pragma once

struct SpatialMetaData;

struct GainSmoothData {
    float previousYaw; // radians, the yaw of the previous call
    float* slowWeights; // numBands: still or slowly turning head
    float* fastWeights; // numBands: moderately fast turn
    int numBands;
};

// numBands at most 32 (the weight tables); null through out otherwise or on exhaustion.
void initGainSmoothData(GainSmoothData** out, int numBands);
// Null is accepted.
void freeGainSmoothData(GainSmoothData* data);
// Writes numBands new and old gain weights from the metadata's ratio and analysisEnergy; yaw in
// radians. Audio thread.
void setGainSmoothing(GainSmoothData* data, const SpatialMetaData* metadata, float* newGainWeight,
    float* oldGainWeight, float yaw);
