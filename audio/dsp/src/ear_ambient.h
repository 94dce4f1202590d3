// The ear renderer's ambient part: every input's ambient part spread over the decorrelators by
// its weights, each decorrelator merged with its loudspeaker's HRTFs into one partitioned filter
// per ear. An input whose weights stay put is kept apart: its spectra go through one filter per
// ear, the weighted sum of the merged filters, instead of through every decorrelator.
#pragma once

#include <dsp/binaural_ears.h>

#include <cstdint>

struct DecorrData;

struct EarAmbient {
    int numInputs;
    int numAmbient;
    int partitions; // history length and merged filter partitions, at most
    int64_t frame; // frames rendered

    // Per input: windowed halves of this and the last frame, and whether they sound.
    float** half;
    float** overlap;
    float** next;
    uint8_t* live;
    uint8_t* overlapLive;
    float* weights; // numInputs rows of numAmbient: this frame's spreading weights
    float* previousWeights; // the last frame's
    uint8_t* stillFrames; // per input: frames its weights have not changed, at most 255

    // This frame's mix: up to 2·numInputs signals (or their spectra's real and imaginary parts)
    // with their weight rows; per decorrelator, its input as N samples (the first hop written) or
    // the arrays of its new spectrum.
    const float** mixSources;
    const float** mixSourcesIm;
    const float** mixWeights;
    DSPSplitComplex* sourceSpectra;
    float** frames;
    float** outputs;
    float** outputsIm;

    // Decorrelator then HRTF as plain DFTs of hop-tap partitions, c·partitions + p.
    DSPSplitComplex* mergedLeft;
    DSPSplitComplex* mergedRight;
    int32_t* mergedCount; // per decorrelator: partitions holding taps
    int mergedMax;
    DSPSplitComplex* history; // per decorrelator: the last `partitions` input spectra
    uint8_t* historyLive;
    int head; // history slot of this frame

    int keepApart; // inputs are few enough to be kept apart
    // Inputs kept apart, two filter slots each: the weights a slot was made for, its filters
    // (partitions per ear), whether it holds any and the last frame that used it.
    float* keptWeights;
    DSPSplitComplex* keptLeft;
    DSPSplitComplex* keptRight;
    uint8_t* keptValid;
    int64_t* keptLastFrame;
    // Per history slot and input: a kept-apart input's spectrum and its filter slot (-1 none).
    DSPSplitComplex* keptSpectra;
    int8_t* keptSlot;
    uint8_t* keptThisFrame; // per input
    const float** sumSources; // numAmbient: scratch of one filter sum
    const float** sumWeights;
};

namespace dsp_internal {

// Null through out on exhaustion.
void initEarAmbient(
    EarAmbient** out, int numInputs, int numAmbient, int fftSize, int hop, int partitions, int spectrumBins);
// Merges each decorrelator with its target's HRTFs (d's tables set); 0, or 1 on exhaustion.
int prepareEarAmbient(BinauralEarsData* d, DecorrData* decorrelators);
// Adds this frame's ambient terms; at most terms for every history slot and decorrelator plus
// every history slot and input.
void renderEarAmbient(BinauralEarsData* d, const EarSources& sources, int& terms);
int earAmbientMaxTerms(const EarAmbient* ambient);
void freeEarAmbient(EarAmbient* ambient);

} // namespace dsp_internal
