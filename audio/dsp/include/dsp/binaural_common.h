// Buffers shared along the headphone rendering chain of channel-based input, and the split of
// each source into a direct and an ambient part.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct CommonBinauralData {
    DSPSplitComplex* inputSpectra; // per input: the current frame's spectrum (written by the STFT)
    float yaw; // listener yaw in radians, written by the rotation each frame
    uint8_t* distanceEnabled; // per input: 1 when its gains follow its distance
    float* directGains; // per input
    float* ambientGains; // per input
    DSPSplitComplex* speakerSpectra; // per virtual loudspeaker
    DSPSplitComplex* ambientSpectra; // per ambient channel
    float** speakerSignals; // per virtual loudspeaker: one hop
    float** ambientSignals; // per ambient channel: one hop
    float* leftOut; // one hop each: the binaural frame
    float* rightOut;
    int numAmbient;
    int numSpeakers;
    int numInputs;
};

// Spectra hold fftSize/2 + 1 bins (not cleared); signals, gains and flags start at zero. Null
// through out for a count below 0, an fftSize that is not a power of two, a hop below 1 or
// exhaustion.
void initCommonBinauralData(
    CommonBinauralData** out, int numInputs, int numSpeakers, int fftSize, int hopSize, int numAmbient);
void freeCommonBinauralData(CommonBinauralData* data);

// Direct and ambient gain of each input from its direct-to-total ratio, or from its distance
// (clamped to 0.25..100 m; NaN reads as 1 m) where distanceEnabled is set; both scaled by
// channelGains[i] when given.
void computeDirAmbGains(const float* ratios, const float* distances, const uint8_t* distanceEnabled,
    float* directGains, float* ambientGains, int numAmbient, int numInputs, const float* channelGains);
