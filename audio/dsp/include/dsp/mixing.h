// Second half of the low-complexity synthesis chain: per band, a 2 × 2 complex matrix that maps
// the left-ear and right-ear microphones onto the binaural covariance the listener should hear
// (direct sound through the HRTF pair of the analysed direction, ambience with the diffuse
// field's interaural coherence), and the mixer that glides to it over a frame and synthesises
// both ears with the alias-free STFT.
#pragma once

#include <dsp/alias_free_stft.h>
#include <dsp/hrtf_interpolator.h>
#include <dsp/synthesis_frames.h>

// Per band, row k (ear) of a matrix: [k][0] Re M[k][0], [k][1] Im M[k][0], [k][2] Re M[k][1],
// [k][3] Im M[k][1]; column 0 is the left-ear microphone.
struct MixingMatrices {
    float* rows[2][4];
};

struct MixingData {
    MixingMatrices coefficients; // the target, zero at init
    HrtfInterpolator* interpolator; // at the band centres
    float* coherence; // per band: diffuse-field interaural coherence
    float* eqGains; // per band
    float* targetGains; // eqGains times the device gains
    int numBands;
};

struct OutputMixer {
    AliasFreeSTFT* filterBank; // N = 128, no inputs, 2 outputs, hybrid
    DSPSplitComplex outSpectra[2]; // 133 bins each
    MixingMatrices current; // in use, zero at init
    MixingMatrices steps; // per block
    int numBands;
};

// deviceGains: one per band. Null through out on bad arguments or when memory runs out.
void initMixingData(MixingData** out, const CommonSynthesisData* common, const float* deviceGains);
// Writes the target matrix of every band from the statistics window of the ring, with the
// window's directions turned by the listener's orientation in degrees (not finite: 0).
void formulateMixingCoefficients(MixingData* mixing, const CommonSynthesisData* common,
    SynthesisFramesBuffer* frames, float yaw, float pitch, float roll);
void freeMixingData(MixingData* mixing);

void initOutputMixer(OutputMixer** out, const CommonSynthesisData* common);
// Synthesises one frame of both ears (frameSize samples each) from the block spectra, gliding the
// matrices from the current to the target in blocksPerFrame equal steps.
void mixOutput(OutputMixer* mixer, const CommonSynthesisData* common, const MixingMatrices* target,
    const SynthesisBlockSpectra* blocks, float* const* outputs);
void freeOutputMixer(OutputMixer* mixer);
