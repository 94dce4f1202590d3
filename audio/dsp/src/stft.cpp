// STFT analysis and overlap-add synthesis with sine windows over the FFT wrapper.
#include <dsp/stft.h>

#include <dsp/kernel_alloc.h>
#include "dsp_vector.h"
#include "sine_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>

using namespace dsp_internal;

namespace {

// The frame must be a power of two and exactly two hops long, so frames overlap by half (for
// example n 512 with hop 256). Zero channels is allowed.
bool validSizes(int n, int hop, int channels)
{
    return isPowerOfTwo(n) && n == 2 * hop && channels >= 0;
}

// Each call turns one spectrum of hop + 1 bins per channel into hop output samples. It keeps the
// windowed second half of the frame as the next overlap, so a channel's spectra must arrive in
// time order.
void synthesiseGroup(ISTFTData* s, DSPSplitComplex* spectra, float** outputs, float** overlaps, int count)
{
    const int hop = s->hop;
    for (int c = 0; c < count; ++c) {
        // A silent spectrum transforms to zeros: the output is what is left of the overlap.
        if (isSilent(spectra[c].realp, hop + 1) && isSilent(spectra[c].imagp, hop + 1)) {
            std::memcpy(outputs[c], overlaps[c], size_t(hop) * sizeof(float));
            // With the overlap cleared, the next call adds nothing from this frame, just as an
            // all-zero inverse transform would.
            std::memset(overlaps[c], 0, size_t(hop) * sizeof(float));
            continue;
        }
        ifftExecute(s->fft, spectra[c].realp, spectra[c].imagp, s->frame);
        // Window, overlap-add and the next overlap in one pass.
        const float* __restrict frame = s->frame;
        const float* __restrict window = s->window;
        float* __restrict out = outputs[c];
        float* __restrict overlap = overlaps[c];
        for (int k = 0; k < hop; ++k) {
            out[k] = frame[k] * window[k] + overlap[k];
            overlap[k] = frame[hop + k] * window[hop + k];
        }
    }
}

} // namespace

// *out stays null on invalid sizes or a failed allocation. input holds one pointer per channel,
// null until the caller sets them before stft; history holds each channel's last hop input
// samples, starting as zeros.
void initSTFT(STFTData** out, int n, int hop, int channels)
{
    assert(out);
    *out = nullptr;
    if (!validSizes(n, hop, channels))
        return;
    auto* s = allocZeroed<STFTData>(1);
    if (!s)
        return;
    s->hop = hop;
    s->channels = channels;
    s->input = allocZeroed<float*>(size_t(channels));
    s->history = allocChannels(channels, size_t(hop));
    s->window = allocZeroed<float>(size_t(n));
    s->frame = allocZeroed<float>(size_t(n));
    fftCreate(&s->fft, n);
    if (!s->input || !s->history || !s->window || !s->frame || !s->fft) {
        freeSTFT(s);
        return;
    }
    // The analysis window is left unscaled; only the synthesis window carries the scale factor.
    for (int k = 0; k < n; ++k)
        s->window[k] = static_cast<float>(sineWindowValue(k, n));
    *out = s;
}

// Analyses hop new samples for each of min(channels, s->channels) channels. The frame is the
// previous hop followed by the current one, both windowed, so successive calls must carry
// consecutive audio; gains may be null.
void stft(STFTData* s, DSPSplitComplex* spectra, int channels, int mute, const float* gains)
{
    const int hop = s->hop;
    const size_t bins = size_t(hop) + 1;
    const size_t hopBytes = size_t(hop) * sizeof(float);
    channels = std::min(channels, s->channels);
    for (int c = 0; c < channels; ++c) {
        const float* in = s->input[c];
        // A NaN gain compares unequal to 0 and so is analysed.
        if (mute || (gains && gains[c] == 0.0f)) {
            // History is still updated while muted, so the first analysed frame after muting holds
            // the real previous samples rather than stale ones.
            std::memcpy(s->history[c], in, hopBytes);
            std::memset(spectra[c].realp, 0, bins * sizeof(float));
            std::memset(spectra[c].imagp, 0, bins * sizeof(float));
            continue;
        }
        vDSP_vmul(s->window, 1, s->history[c], 1, s->frame, 1, vDSP_Length(hop));
        vDSP_vmul(s->window + hop, 1, in, 1, s->frame + hop, 1, vDSP_Length(hop));
        std::memcpy(s->history[c], in, hopBytes);
        fftExecute(s->fft, s->frame, spectra[c].realp, spectra[c].imagp);
    }
}

void freeSTFT(STFTData* s)
{
    if (!s)
        return;
    std::free(s->input);
    freeChannels(s->history, s->channels);
    std::free(s->window);
    std::free(s->frame);
    fftFree(s->fft);
    std::free(s);
}

// Two channel groups, each with its own overlaps, share one window, scratch frame and FFT;
// channelsB may be 0.
void initISTFT(ISTFTData** out, int n, int hop, int channelsA, int channelsB)
{
    assert(out);
    *out = nullptr;
    if (!validSizes(n, hop, channelsA) || channelsB < 0)
        return;
    auto* s = allocZeroed<ISTFTData>(1);
    if (!s)
        return;
    s->hop = hop;
    s->channelsA = channelsA;
    s->channelsB = channelsB;
    s->overlapA = allocChannels(channelsA, size_t(hop));
    s->overlapB = allocChannels(channelsB, size_t(hop));
    s->window = allocZeroed<float>(size_t(n));
    s->frame = allocZeroed<float>(size_t(n));
    fftCreate(&s->fft, n);
    if (!s->overlapA || !s->overlapB || !s->window || !s->frame || !s->fft) {
        freeISTFT(s);
        return;
    }
    // The factor 1/(2N) cancels the 2N gain of the forward-inverse pair.
    const double scale = 0.5 / static_cast<double>(n);
    // With n 512, each window value is multiplied by 1/1024.
    for (int k = 0; k < n; ++k)
        s->window[k] = static_cast<float>(sineWindowValue(k, n) * scale);
    *out = s;
}

void istft(ISTFTData* s, DSPSplitComplex* spectraA, float** outputsA, int countA, DSPSplitComplex* spectraB,
    float** outputsB, int countB)
{
    // Runs group A, then group B, each clamped to its own channel count. Both use the same scratch
    // frame, so they must run one after the other.
    synthesiseGroup(s, spectraA, outputsA, s->overlapA, std::min(countA, s->channelsA));
    synthesiseGroup(s, spectraB, outputsB, s->overlapB, std::min(countB, s->channelsB));
}

void freeISTFT(ISTFTData* s)
{
    if (!s)
        return;
    freeChannels(s->overlapA, s->channelsA);
    freeChannels(s->overlapB, s->channelsB);
    std::free(s->window);
    std::free(s->frame);
    fftFree(s->fft);
    std::free(s);
}
