// The compact-device encoder's state and the stages its analysis entry points run.
#pragma once

#include <spac/spac_encoder.h>

struct SpacFft;

constexpr int kSpacFractionalRows = 45; // fits R + 15 for every tuning (R <= 30)
constexpr int kSpacFractionalBins = 750;
constexpr int kSpacRotationBins = 700;
constexpr int kSpacMaxLag = 40; // lag index 40 is lag 0
constexpr int kSpacLagValues = 2 * kSpacMaxLag + 1;
constexpr int kSpacUsedBins = 1000;

// e^(-i2π·s·i·k/2048) for lag i = 0..40 steps of s samples and bin k = 1..99 (column k - 1).
struct SpacSubbandShift {
    int32_t lags; // 40
    int32_t stride; // 99
    float* sinTable; // 100 × 41 allocated
    float* cosTable;
};

struct SpacEncoder {
    float history[kSpacEncoderMaxChannels][kSpacEncoderHop]; // previous hop of each channel
    float* historyPointers[kSpacEncoderMaxChannels];
    float window[kSpacEncoderFftSize];
    float* windowPointer;
    SpacFft* fft;
    // Row j - 1: a delay of j quarter samples, sin and cos of -2π·0.25·j·k/2048 for bin k.
    float fractionalSin[kSpacFractionalRows][kSpacFractionalBins];
    float fractionalCos[kSpacFractionalRows][kSpacFractionalBins];
    SpacSubbandShift shift;
    int16_t bandRow;
    float lateralSpacing; // Dh
    float verticalSpacing; // Dv
    SpacTuning tuning;
    // Work of one analysis call, kept here so a call neither allocates nor needs a large stack.
    float spectraRe[kSpacEncoderMaxChannels][kSpacEncoderFftSize];
    float spectraIm[kSpacEncoderMaxChannels][kSpacEncoderFftSize];
    float frame[kSpacEncoderFftSize];
    float midRe[kSpacUsedBins];
    float midIm[kSpacUsedBins];
    float crossRe[kSpacFractionalBins]; // cross-spectrum of the pair being scanned
    float crossIm[kSpacFractionalBins];
};

struct SplitView {
    const float* re;
    const float* im;
};

// Windows [history, input] of each channel, moves the input into the history and transforms.
void spac_analysis_fft(SpacEncoder* encoder, const float* const* inputs, int channels);
// Main pair (channels 2 and 1): lags L and coherences C per band, and the mid signal.
void spac_impl_align_enc(SpacEncoder* encoder, int* L, float* C, float* quantised);
// Vertical pair: lags V per band (four channels only).
void spac_impl_ele_ana(SpacEncoder* encoder, int* V);
// Front/back flags F from the mid signal against channel 0, given the main-pair lags.
void spac_impl_dir_ana(SpacEncoder* encoder, const int* L, int* F);

// Lag search over bins [lo, hi) of A × conj(B) for lags -maxLag..maxLag (at most 40): values[40 +
// lag] (weighted when weights, also indexed 40 + lag, are given), the best lag and its value (the
// first of equal values in the order 0, +1.., -1..). Returns 1 / (1e-8 + band energy).
float spac_impl_lag_search(SpacEncoder* encoder, SplitView a, SplitView b, int lo, int hi, int maxLag,
    const float* weights, float* values, int* bestLag, float* bestValue);

// p = Σ (Xr·C - Xi·S), q = Σ (Xr·C + Xi·S) over n entries.
void correlation_diffsum(const float* xr, const float* xi, const float* c, const float* s, float* p, float* q,
    int n);
void correlation_diff(const float* xr, const float* xi, const float* c, const float* s, float* p, int n);
void correlation_sum(const float* xr, const float* xi, const float* c, const float* s, float* q, int n);
// O = A × conj(B) (conjugate 1) or A × B over n complex values in split form.
void sigv_cpxmulvectors(const float* ar, const float* ai, const float* br, const float* bi, float* outR,
    float* outI, int n, int conjugate);
