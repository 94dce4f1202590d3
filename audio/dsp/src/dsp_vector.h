// Small vector loops shared by the kernels, written so the compiler vectorises them.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>
#include <cstring>

namespace dsp_internal {

// True when every value is +0. The bit patterns are OR-ed in blocks so the scan vectorises; a -0
// counts as sound, which only costs a skipped shortcut.
inline bool isSilent(const float* x, int n)
{
    int k = 0;
    for (; k + 64 <= n; k += 64) {
        uint32_t bits[64];
        std::memcpy(bits, x + k, sizeof(bits));
        uint32_t any = 0;
        for (uint32_t b : bits)
            any |= b;
        if (any)
            return false;
    }
    for (; k < n; ++k)
        if (x[k] != 0.0f)
            return false;
    return true;
}

// acc += a·b over n complex values in split form.
inline void complexMultiplyAccumulate(
    const DSPSplitComplex& a, const DSPSplitComplex& b, DSPSplitComplex& acc, int n)
{
    const float* __restrict ar = a.realp;
    const float* __restrict ai = a.imagp;
    const float* __restrict br = b.realp;
    const float* __restrict bi = b.imagp;
    float* __restrict cr = acc.realp;
    float* __restrict ci = acc.imagp;
    for (int k = 0; k < n; ++k) {
        cr[k] += ar[k] * br[k] - ai[k] * bi[k];
        ci[k] += ar[k] * bi[k] + ai[k] * br[k];
    }
}

} // namespace dsp_internal
