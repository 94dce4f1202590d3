// The ear renderer's inner loops, run on the widest vectors the processor has (chosen once when
// the library loads); results differ from plain loops only in rounding.
#pragma once

#include <dsp/binaural_ears.h>

namespace dsp_internal {

// left = Σ terms[t].x · terms[t].left and right likewise over bins complex values in split form
// (both overwritten; zero for no terms).
void accumulateEarTerms(
    const EarTerm* terms, int count, DSPSplitComplex& left, DSPSplitComplex& right, int bins);

// outputs[c][k] = Σ_j weights[j][c] · sources[j][k] for c < channels and k < n (overwritten);
// weights[j] holds one weight per channel.
void mixChannels(const float* const* sources, const float* const* weights, int count, float* const* outputs,
    int channels, int n);

} // namespace dsp_internal
