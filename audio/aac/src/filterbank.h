// Filter bank of the AAC decoder: IMDCT (through an N/4-point complex FFT), block switching
// windows (sine and Kaiser-Bessel-derived) with overlap-add.
#pragma once

#include <cstdint>

namespace aac {

// One complex FFT size (16 to 512, a power of 2) with its tables, split real/imaginary,
// forward direction. A radix-4 first pass, radix-4 stages, and a radix-2 stage to close
// when the size is not a power of 4.
struct FftPlan {
    int n;
    // Where the first pass stores the four outputs of inputs r + {0, 1, 2, 3} n/4 (r < n/4).
    uint16_t firstPos[128];
    // Per radix-4 stage of length L (16, 64, ...): w^k, w^2k, w^3k for k < L/4, w = exp(-j 2 pi / L),
    // as six runs (real, imaginary) of L/4; then w^k, k < n/2, for a closing radix-2 stage.
    alignas(16) float tw[1024];
};

// IMDCT of N = 2048 or 256: twiddles exp(-j 2 pi (k + 1/8) / N) for the pre- and
// post-rotation (the post-rotation carries the 2/N scale).
struct ImdctPlan {
    int n;
    FftPlan fft;
    alignas(16) float preCos[512];
    alignas(16) float preSin[512];
    alignas(16) float postCos[512];
    alignas(16) float postSin[512];
};

struct FILTERBANKINFO {
    ImdctPlan longPlan;
    ImdctPlan shortPlan;
    float sineLong[1024];
    float sineShort[128];
    float kbd_long[1024];
    float kbd_short[128];
    const float* longWindow[2];   // by window_shape: 0 sine, 1 KBD (rising halves)
    const float* shortWindow[2];
    float longFall[2][1024];  // the falling halves, longFall[s][n] = longWindow[s][1023 - n]
    float shortFall[2][128];
    float stopRise[2][1024];   // first half of a LONG_STOP block, by the previous shape
    float startFall[2][1024];  // second half of a LONG_START block
};

class CFilterBank {
public:
    static void Init(FILTERBANKINFO* info);
    static void End(FILTERBANKINFO* info);
    // spec: 1024 window-ordered lines (used as work space); overlap: 1024 floats carried
    // between blocks; out: 1024 time samples.
    static void IFilterBank(const FILTERBANKINFO* info, int windowSequence, int windowShape, int prevWindowShape,
                            float* spec, float* overlap, float* out);
};

// x[n] = (2/N) sum_k X[k] cos(2 pi / N (n + n0)(k + 1/2)), n0 = (N/2 + 1)/2, n < N.
void IMDCT(const ImdctPlan* plan, const float* in, float* out);

}  // namespace aac
