// First half of the low-complexity synthesis chain: the common frame, band and bin layout, the
// selection of the microphones nearest the listener's ears, and the ring of frames that keeps,
// per 128-sample block, the hybrid spectra of the two chosen microphones and, per band, their
// energies, cross-spectrum and the energy of all microphones, with the frame's spatial metadata.
#pragma once

#include <dsp/alias_free_stft.h>
#include <dsp/spatial_metadata.h>

#include <cstdint>

constexpr int kSynthesisBlockSize = 128;
constexpr int kSynthesisBins = 133; // 129 bins of the 256-point bank, bins 1..4 split in two

struct CommonSynthesisData {
    int32_t blockSize; // 128
    int32_t numBins; // 133
    int32_t frameSize; // B
    int32_t blocksPerFrame; // B / 128
    int32_t numChannels;
    int32_t numBands;
    int32_t* bandFirstBin;
    int32_t* bandLastBin; // inclusive; below the first bin for an empty band
    float* bandCentreHz;
    float* binCentreHz; // 133
    float sampleRate;
};

struct NearestEarSelector {
    float* micVectors; // x, y, z per microphone
    SpatialMetaData* micDirections; // the microphones' directions; rotated at each selection
    int32_t count; // microphones considered
    int32_t leftMic; // -1 before the first selection
    int32_t rightMic;
};

struct SynthesisBlockSpectra {
    DSPSplitComplex left; // 133 bins of the left-ear microphone
    DSPSplitComplex right;
};

struct SynthesisFrame {
    SynthesisBlockSpectra* blockSpectra; // blocksPerFrame
    SpatialMetaData** metadata; // metadataPerFrame records of numBands entries
    float* energies[2]; // per band: left-ear and right-ear microphone
    float* crossRe; // per band: left times conj(right)
    float* crossIm;
    float* totalEnergy; // per band, all microphones
    SynthesisFrame* next;
};

struct SynthesisFramesBuffer {
    int32_t blocksPerFrame;
    int32_t metadataPerFrame;
    int32_t numFrames; // R = W + E
    int32_t windowFrames; // W = 4096 / B
    int32_t writePos;
    int32_t metadataPos;
    int32_t windowStart;
    int32_t outputPos;
    SynthesisFrame* frames;
    int32_t delayPos;
    int32_t delayLength; // D
    float** delayLines;
    float** blockInputs;
    AliasFreeSTFT* filterBank;
    DSPSplitComplex* channelSpectra;
    int32_t numChannels;
    int32_t currentLeft;
    int32_t currentRight;
    int32_t nextLeft;
    int32_t nextRight;
    int32_t sweepBin; // 0 when no change is in progress, else 1..132
    float sweepFraction;
    float sweepStep; // 0.25
    int32_t outputOffset; // W / 2 - 1
};

// The layout for frames of 256, 512, 1024 or 2048 samples, 1 to 32 channels and at least one band
// (upper limits in Hz). Null through out for anything else or when memory runs out.
void initCommonSynthesisData(CommonSynthesisData** out, int numChannels, int frameSize, int numBands,
    const float* bandLimitsHz, float sampleRate);
// Derives the band bins and centres from numBands upper limits (the last step of the init).
void updateCommonSynthesisDataFreqBandLimitsHz(CommonSynthesisData* common, const float* bandLimitsHz);
void freeCommonSynthesisData(CommonSynthesisData* common);

// numMics directions in radians (not finite: 0); the first two only when compact. Null for no
// microphones (two when compact) or when memory runs out.
void initNearestEarSelector(NearestEarSelector** out, int numMics, const float* micAzimuths,
    const float* micElevations, bool compact);
// Re-picks leftMic and rightMic for the listener's orientation in degrees (not finite: 0).
void selectNearestEars(NearestEarSelector* selector, float yaw, float pitch, float roll);
void freeNearestEarSelector(NearestEarSelector* selector);

// The ring for the common data's layout (at least two channels). Null on bad arguments or when
// memory runs out.
void initSynthesisFramesBuffer(
    SynthesisFramesBuffer** out, const CommonSynthesisData* common, int metadataPerFrame);
// One slot's arrays (used by the ring's init); false when memory runs out.
bool initSynthesisFrameData(SynthesisFrame* slot, int numBands, int blocksPerFrame, int metadataPerFrame);
void freeSynthesisFrameData(SynthesisFrame* slot, int metadataPerFrame, int blocksPerFrame);
// Takes in one frame: numChannels inputs of B samples (samples that are not finite are set to 0
// in place), the frame's metadata (numBands entries) and the ear pair to use (ignored when either
// is not a channel). Audio thread; no allocation.
void inputOneSynthesisFrame(SynthesisFramesBuffer* buffer, const CommonSynthesisData* common,
    float* const* inputs, const SpatialMetaData* metadata, const int32_t* earSelection);
// The block spectra of the slot mixed next.
const SynthesisBlockSpectra* getCurrentOutputAudioFrame(const SynthesisFramesBuffer* buffer);
void freeSynthesisFramesBuffer(SynthesisFramesBuffer* buffer);
