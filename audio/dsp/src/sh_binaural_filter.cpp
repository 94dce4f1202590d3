// SH-to-binaural filtering: each SH channel's frame is transformed once and multiplied into both
// ears' accumulators with the table's filters; the ears are finished by overlap-add.
#include <dsp/sh_binaural_filter.h>

#include <dsp/kernel_alloc.h>
#include <dsp/sh_tables.h>

#include "dsp_vector.h"
#include "sh_common.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr int kFrame = 512; // the table's 513 bins are those of a 1024-point transform

} // namespace

// Only order 0 or 1 (1 or 4 SH channels) with a frame of 512 is accepted. Otherwise, or on
// allocation failure, *out stays null. The 513 bins are those of a zero-padded 1024-point
// transform.
void initShBinauralFFTFilterData(ShBinauralFFTFilterData** out, int order, int frameSize)
{
    assert(out);
    *out = nullptr;
    if (order < 0 || order > 1 || frameSize != kFrame)
        return;
    auto* f = allocZeroed<ShBinauralFFTFilterData>(1);
    if (!f)
        return;
    const int q = shChannelCount(order);
    const size_t bins = size_t(frameSize + 1);
    f->numSh = q;
    f->frameSize = frameSize;
    f->overlap[0] = allocZeroed<float>(size_t(frameSize));
    f->overlap[1] = allocZeroed<float>(size_t(frameSize));
    f->frame = allocZeroed<float>(size_t(2 * frameSize));
    f->inputSpectra = allocSplits(q, bins);
    bool ok = allocSplit(f->accumulator, bins);
    f->filters[0] = allocSplits(q, bins);
    f->filters[1] = allocSplits(q, bins);
    fftCreate(&f->fft, 2 * frameSize);
    // For the 512-sample frame this is 0.5/1024, applied to each inverse transform before
    // overlap-add.
    f->scale = static_cast<float>(0.5f / static_cast<float>(2 * frameSize));
    ok = ok && f->overlap[0] && f->overlap[1] && f->frame && f->inputSpectra && f->filters[0] && f->filters[1]
        && f->fft;
    if (!ok) {
        freeShBinauralFFTFilterData(f);
        return;
    }
    // The row for (ear, j) in each table starts at (kShBinauralChannels·ear + j)·kShBinauralBins,
    // and its first 513 values are copied.
    for (int ear = 0; ear < 2; ++ear)
        for (int j = 0; j < q; ++j) {
            const size_t start = size_t(kShBinauralChannels * ear + j) * kShBinauralBins;
            std::memcpy(f->filters[ear][j].realp, SH_TO_BINAURAL_FILTER_REAL + start, bins * sizeof(float));
            std::memcpy(f->filters[ear][j].imagp, SH_TO_BINAURAL_FILTER_IMAG + start, bins * sizeof(float));
        }
    *out = f;
}

// inputs holds numSh channels and outputs holds the two ears, each of 512 samples. All forward
// transforms finish before the ear loop reuses frame for the inverse output.
void processShBinauralFFTFilter(ShBinauralFFTFilterData* f, const float* const* inputs, float* const* outputs)
{
    const int n = f->frameSize, bins = n + 1;
    const size_t binBytes = size_t(bins) * sizeof(float);
    // The frame's second half stays zero, so the linear convolution fits without wrap-around.
    std::memset(f->frame, 0, size_t(2 * n) * sizeof(float));
    bool silent[kShBinauralChannels];
    for (int j = 0; j < f->numSh; ++j) {
        // A silent channel's spectrum is zero: it adds nothing and needs no transform.
        silent[j] = isSilent(inputs[j], n);
        // A skipped channel's inputSpectra entry keeps an older spectrum, and the silent flag
        // keeps it out of the sums.
        if (silent[j])
            continue;
        std::memcpy(f->frame, inputs[j], size_t(n) * sizeof(float));
        fftExecute(f->fft, f->frame, f->inputSpectra[j].realp, f->inputSpectra[j].imagp);
    }
    for (int ear = 0; ear < 2; ++ear) {
        std::memset(f->accumulator.realp, 0, binBytes);
        std::memset(f->accumulator.imagp, 0, binBytes);
        for (int j = 0; j < f->numSh; ++j)
            if (!silent[j])
                complexMultiplyAccumulate(f->filters[ear][j], f->inputSpectra[j], f->accumulator, bins);
        ifftExecute(f->fft, f->accumulator.realp, f->accumulator.imagp, f->frame);
        float* __restrict out = outputs[ear];
        float* __restrict overlap = f->overlap[ear];
        const float* __restrict frame = f->frame;
        const float scale = f->scale;
        // Overlap-add: the scaled first half plus the previous tail is the output, and the scaled
        // second half is the next tail.
        for (int k = 0; k < n; ++k) {
            out[k] = frame[k] * scale + overlap[k];
            overlap[k] = frame[n + k] * scale;
        }
    }
}

void freeShBinauralFFTFilterData(ShBinauralFFTFilterData* f)
{
    if (!f)
        return;
    std::free(f->overlap[0]);
    std::free(f->overlap[1]);
    std::free(f->frame);
    freeSplits(f->inputSpectra, f->numSh);
    freeSplit(f->accumulator);
    freeSplits(f->filters[0], f->numSh);
    freeSplits(f->filters[1], f->numSh);
    fftFree(f->fft);
    std::free(f);
}
