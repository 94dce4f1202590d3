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

// One set of the loops for one vector width.
struct EarLoops {
    const char* name;
    void (*accumulate)(const EarTerm*, int, DSPSplitComplex&, DSPSplitComplex&, int);
    void (*mix)(const float* const*, const float* const*, int, float* const*, int, int);
};

// Every set this processor runs, plain first and the one in use last, so tests can hold each
// against the plain loops.
int earLoopVariants(const EarLoops** variants);

} // namespace dsp_internal
