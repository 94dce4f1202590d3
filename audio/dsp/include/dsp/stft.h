// Short-time Fourier analysis and synthesis: sine windows, frames of N = 2·hop samples, one
// spectrum of N/2 + 1 bins per channel and hop. Analysis then synthesis of an unchanged spectrum
// reproduces the input one hop later (the first hop out is silence).
#pragma once

#include <dsp/fft.h>

struct STFTData {
    float** input; // per channel: the owner's buffer of one hop of new samples (not owned)
    float** history; // per channel: the previous hop
    float* window; // N analysis window values
    float* frame; // N work samples
    FFTData* fft;
    int hop;
    int channels;
};

struct ISTFTData {
    float** overlapA; // per channel of group A: the second half of the last frame
    float** overlapB; // the same for group B
    float* window; // N synthesis window values, 1/(2N) included
    float* frame; // N work samples
    FFTData* fft;
    int hop;
    int channelsA;
    int channelsB;
};

// Creates the analysis state for channels inputs; N must be 2·hop and a power of two. Stores null
// through out when the sizes break that rule or memory runs out. The owner fills input[c] before
// each stft call.
void initSTFT(STFTData** out, int n, int hop, int channels);
// Analyses one hop of the first `channels` inputs (at most the count given at creation) into
// spectra[c] (N/2 + 1 bins each, caller's storage). With mute set, or a gain of exactly 0 for a
// channel, that spectrum is zeroed without a transform; the history advances in every case. The
// gains (optional, one per channel) select silence only and never scale. Audio thread; no allocation.
void stft(STFTData* stft, DSPSplitComplex* spectra, int channels, int mute, const float* gains);
void freeSTFT(STFTData* stft);

// Creates the synthesis state for two independent channel groups (either may be 0 channels).
void initISTFT(ISTFTData** out, int n, int hop, int channelsA, int channelsB);
// Synthesises one hop per channel of each group into outputs (overwritten) by windowed overlap-add.
// The spectra are consumed (used as work space). Counts above the creation counts are clamped.
void istft(ISTFTData* istft, DSPSplitComplex* spectraA, float** outputsA, int countA,
    DSPSplitComplex* spectraB, float** outputsB, int countB);
void freeISTFT(ISTFTData* istft);
