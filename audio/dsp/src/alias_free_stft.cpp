// Weighted overlap-add filter bank with windows decimated from the 10240-tap prototypes.
#include <dsp/alias_free_stft.h>

#include <dsp/kernel_alloc.h>
#include <dsp/lc_tables.h>

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

// Window length in hops: the input history and the output accumulator are both rings of 10 blocks
// of hopSize samples.
constexpr int kBlocks = 10;

// The window takes every step-th tap, with step = kProtoFilterTaps / 10 / n; with the 10240-tap
// prototypes, n = 1024 gives step 1 and n = 32 gives step 32.
bool supportedHop(int n)
{
    return n == 32 || n == 64 || n == 128 || n == 256 || n == 512 || n == 1024;
}

// Both windows from the prototype decimated by 1024 / N: the symmetric one reversed in both, the
// low-delay one as it is in synthesis and reversed in analysis.
void buildWindows(AliasFreeSTFT* s)
{
    // Example: with n = 256 and 10240 taps, step is 4 and length is 2560, so the last tap read is
    // 4 * 2559 = 10236.
    const int n = s->hopSize, length = s->windowLength, step = kProtoFilterTaps / kBlocks / n;
    const float* proto = s->lowDelay ? protoFilter1024LD : protoFilter1024;
    // sqrt(0.5 / (2n)) times the normaliser of the chosen prototype; for n = 64 the root is
    // sqrt(0.5 / 128) = 0.0625.
    const float scale = std::sqrt(0.5f / float(2 * n)) * PROTO_FILTER_NORMALISER[s->lowDelay ? 1 : 0];
    for (int k = 0; k < length; ++k) {
        const float value = proto[step * k] * scale;
        s->analysisWindow[length - 1 - k] = value;
        s->synthesisWindow[s->lowDelay ? k : length - 1 - k] = value;
    }
}

} // namespace

void aliasFreeSTFTinit(
    AliasFreeSTFT** out, int hopSize, int numInputs, int numOutputs, int lowDelay, int hybrid)
{
    // *out is cleared first, so every early return leaves the caller with a null pointer.
    assert(out);
    *out = nullptr;
    if (!supportedHop(hopSize) || numInputs < 0 || numOutputs < 0)
        return;
    // The zeroed allocation leaves inputPos and outputPos at 0 and every pointer not yet allocated
    // null before the cleanup below can run.
    auto* s = allocZeroed<AliasFreeSTFT>(1);
    if (!s)
        return;
    s->numInputs = numInputs;
    s->numOutputs = numOutputs;
    s->hopSize = hopSize;
    s->windowLength = kBlocks * hopSize;
    s->lowDelay = lowDelay ? 1 : 0;
    s->numBlocks = kBlocks;
    s->hybridEnabled = hybrid ? 1 : 0;
    const size_t length = size_t(s->windowLength);
    s->analysisWindow = allocZeroed<float>(length);
    s->synthesisWindow = allocZeroed<float>(length);
    s->inputHistory = allocChannels(numInputs, length);
    s->fftBuffer = allocZeroed<float>(size_t(2 * hopSize));
    s->outputAccumulator = allocChannels(numOutputs, length);
    fftCreate(&s->fft, 2 * hopSize);
    if (s->hybridEnabled)
        hybridFilterBankInit(&s->hybrid, hopSize, numInputs, numOutputs);
    // Every allocation is checked together; on any failure the partly built object goes to
    // aliasFreeSTFTfree and *out stays null.
    if (!s->analysisWindow || !s->synthesisWindow || !s->inputHistory || !s->fftBuffer
        || !s->outputAccumulator || !s->fft || (s->hybridEnabled && !s->hybrid)) {
        aliasFreeSTFTfree(s);
        return;
    }
    buildWindows(s);
    *out = s;
}

void aliasFreeSTFTforward(AliasFreeSTFT* s, const float* const* inputs, DSPSplitComplex* spectra)
{
    const int n = s->hopSize;
    for (int c = 0; c < s->numInputs; ++c) {
        float* history = s->inputHistory[c];
        // The newest hop overwrites ring slot inputPos, which held the oldest block.
        std::memcpy(history + size_t(s->inputPos) * size_t(n), inputs[c], size_t(n) * sizeof(float));
        float* __restrict fold = s->fftBuffer;
        std::memset(fold, 0, size_t(2 * n) * sizeof(float));
        // The oldest block meets window block 0, the newest window block 9.
        int b = s->inputPos + 1 == kBlocks ? 0 : s->inputPos + 1;
        for (int j = 0; j < kBlocks; ++j) {
            const float* __restrict window = s->analysisWindow + size_t(j) * size_t(n);
            const float* __restrict block = history + size_t(b) * size_t(n);
            // Even window blocks add into the first n samples and odd ones into the second n,
            // folding the 10n-sample product into the 2n-sample FFT input.
            float* __restrict half = fold + ((j & 1) ? n : 0);
            for (int k = 0; k < n; ++k)
                half[k] += window[k] * block[k];
            b = b + 1 == kBlocks ? 0 : b + 1;
        }
        fftExecute(s->fft, fold, spectra[c].realp, spectra[c].imagp);
    }
    // The ring position advances once after all channels, so every channel writes and reads the
    // same slot in a call.
    s->inputPos = s->inputPos + 1 == kBlocks ? 0 : s->inputPos + 1;
    // The hybrid stage runs on the whole spectra array only after every channel's FFT is done.
    if (s->hybridEnabled)
        hybridFilterBankForward(s->hybrid, spectra);
}

namespace {

// Bins 1..8 of a hybrid spectrum back to bins 1..4, the rest moved down: N + 5 bins to N + 1.
void mergeHybrid(float* v, int n)
{
    // Bins 1..8 are summed in pairs into bins 1..4, in increasing order, so each read comes before
    // its bin is overwritten.
    v[1] = v[1] + v[2];
    v[2] = v[3] + v[4];
    v[3] = v[5] + v[6];
    v[4] = v[7] + v[8];
    // n - 4 floats move from bin 9 to bin 5, i.e. bins 9..n+4 become 5..n; memmove is needed
    // because the ranges overlap. Example n = 64: 69 bins become 65.
    std::memmove(v + 5, v + 9, size_t(n - 4) * sizeof(float));
}

} // namespace

void aliasFreeSTFTinverse(AliasFreeSTFT* s, DSPSplitComplex* spectra, float* const* outputs)
{
    const int n = s->hopSize;
    const size_t hop = size_t(n);
    for (int c = 0; c < s->numOutputs; ++c) {
        if (s->hybridEnabled) {
            // The merge works in place, so the caller's spectra are changed by the inverse.
            mergeHybrid(spectra[c].realp, n);
            mergeHybrid(spectra[c].imagp, n);
        }
        float* frame = s->fftBuffer;
        ifftExecute(s->fft, spectra[c].realp, spectra[c].imagp, frame);
        // For the low-delay window the two halves of the inverse frame trade places before
        // windowing.
        if (s->lowDelay) {
            for (int k = 0; k < n; ++k) {
                const float t = frame[k];
                frame[k] = frame[n + k];
                frame[n + k] = t;
            }
        }
        float* accumulator = s->outputAccumulator[c];
        // Slot outputPos was emitted by the previous call; it is cleared because in this call it
        // only gets window block 9, the start of a new sum.
        std::memset(accumulator + size_t(s->outputPos) * hop, 0, hop * sizeof(float));
        // Block first receives window block 0 in this call; the nine calls before already added
        // blocks 1..9 to it, so after the loop its sum is complete.
        int b = s->outputPos + 1 == kBlocks ? 0 : s->outputPos + 1;
        const int first = b;
        for (int j = 0; j < kBlocks; ++j) {
            const float* __restrict window = s->synthesisWindow + size_t(j) * hop;
            const float* __restrict half = frame + ((j & 1) ? n : 0);
            float* __restrict block = accumulator + size_t(b) * hop;
            for (int k = 0; k < n; ++k)
                block[k] += window[k] * half[k];
            b = b + 1 == kBlocks ? 0 : b + 1;
        }
        std::memcpy(outputs[c], accumulator + size_t(first) * hop, hop * sizeof(float));
    }
    // As in the forward pass, the position advances once for all channels.
    s->outputPos = s->outputPos + 1 == kBlocks ? 0 : s->outputPos + 1;
}

void aliasFreeSTFTfree(AliasFreeSTFT* s)
{
    // A null pointer is accepted, so init can call this on its failure path.
    if (!s)
        return;
    hybridFilterBankFree(s->hybrid);
    fftFree(s->fft);
    std::free(s->analysisWindow);
    std::free(s->synthesisWindow);
    freeChannels(s->inputHistory, s->numInputs);
    std::free(s->fftBuffer);
    freeChannels(s->outputAccumulator, s->numOutputs);
    std::free(s);
}
