// Spreading of the ambient parts onto the ambient (decorrelated) channels with a cardioid of the
// angle between each source and the direction each channel stands for.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct DecorrData;

struct AmbSynthData {
    float* dirX; // per ambient channel: unit vector of its direction
    float* dirY;
    float* dirZ;
    int numAmbient;
    int fftSize;
    DSPSplitComplex weighted; // fftSize/2 + 1 bins: one input with its band gains applied
};

// Directions unset until computeFixedAmbSynthData. Null through out on bad sizes or exhaustion.
void initAmbSynthData(AmbSynthData** out, int fftSize, int numAmbient);
// Ambient channel c stands for the virtual loudspeaker its decorrelator feeds (angles in radians).
void computeFixedAmbSynthData(AmbSynthData* data, const DecorrData* decorrelators, int numAmbient,
    const float* speakerAzimuths, const float* speakerElevations);
void freeAmbSynthData(AmbSynthData* data);
// Overwrites the ambient spectra with the weighted ambient parts of every input; srcX/Y/Z are the
// rotated unit vectors of the sources. Audio thread; allocates nothing.
void synthesizeAmbient(AmbSynthData* data, const DSPSplitComplex* inputSpectra, int numInputs,
    DSPSplitComplex* ambientSpectra, const float* srcX, const float* srcY, const float* srcZ,
    const float* ambientGains, const float* bandGains, const int32_t* bandLimits, int numBands);
