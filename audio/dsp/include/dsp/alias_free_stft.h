// Alias-free short-time Fourier transform: a weighted overlap-add bank of hop N with a 2N-point
// FFT (N + 1 bins) and windows of 10 N taps, so that per-bin gains may change every frame without
// audible time aliasing. Analysis then synthesis of an unchanged spectrum gives the input 9 N
// samples later (4 N with the low-delay windows). An optional hybrid stage splits bins 1 to 4 in
// two each (N + 5 bins) and delays every bin by three frames.
#pragma once

#include <dsp/fft.h>

struct HybridFilterBank {
    int numInputs;
    int numOutputs;
    int hopSize;
    DSPSplitComplex* history; // numInputs × 7 spectra of N + 1 bins, input-major
    int historyPos; // slot written last
};

struct AliasFreeSTFT {
    int numInputs;
    int numOutputs;
    int hopSize; // N
    int windowLength; // 10 N
    int lowDelay;
    int inputPos; // block of the input histories written next, 0..9
    int outputPos; // block of the output accumulators cleared next, 0..9
    int numBlocks; // 10
    float* analysisWindow;
    float* synthesisWindow;
    float** inputHistory; // per input: ring of the last 10 blocks
    float* fftBuffer; // 2 N folded samples
    float** outputAccumulator; // per output: overlap-add ring of 10 blocks
    HybridFilterBank* hybrid; // present when hybridEnabled
    int hybridEnabled;
    FFTData* fft; // 2 N points
};

// Creates the bank for N in {32, 64, 128, 256, 512, 1024}; stores null through out for any other
// N, negative counts or when memory runs out. Either count may be 0 (analysis or synthesis only).
void aliasFreeSTFTinit(
    AliasFreeSTFT** out, int hopSize, int numInputs, int numOutputs, int lowDelay, int hybrid);
// Analyses N new samples of every input into spectra[c] (N + 1 bins, N + 5 with the hybrid
// stage; the caller's storage). Audio thread; no allocation.
void aliasFreeSTFTforward(AliasFreeSTFT* stft, const float* const* inputs, DSPSplitComplex* spectra);
// Synthesises N samples of every output from spectra[c] (consumed: merged and used as work
// space) into outputs[c].
void aliasFreeSTFTinverse(AliasFreeSTFT* stft, DSPSplitComplex* spectra, float* const* outputs);
void aliasFreeSTFTfree(AliasFreeSTFT* stft);

// The hybrid stage alone (aliasFreeSTFTinit makes and runs it).
void hybridFilterBankInit(HybridFilterBank** out, int hopSize, int numInputs, int numOutputs);
// Splits bins 1 to 4 of every input spectrum (N + 1 bins in, N + 5 out, in place).
void hybridFilterBankForward(HybridFilterBank* bank, DSPSplitComplex* spectra);
void hybridFilterBankFree(HybridFilterBank* bank);
