// HRTF conversion: each virtual loudspeaker signal is convolved with the left- and right-ear
// impulse response of its direction (fast convolution by overlap-add) and summed into two ears.
#pragma once

#include <dsp/fft.h>

struct ConvToBinData {
    DSPSplitComplex* leftFilters; // per loudspeaker: plain DFT of the left-ear response, N/2 + 1 bins
    DSPSplitComplex* rightFilters; // the same for the right ear; both filled by the HRTF table reader
    DSPSplitComplex leftAccumulator;
    DSPSplitComplex rightAccumulator;
    DSPSplitComplex work;
    DSPSplitComplex product;
    float* leftOverlap; // hop samples
    float* rightOverlap;
    FFTData* fft;
    float* frame; // N samples; only the first hop is ever written
    float* time; // N samples
    int loudspeakers;
    int hop;
};

// Creates the record for `loudspeakers` responses with an FFT of n = 2·hop points (a power of two);
// filters start at zero (silence until loaded). Null through out on bad sizes or exhaustion.
// Responses of up to n - hop + 1 taps convolve without wrap-around.
void initConvToBinData(ConvToBinData** out, int loudspeakers, int n, int hop);
// inputs: one hop per loudspeaker; writes one hop to each ear (overwriting), with no added delay.
// Audio thread; allocates nothing.
void convertToBinaural(ConvToBinData* data, float** inputs, float* left, float* right);
void freeConvToBinData(ConvToBinData* data);
