// Air absorption of distant sources: a gain per bin for each whole metre from 0 to 99.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

constexpr int kDistanceTables = 100;

struct DistanceLowpassFilter {
    float** gainTables; // 100 tables of fftSize/2 + 1 gains; table m for m metres (0..10 unity)
    int fftSize;
};

// Null through out for an fftSize that is not a power of two, a rate below 1 or exhaustion.
void initDistanceLowpassFilter(DistanceLowpassFilter** out, int fftSize, int sampleRate);
void freeDistanceLowpassFilter(DistanceLowpassFilter* filter);
// Damps, in place, the input spectra whose distance flag is set and whose distance exceeds
// 10 m, by the table of the rounded distance (at most 99).
void applyDistanceLowpassFilter(DistanceLowpassFilter* filter, DSPSplitComplex* spectra,
    const float* distances, const uint8_t* distanceEnabled, int numInputs);
