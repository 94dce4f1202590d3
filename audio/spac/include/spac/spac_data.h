// The state records of the parametric spatial-audio chain of the eight-microphone camera array:
// spectra and signals flowing between its stages, the fixed spatial data (band layout,
// microphone geometry of the array revision, loudspeaker angles, time-shift phase tables) and the
// direction analysis's working state. Created once at a processor's initialisation.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct MicSelector;

// Sizes of the built-in tables: requests beyond them give no record.
constexpr int kSpacMaxMics = 8;
constexpr int kSpacMaxBands = 32;
constexpr int kSpacMaxComponents = 4;
// Time shift d of the phase tables moves a signal by d - kSpacShiftOffset samples.
constexpr int kSpacShiftOffset = 4;

struct CommonSpacData {
    DSPSplitComplex* inputSpectra; // numMics, in microphone slot order (written by the STFT)
    float* newGainWeight; // numBands, 0.5 at creation; rewritten by setGainSmoothing
    float* oldGainWeight; // numBands, 0.5 at creation
    float** speakerSignals; // numSpeakers × hop, zeroed
    float** ambientSignals; // numAmbient × hop, zeroed
    float* leftOut; // hop, zeroed
    float* rightOut;
    float yaw; // listener yaw (radians) stored by the rotation each frame
    DSPSplitComplex* speakerSpectra; // numSpeakers, written by the synthesis
    DSPSplitComplex* ambientSpectra; // numAmbient
    int32_t numAmbient, numSpeakers, numMics, numBands;
};

struct FixedSpacData {
    MicSelector* micSelector; // owned; set by initMicSelectorForSpac, freed by unInitMicSelectorForSpac
    int32_t* bandLimits; // numBands: last FFT bin of each band
    float* bandFrequencies; // numBands: Hz of that bin (23953 for the last band)
    float* bandCenterFrequencies; // numBands, left for the compact-device path to fill
    float* micX; // numMics: direction vector of each microphone slot
    float* micY;
    float* micZ;
    float* speakerAzimuths; // numSpeakers, radians, set by setSpeakerAngles
    float* speakerElevations;
    float** delayCos; // numDelays × (fftSize/2 + 1): phase rotation of a shift of d - 4 samples
    float** delaySin;
    int32_t* micOrder; // numMics: the slot of each input channel
    int32_t numDelays;
    int32_t firstDelayBand; // 5
    int32_t numSpeakers, numMics;
    float azimuthOffset; // radians added to the low-band azimuths (-π/4 for "trelk0")
    int32_t deviceType;
    int32_t* micSlots; // numMics: 0, 1, ..., numMics - 1
    int32_t numBands, numBins; // numBins = fftSize/2 + 1
};

struct AnalysisData {
    float* smoothX; // numBands, energy-weighted direction smoothed over frames
    float* smoothY;
    float* smoothZ;
    float* smoothLength; // numBands, smoothed energy
    float* coherenceRatio; // numBands
    float* coherenceEnergy; // numBands
    float** micReal; // numMics pointers into the current spectra (not owned)
    float** micImag;
    float** micPower; // numMics × numBins
    float** micBandPower; // numMics × numBands
    float* bandEnergy; // numBands
    float* cross1Real; // numBins each
    float* cross1Imag;
    float* cross1Norm;
    float* cross2Real;
    float* cross2Imag;
    float* cross2Norm;
    float* shtCoeffs; // [numSH][numMics][numBands]
    int32_t numMics, numLowBands, numLowBins, numBins, numBands, numSH;
};

// fftSize a positive even size, hop > 0, counts >= 0 with numMics and numBands within the tables.
// Null through out otherwise or on exhaustion.
void initCommonSpacData(
    CommonSpacData** out, int numMics, int numSpeakers, int fftSize, int hop, int numAmbient, int numBands);
// Null is accepted.
void freeCommonSpacData(CommonSpacData* data);

// Band table, the revision's microphone tables (device type 0 "trelk0", any other "trelk1"),
// phase tables of numDelays shifts; micSelector stays null. Null for more than 8 microphones or
// 32 bands, a negative count or an odd or non-positive fftSize.
void initFixedSpatialData(FixedSpacData** out, int numBands, int numMics, int numSpeakers, int numDelays,
    int fftSize, int deviceType);
// Does not free the microphone selector (unInitMicSelectorForSpac first). Null is accepted.
void freeFixedSpatialData(FixedSpacData* data);
// Degrees in, radians stored; an index outside the loudspeakers is ignored.
void setSpeakerAngles(FixedSpacData* data, int index, float azimuthDegrees, float elevationDegrees);

// numLowBins at most 28 (the analysis scratch), numLowBands <= numBands; counts within the tables.
void initAnalysisData(AnalysisData** out, int numMics, int numBands, int numBins, int numLowBands,
    int numLowBins, int deviceType, int numSH);
void freeAnalysisData(AnalysisData* data);
