// First-order SH signals to two ears through fixed filters (the SH-to-binaural table), by
// overlap-add on 1024-point transforms with no added delay.
#pragma once

#include <dsp/fft.h>

#include <cstdint>

struct ShBinauralFFTFilterData {
    int32_t numSh; // Q
    int32_t frameSize; // n = 512
    float* overlap[2]; // left, right: n samples each
    float* frame; // 2n
    DSPSplitComplex* inputSpectra; // Q × (n + 1)
    DSPSplitComplex accumulator; // n + 1
    DSPSplitComplex* filters[2]; // per ear: Q spectra copied from the table
    FFTData* fft; // 2n points
    float scale; // 0.5 / (2n)
};

// Order 0 or 1; the table holds 513 bins, so frames must be of 512 samples. Null through out
// otherwise or on exhaustion.
void initShBinauralFFTFilterData(ShBinauralFFTFilterData** out, int order, int frameSize);
// inputs: Q pointers, outputs: left and right, n samples each (overwritten). Audio thread;
// allocates nothing.
void processShBinauralFFTFilter(
    ShBinauralFFTFilterData* filter, const float* const* inputs, float* const* outputs);
// Null is accepted.
void freeShBinauralFFTFilterData(ShBinauralFFTFilterData* filter);
