// Renders one frame of the parametric description (per band a direction, a direct-to-total ratio
// and the microphone time shifts) from the microphone spectra to loudspeaker (or virtual
// loudspeaker) spectra and ambient channels: a time-aligned direct signal from the band's
// microphone triplet panned with smoothed gains, ambience from single microphones, and sudden
// onsets moved from the ambient channels back to their dry loudspeakers.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct FixedSpacData;
struct SpatialMetaData;
struct VBAPData;

struct SynthesisData {
    float directShare; // D = 1: direct scaled by D, ambience by 2 - D
    float** micRe; // numMics pointers into the current spectra (not owned)
    float** micIm;
    float** gainTable; // binaural: numSpeakers rows of numDirections, filled by the owner
    VBAPData* vbap; // loudspeakers: set by initVbapForSynth
    float** smoothedGains; // numBands × numSpeakers, zero at creation
    float* vbapGains; // numSpeakers scratch
    float ambientNorm; // sqrt(1 / numAmbient)
    float* eqDirect; // numBands
    float* eqAmbient; // numBands
    float* micEq; // numBands
    float* agcGains; // numBands, 1 at creation; written by the gain control
    float* normExponents; // numNormBands: p
    float* normInverseExponents; // numNormBands: 1/p
    float** speakerGains; // numSpeakers × numBands, the frame's normalised gains
    float* directRe; // numBins
    float* directIm;
    int32_t* ambientMic; // numAmbient: microphone feeding each ambient channel
    float** peakEnv; // numAmbient × numBins, zero at creation
    float** slowEnv;
    float transientGain; // 16 binaural, 4 loudspeakers
    float transientCap; // 1.0 binaural, 0.8 loudspeakers
    int32_t binaural;
    int32_t numSpeakers, numAmbient, numBands, numMics, numBins, numNormBands;
    int32_t horizontalOnly; // loudspeakers within 1° of the horizon
    int32_t numDirections; // 6660 in binaural mode
};

// numBands at most 32 (the equaliser tables), numNormBands at most 15 and below numBands.
// deviceType 0 takes the "trelk0" microphone equaliser, any other "trelk1". Null through out
// otherwise or on exhaustion.
void initSpatialSynthData(SynthesisData** out, int numSpeakers, int numAmbient, int numMics, int numBands,
    int numNormBands, int numBins, bool applyMicEq, bool binaural, int deviceType);
// Null is accepted.
void freeSpatialSynthData(SynthesisData* data);
// VBAP (with the zenith and nadir virtual loudspeakers) over the fixed data's loudspeaker angles:
// 0, or 1 when no set-up exists for them.
int initVbapForSynth(SynthesisData* data, const FixedSpacData* fixed);
void unInitVbapForSynth(SynthesisData* data);
// One frame. metadata: per band the analysed and rotated directions, ratio and time shifts;
// ambientTarget: the loudspeaker that carries each ambient channel. Spectra of numBins bins.
// Audio thread; allocates nothing.
void spatialSynth(SynthesisData* data, const SpatialMetaData* metadata, const FixedSpacData* fixed,
    const DSPSplitComplex* micSpectra, const float* newGainWeight, const float* oldGainWeight,
    DSPSplitComplex* speakerSpectra, DSPSplitComplex* ambientSpectra, const int32_t* ambientTarget);
