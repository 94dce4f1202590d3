// Low-complexity headphone renderer of point sources: each input is filtered in the alias-free
// STFT domain (hop 128, 129 bins) with an equalised HRTF pair from the HRTF interpolator, gliding
// to a new pair over one frame when its position changes; the inputs' reverb sends feed one
// stereo reverb. The output is the reverb plus the sum of the direct paths.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct AliasFreeSTFT;
struct HrtfInterpolator;
struct Reverb;

constexpr int kDiscreteBinauralBlock = 128;
constexpr int kDiscreteBinauralBins = kDiscreteBinauralBlock + 1;

struct DiscreteBinaural {
    int32_t numInputs;
    int32_t frameSize; // a power of two from 128 to 4096
    int32_t sampleRate;
    DSPSplitComplex* hrtfCurrent; // 2 per input (left, right), 129 bins; 1 + 0j at init
    DSPSplitComplex* hrtfStep; // the same shape: added once per block while moving
    float* moving; // per input: 1 from a set position until the end of the next frame
    AliasFreeSTFT* filterBank; // N = 128, numInputs inputs, 2 outputs
    const float** inputBlocks; // per input: the current block
    float* outputBlocks[2];
    DSPSplitComplex* inputSpectra; // per input, 129 bins
    DSPSplitComplex outputSpectra[2];
    Reverb* reverb;
    HrtfInterpolator* interpolator; // at k·sampleRate/256, k = 0..128
    float* eqGains; // 129: the interpolator's equalisation gains
    const float** inputs; // per input: the owner points these at the input buffers
    float* reverbGains; // per input: current reverb send, 1 at init
    float* reverbGainSteps; // per input: per-sample increment
    float* reverbMix; // frameSize
};

// Builds the renderer for numInputs sources and frames of frameSize samples (a power of two from
// 128 to 4096). Null through out for any other shape or on exhaustion.
void discrete_binaural_init(DiscreteBinaural** out, int sampleRate, int frameSize, int numInputs);
// Input `index` moves to (azimuth, elevation) in degrees with a direct gain and a reverb send:
// the HRTF glides there over the next frame's blocks and the send ramps per sample over the next
// frame. An index outside the inputs is ignored.
void discrete_binaural_set_position(DiscreteBinaural* renderer, int index, float azimuth, float elevation,
    float directGain, float reverbGain);
// Renders one frame of the first count inputs (frameSize samples each) into outputs[0] (left) and
// outputs[1] (right). Audio thread; allocates nothing.
void discrete_binaural_process(
    DiscreteBinaural* renderer, const float* const* inputs, int count, float* const* outputs);
// Null is accepted.
void discrete_binaural_free(DiscreteBinaural* renderer);
