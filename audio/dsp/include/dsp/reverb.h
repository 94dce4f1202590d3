// Stereo reverb of the low-complexity headphone renderer: a pre-delay, a recirculating comb in the
// alias-free STFT domain whose delay and decay depend on frequency (16384, 8192 or 4096 samples),
// and a uniformly partitioned convolution with a 16384-sample decaying noise response per ear in
// which later partitions carry only the low bins.
#pragma once

#include <vdsp/vdsp.h>

#include <cstdint>

struct AliasFreeSTFT;
struct FFTData;

constexpr int kReverbResponseLength = 16384;
constexpr int kReverbMaxChannels = 2;
constexpr int kReverbCombSlots = 128;
constexpr int kReverbRegions = 3;
constexpr int kReverbBlock = 128; // hop of the comb's filter bank
constexpr int kReverbBins = kReverbBlock + 1;

// The renderer's reverb: 24 bands of frequency (Hz) and T60 (s).
constexpr int kDiscreteReverbBands = 24;
extern const float kDiscreteReverbBandHz[kDiscreteReverbBands];
extern const float kDiscreteReverbBandT60[kDiscreteReverbBands];

// The stored impulse response of the left and right channel (generated at build time by the
// same generator as reverb_init without the stored sequence, with the renderer's bands).
extern const float defaultReverbSeq[kReverbMaxChannels * kReverbResponseLength];

struct Reverb {
    AliasFreeSTFT* filterBank; // N = 128, 1 input, 1 output
    int32_t blocksPerSegment; // 32
    DSPSplitComplex combHistory[kReverbCombSlots]; // slots 0-31: 129 bins, 32-63: 30, 64-127: 10
    DSPSplitComplex spectrum; // 129 bins, scratch
    int32_t combPos[kReverbRegions];
    int32_t segmentsPerRegion[kReverbRegions]; // 4, 2, 1
    int32_t regionLimits[kReverbRegions]; // last STFT bin of each region: 9, 29, 128
    float combGains[kReverbBins]; // feedback gain per STFT bin
    int32_t sampleRate;
    int32_t frameSize; // B
    int32_t numInputs;
    int32_t numChannels;
    float* inputBuffer; // B
    float* predelayLine; // P
    int32_t predelayLength; // P
    int32_t predelayPos;
    FFTData* fft; // 2 B points
    float* workBuffer; // 2 B
    float* accumRe; // B + 1
    float* accumIm;
    float*** irRe; // [numPartitions][numChannels]: B + 1 bins of each partition's spectrum
    float*** irIm;
    float** inputSpecRe; // [numPartitions]: ring of past input spectra
    float** inputSpecIm;
    int32_t partitionPos;
    int32_t numPartitions; // 16384 / B
    int32_t* partitionLimits; // bins used by each partition
    float outputScale; // 0.5 / (2 B)
    float** overlap; // numChannels × B
};

// Builds the reverb for frames of B samples (a power of two from 128 to 4096), numInputs summed
// inputs and 1 or 2 output channels; band parameters at numBands frequencies (ascending) give the
// decay (T60, s) and level of each frequency. With useStoredSequence the response is
// defaultReverbSeq, otherwise generated from the bands. Null through out for any other shape or
// on exhaustion. Returns floor(log2(B + 0.5)) - 7.
int reverb_init(Reverb** out, int sampleRate, int numBands, const float* bandFrequencies,
    const float* bandT60, const float* bandGains, float predelayMs, int numInputs, int numChannels,
    int frameSize, int useStoredSequence);
// One frame: the numInputs inputs (B samples each) in, numChannels outputs written (not added).
// Audio thread; allocates nothing.
void reverb_process(Reverb* reverb, const float* const* inputs, float* const* outputs);
// Null is accepted.
void reverb_free(Reverb* reverb);

// count samples of -1 or +1 from MT19937 seeded with seed + 12345.
void fill_buffer_binary_noise(float* buffer, int count, int seed);
// The decaying noise response of numChannels channels (kReverbResponseLength samples each, one
// after the other): per-channel binary noise, the second channel mixed with the first for an
// interaural coherence falling to 0 at 2700 Hz, each of 512 bands decaying at its T60 and scaled
// by its gain. False on exhaustion.
bool reverbGenerateResponse(float* response, int numChannels, int sampleRate, int numBands,
    const float* bandFrequencies, const float* bandT60, const float* bandGains);
// T60 and gain at frequency f: held below the first band and above the last, linear in between.
void reverbParametersAt(float f, int numBands, const float* bandFrequencies, const float* bandT60,
    const float* bandGains, float* t60, float* gain);
