// Built-in tables of the parametric chain: band frequencies, the microphone geometry of both
// array revisions, the synthesis equalisers and (generated at build time) the high-band encoding
// coefficients.
#pragma once

#include <spac/spac_data.h>
#include <spac/spac_equalizers.h>

#include <cstdint>

extern const float PROCESSOR_FREQ_BANDS_HZ[kSpacMaxBands];

extern const int32_t PROCESSOR_MIC_ORDER_TRELK0[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_X_TRELK0[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_Y_TRELK0[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_Z_TRELK0[kSpacMaxMics];
extern const int32_t PROCESSOR_MIC_ORDER_TRELK1[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_X_TRELK1[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_Y_TRELK1[kSpacMaxMics];
extern const float PROCESSOR_MIC_DIRS_Z_TRELK1[kSpacMaxMics];

static_assert(kSpacEqualizerBands == kSpacMaxBands, "one equaliser gain per band");

// [component][microphone slot][band]: omnidirectional, x, y, z.
constexpr int kShtCoeffsSize = kSpacMaxComponents * kSpacMaxMics * kSpacMaxBands;
extern const float SHT_COEFFS_HF_BANDS_TRELK0[kShtCoeffsSize];
extern const float SHT_COEFFS_HF_BANDS_TRELK1[kShtCoeffsSize];
