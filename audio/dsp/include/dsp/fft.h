// Real FFT wrapper with the packing and scale every spectral kernel relies on: spectra are split
// arrays of N/2 + 1 bins (DC at 0, Nyquist at N/2, both with imaginary part 0), the forward
// transform carries a factor 2 and the inverse is the unnormalised sum, so a round trip gives 2N·x.
#pragma once

#include <vdsp/vdsp.h>

struct FFTData;

typedef void (*FFTForwardOperation)(FFTData* fft, const float* input, float* real, float* imag);
typedef void (*FFTInverseOperation)(FFTData* fft, float* real, float* imag, float* output);

struct FFTData {
    FFTSetup* setup; // owned cell holding the platform setup
    int size; // N
    int log2Size;
    FFTForwardOperation forward;
    FFTInverseOperation inverse;
};

// Creates an N-point transform (N a power of two, at least 2) and stores it through out; stores
// null when N is unsupported or memory runs out. Any thread.
void fftCreate(FFTData** out, int n);
// N real samples at input (unchanged) to bins 0..N/2 of real/imag (2·DFT). Allocates nothing.
// An FFTData serves one thread at a time.
void fftExecute(FFTData* fft, const float* input, float* real, float* imag);
// Bins 0..N/2 of real/imag to N real samples at output (unnormalised sum; the imaginary parts of
// DC and Nyquist are ignored). Both spectrum arrays are used as work space and destroyed.
void ifftExecute(FFTData* fft, float* real, float* imag, float* output);
// Releases the transform; null is ignored.
void fftFree(FFTData* fft);
