// Constant data the processors load at initialisation (HRTFs of the 36 virtual loudspeakers,
// their panning gain table, two decorrelator banks), the readers that copy it into kernel
// states, and the capture-device numbers. The tables are generated at build time.
#pragma once

#include <vdsp/vdsp.h>

constexpr int kHrtfLoudspeakers = 36;
constexpr int kHrtfBins = 513; // of a 1024-point FFT
constexpr int kGainTableDirections = 6660; // 180 azimuths × 37 elevations
constexpr int kDecorrelatorBins = 2049; // of a 4096-point FFT
constexpr int kDecorrelators12 = 12;
constexpr int kDecorrelators8 = 8;

// Degrees; azimuth positive to the left, elevation up.
extern const float PROCESSOR_HRTF_AZIMUTH[kHrtfLoudspeakers];
extern const float PROCESSOR_HRTF_ELEVATION[kHrtfLoudspeakers];
// Rows of 513 bins: the plain DFT of each loudspeaker's ear response.
extern const float PROCESSOR_HRTF_LEFT_RE[kHrtfLoudspeakers * kHrtfBins];
extern const float PROCESSOR_HRTF_LEFT_IM[kHrtfLoudspeakers * kHrtfBins];
extern const float PROCESSOR_HRTF_RIGHT_RE[kHrtfLoudspeakers * kHrtfBins];
extern const float PROCESSOR_HRTF_RIGHT_IM[kHrtfLoudspeakers * kHrtfBins];
// Rows of 6660 directions (elevation index × 180 + azimuth index) per loudspeaker.
extern const float PROCESSOR_GAINTABLE_36CH[kHrtfLoudspeakers * kGainTableDirections];
// Rows of 2049 bins per decorrelator.
extern const float PROCESSOR_DECORRELATOR_12CH_RE[kDecorrelators12 * kDecorrelatorBins];
extern const float PROCESSOR_DECORRELATOR_12CH_IM[kDecorrelators12 * kDecorrelatorBins];
extern const float PROCESSOR_DECORRELATOR_8CH_RE[kDecorrelators8 * kDecorrelatorBins];
extern const float PROCESSOR_DECORRELATOR_8CH_IM[kDecorrelators8 * kDecorrelatorBins];

// Copies `bins` bins of the first `loudspeakers` HRTF rows into left[i] and right[i] and writes
// each loudspeaker's direction in radians. Returns 0, or 1 with nothing copied for a request
// beyond the tables (more than 36 loudspeakers or 513 bins); a count below 1 copies nothing.
int ReadHrtfFilters(DSPSplitComplex* left, DSPSplitComplex* right, int bins, int loudspeakers,
    float* azimuths, float* elevations);
// Copies `directions` gains of row i into rows[i] for the first `loudspeakers` rows; 1 beyond
// 36 rows or 6660 directions.
int ReadGainTables(float** rows, int loudspeakers, int directions);
// The 8-channel bank for 8 channels or fewer, else the 12-channel one; 1 beyond 12 channels or
// 2049 bins.
int ReadDecorrFilters(DSPSplitComplex* filters, int bins, int channels);

// "trelk0" 0, "trelk1" 1, "trelk1AnalysisMicEq" 2, anything else 3 (exact, case-sensitive).
int cDevType2iDevType(const char* name);
