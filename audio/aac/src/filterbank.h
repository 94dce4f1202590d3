// Filter bank of the AAC decoder: IMDCT (through an N/4-point complex FFT), block switching
// windows (sine and Kaiser-Bessel-derived) with overlap-add.
#pragma once

#include <cstdint>

namespace aac {

// One complex FFT size with its tables (split real/imaginary, forward direction).
struct FftPlan {
    int n;
    uint16_t bitrev[512];
    // Twiddles of the stages of length 8 to n, each stage's half-length run contiguous:
    // cos(2 pi j / len) and -sin(2 pi j / len), j < len / 2.
    float twCos[512];
    float twSin[512];
};

// IMDCT of N = 2048 or 256: twiddles exp(-j 2 pi (k + 1/8) / N) for the pre- and
// post-rotation (the post-rotation carries the 2/N scale).
struct ImdctPlan {
    int n;
    FftPlan fft;
    float preCos[512];
    float preSin[512];
    float postCos[512];
    float postSin[512];
};

struct FilterBankInfo {
    ImdctPlan longPlan;
    ImdctPlan shortPlan;
    float sineLong[1024];
    float sineShort[128];
    float kbdLong[1024];
    float kbdShort[128];
    const float* longWindow[2];   // by window_shape: 0 sine, 1 KBD (rising halves)
    const float* shortWindow[2];
};

class CFilterBank {
public:
    static void Init(FilterBankInfo* info);
    static void End(FilterBankInfo* info);
    // spec: 1024 window-ordered lines (used as work space); overlap: 1024 floats carried
    // between blocks; out: 1024 time samples.
    static void IFilterBank(const FilterBankInfo* info, int windowSequence, int windowShape, int prevWindowShape,
                            float* spec, float* overlap, float* out);
};

// x[n] = (2/N) sum_k X[k] cos(2 pi / N (n + n0)(k + 1/2)), n0 = (N/2 + 1)/2, n < N.
void IMDCT(const ImdctPlan* plan, const float* in, float* out);

}  // namespace aac
