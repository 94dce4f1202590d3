// Spherical harmonic transform: positioned input channels encoded into first-order SH signals
// (W, Y, Z, X with SN3D gains; order 0 is W alone). A change of a channel's gains crossfades
// linearly over the next frame.
#pragma once

#include <cstdint>

struct ChannelGainData;

struct ShtData {
    int32_t numInputs; // C
    int32_t numSh; // Q = (order + 1)²
    int32_t frameSize; // n
    float** current; // C × Q: gains at the start of the frame
    float** target; // C × Q: gains at its end
    float** currentSum; // Q × n scratch
    float** targetSum; // Q × n scratch
    float* fadeIn; // n: (k + 1) / n
    float* fadeOut; // n: 1 - (k + 1) / n
    int32_t* distanceFlag; // C: 1 when the channel's gain falls with its distance
};

// C channels at the given directions (radians), gain 1, order 0 or 1, frames of n samples. Null
// through out for an order above 1, a count or size below 1, or exhaustion.
void initShtData(
    ShtData** out, int numInputs, int order, int frameSize, const float* azimuths, const float* elevations);
// Sets the gains channel index reaches at the end of the next frame: its gain from gains (0 when
// muted), divided by max(0.25, distance) when its distance flag is set, times the plane-wave SH
// gains of (azimuth, elevation) in degrees. An index outside the record is ignored.
void setShtChannelPosition(
    ShtData* sht, const ChannelGainData* gains, int index, float azimuth, float elevation, float distance);
// inputs: C pointers, outputs: Q pointers, n samples each; outputs are overwritten. Audio thread;
// allocates nothing.
void processSht(ShtData* sht, const float* const* inputs, float* const* outputs);
// Null and partly built records are accepted.
void freeShtData(ShtData* sht);
