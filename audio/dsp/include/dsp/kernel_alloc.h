// Zeroed heap storage for the kernel records of the DSP and parametric layers; every helper
// returns null on exhaustion and every release helper accepts null.
#pragma once

#include <vdsp/vdsp.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dsp_internal {

// Cache-line aligned, so whole-vector loads of an array never straddle two lines.
template <typename T> T* allocZeroed(size_t count)
{
    constexpr size_t kAlignment = 64;
    const size_t n = count ? count : 1;
    if (n > SIZE_MAX / sizeof(T))
        return nullptr;
    void* p = nullptr;
    if (posix_memalign(&p, kAlignment, n * sizeof(T)) != 0)
        return nullptr;
    return static_cast<T*>(std::memset(p, 0, n * sizeof(T)));
}

// count arrays of length floats each, all zero; null if any allocation fails.
inline float** allocChannels(int count, size_t length)
{
    float** arrays = allocZeroed<float*>(count > 0 ? size_t(count) : 0);
    if (!arrays)
        return nullptr;
    for (int c = 0; c < count; ++c) {
        arrays[c] = allocZeroed<float>(length);
        if (!arrays[c]) {
            for (int k = 0; k < c; ++k)
                std::free(arrays[k]);
            std::free(arrays);
            return nullptr;
        }
    }
    return arrays;
}

inline void freeChannels(float** arrays, int count)
{
    if (!arrays)
        return;
    for (int c = 0; c < count; ++c)
        std::free(arrays[c]);
    std::free(arrays);
}

// A split spectrum of bins zeroed values; both pointers null on failure.
inline bool allocSplit(DSPSplitComplex& z, size_t bins)
{
    z.realp = allocZeroed<float>(bins);
    z.imagp = allocZeroed<float>(bins);
    if (z.realp && z.imagp)
        return true;
    std::free(z.realp);
    std::free(z.imagp);
    z.realp = z.imagp = nullptr;
    return false;
}

inline void freeSplit(DSPSplitComplex& z)
{
    std::free(z.realp);
    std::free(z.imagp);
    z.realp = z.imagp = nullptr;
}

// An array of count split spectra; null if any allocation fails.
inline DSPSplitComplex* allocSplits(int count, size_t bins)
{
    auto* spectra = allocZeroed<DSPSplitComplex>(count > 0 ? size_t(count) : 0);
    if (!spectra)
        return nullptr;
    for (int c = 0; c < count; ++c) {
        if (!allocSplit(spectra[c], bins)) {
            for (int k = 0; k < c; ++k)
                freeSplit(spectra[k]);
            std::free(spectra);
            return nullptr;
        }
    }
    return spectra;
}

inline void freeSplits(DSPSplitComplex* spectra, int count)
{
    if (!spectra)
        return;
    for (int c = 0; c < count; ++c)
        freeSplit(spectra[c]);
    std::free(spectra);
}

inline bool isPowerOfTwo(int n)
{
    return n > 1 && (n & (n - 1)) == 0;
}

} // namespace dsp_internal
