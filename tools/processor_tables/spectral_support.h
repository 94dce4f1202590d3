// What the SOFA-based table generators share: a double-precision FFT and opening a SOFA set.
#pragma once

#include <mysofa.h>

#include <complex>
#include <vector>

// In place: X[k] = Σ x[n]·e^(sign·j2πkn/N), by FFTW.
void fft(std::vector<std::complex<double>>& a, int sign);
// The set resampled to rate (filter length through length); null, with a message naming the
// tool, when it cannot be read.
MYSOFA_EASY* openSofa(const char* tool, const char* path, int rate, int* length);
