// Helpers shared by the ear renderer's direct and ambient parts.
#pragma once

#include <dsp/binaural_ears.h>

#include "dsp_vector.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace dsp_internal {

inline bool silentSpectrum(const DSPSplitComplex& x, int bins)
{
    return isSilent(x.realp, bins) && isSilent(x.imagp, bins);
}

// out = x with band b's bins scaled by gain(b); bins past the last band read 0.
template <typename Gain>
void weightBands(
    const DSPSplitComplex& x, const int32_t* limits, int bands, int bins, Gain gain, DSPSplitComplex& out)
{
    const float* __restrict inRe = x.realp;
    const float* __restrict inIm = x.imagp;
    float* __restrict outRe = out.realp;
    float* __restrict outIm = out.imagp;
    int n = 0;
    for (int b = 0; b < bands && n < bins; ++b) {
        const float g = gain(b);
        const int last = std::min(int(limits[b]), bins - 1);
        for (; n <= last; ++n) {
            outRe[n] = inRe[n] * g;
            outIm[n] = inIm[n] * g;
        }
    }
    for (; n < bins; ++n)
        outRe[n] = outIm[n] = 0.0f;
}

inline void addTerm(BinauralEarsData* d, int& count, const DSPSplitComplex& x, const DSPSplitComplex& left,
    const DSPSplitComplex& right)
{
    assert(count < d->maxTerms);
    d->terms[count++] = { x.realp, x.imagp, left.realp, left.imagp, right.realp, right.imagp };
}

// The first hop of the padded frame (its second half stays zero) into spectrum.
inline void transformPadded(BinauralEarsData* d, DSPSplitComplex& spectrum)
{
    fftExecute(d->fft, d->padded, spectrum.realp, spectrum.imagp);
}

} // namespace dsp_internal
