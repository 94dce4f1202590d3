// Per-band direction and direct-to-total ratio of the eight-microphone array, once per frame:
// low bands from the active intensity of sum and difference patterns, high bands from the
// energy-weighted encoding; the ratio is the smaller of the direction's stability over time and
// the best time-aligned coherence of the band's microphone triplet above a diffuse field's.
#pragma once

#include <vdsp/vdsp.h>

struct AnalysisData;
struct FixedSpacData;
struct SpatialMetaData;

// Writes each band's azimuth, elevation (radians), ratio, energies and the best time shifts of
// the triplet's two pairs into the metadata (at most its entries). spectra: the microphones in
// slot order. The fixed data's microphone selector must exist. Audio thread; allocates nothing.
void directionAnalysis(AnalysisData* analysis, SpatialMetaData* metadata, const FixedSpacData* fixed,
    const DSPSplitComplex* spectra);
// For transmitted directions: only the band energies and time shifts, read at the metadata's
// azimuths and elevations as they stand; keeps no state.
void directionAnalysisDecoder(AnalysisData* analysis, SpatialMetaData* metadata, const FixedSpacData* fixed,
    const DSPSplitComplex* spectra);
