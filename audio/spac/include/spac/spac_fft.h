// The compact-device encoder's own complex FFT: any length whose prime factors are at most 37,
// computed in double precision on float input and output, unnormalised forward DFT
// X[k] = sum x[m]·e^(-i2πkm/n). Every handle keeps its own working storage, so handles may be
// used on different threads at once.
#pragma once

constexpr int kSpacFftMaxPrime = 37;

struct SpacFft;

// A handle for length n; null when n <= 0, when a prime factor of n exceeds 37 or memory runs
// out. mode is stored only.
SpacFft* spac_impl_init_fft(int n, int mode);
// Transforms (input, 0) into all n bins of re and im (the caller's arrays of n floats); 0.
int spac_impl_real_fft(SpacFft* fft, const float* input, float* re, float* im);
// The complex transform of (reIn, imIn) into (reOut, imOut), n values each; the inputs may alias
// the outputs.
void spac_impl_mixed_radix_fft(
    SpacFft* fft, const float* reIn, const float* imIn, float* reOut, float* imOut);
// Frees the handle (null is accepted); 0.
int spac_impl_close_fft(SpacFft* fft);
