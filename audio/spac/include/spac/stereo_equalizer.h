// A stereo pair from two chosen microphones of the array: per band both are scaled so that their
// joint energy matches their share of the energy of all microphones (at most +6 dB).
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct FixedSpacData;
struct SpatialMetaData;

struct StereoEqualizerData {
    int32_t numChannels; // microphones in the array
    int32_t leftMic, rightMic;
    int32_t numBands;
    int32_t* bandFirstBin; // inclusive bin range of each band
    int32_t* bandLastBin;
};

// Bands from the fixed data's band limits (numBands at most the fixed data's). Null through out
// for bad counts, microphones outside the array or on exhaustion.
void initStereEqualizerData(StereoEqualizerData** out, const FixedSpacData* fixed, int numBands,
    int numChannels, int leftMic, int rightMic);
// Null is accepted.
void freeStereoEqualizerData(StereoEqualizerData* data);
// Writes the bins of every non-empty band of outputs[0] (left) and outputs[1] (right) from the
// chosen microphones' spectra, scaled by the metadata's band energies of the last direction
// analysis. Audio thread.
void processStereoEqualizer(const StereoEqualizerData* data, const SpatialMetaData* metadata,
    const DSPSplitComplex* micSpectra, DSPSplitComplex* outputs);
