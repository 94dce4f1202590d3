// The parametric chain's per-band equalisers (32 bands): the direct and ambient synthesis gains
// and each array revision's microphone response correction. Shared with the processors, which
// hand them on as static metadata.
#pragma once

constexpr int kSpacEqualizerBands = 32;

extern const float PROCESSOR_EQ_DIRECT[kSpacEqualizerBands];
extern const float PROCESSOR_EQ_AMBIENT[kSpacEqualizerBands];
extern const float PROCESSOR_EQ_MIC_TRELK0[kSpacEqualizerBands];
extern const float PROCESSOR_EQ_MIC_TRELK1[kSpacEqualizerBands];
