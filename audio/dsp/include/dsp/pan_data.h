// Panning of the direct parts onto the virtual loudspeakers with gains looked up by direction on
// a 2° (azimuth) × 5° (elevation) grid, renormalised per band at low frequencies.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct PanData {
    float** gainTable; // numSpeakers rows of numDirections gains, filled by the caller
    float* normExponents; // per normalised band: p
    float* normInverseExponents; // per normalised band: 1/p
    int32_t* bandLimits; // per band: last bin (inclusive)
    float** speakerBandGains; // numSpeakers rows of numBands: scratch
    int numSpeakers;
    int fftSize;
    int numBands;
    int numNormBands;
    int numDirections;
    int32_t* activeSpeakers; // numSpeakers: scratch, the loudspeakers of the current direction
    // Per direction, its loudspeakers and normalised bands' factors, worked out from the gain table
    // the first time a source takes that direction (fill the table before the first call).
    float* normCache; // numDirections rows of numNormBands
    uint8_t* speakerCache; // numDirections rows of kPanCachedSpeakers loudspeaker indices
    uint8_t* speakerCount; // numDirections: loudspeakers cached, 0xff when not yet worked out
};

// Directions with more loudspeakers than this are worked out at every call.
constexpr int kPanCachedSpeakers = 8;

// Direction index of (azimuth, elevation) in radians: elevation index × 180 + azimuth index, 0
// for a result outside 0..numDirections-1. A NaN angle reads as 0.
int panDirectionIndex(float azimuth, float elevation, int numDirections);

// Loudspeakers of direction k (0..numDirections-1) with a positive table gain, through speakers
// (the record's scratch, valid until the next call), and the factors of its normalised bands
// through norms; returns their count. Worked out once per direction as panSources does.
int panDirectionSpeakers(PanData* data, int k, const int32_t** speakers, const float** norms);

// Copies the 32 band limits (numBands must be 32 and fftSize/2 the last limit) and the 15
// exponent pairs (numNormBands at most 15). The gain table is allocated, zeroed, for the caller
// to fill. Null through out otherwise or on exhaustion.
void initPanData(
    PanData** out, int numSpeakers, int fftSize, int numBands, int numNormBands, int numDirections);
void freePanData(PanData* data);
// Overwrites the loudspeaker spectra with the panned direct parts of every input. Audio thread;
// allocates nothing.
void panSources(PanData* data, const DSPSplitComplex* inputSpectra, int numInputs,
    DSPSplitComplex* speakerSpectra, const float* azimuths, const float* elevations, const float* directGains,
    const float* bandGains);
