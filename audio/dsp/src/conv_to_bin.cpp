// HRTF conversion of virtual loudspeaker signals into two ear signals by overlap-add.
#include <dsp/conv_to_bin.h>

#include <dsp/spatial_metadata.h>

#include <dsp/kernel_alloc.h>
#include "dsp_vector.h"

#include <cassert>
#include <cstring>

using namespace dsp_internal;

namespace {

// Inverse-transforms one ear's accumulator and writes a hop with the previous overlap.
void finishEar(ConvToBinData* d, DSPSplitComplex& accumulator, float* overlap, float* out)
{
    // One hop of output per call; n must be 2·hop, as initConvToBinData requires.
    const int hop = d->hop;
    // 0.5/n removes the factor 2n that the forward and inverse transforms leave in the result.
    // With n = 512 the scale is 1/1024.
    const float scale = static_cast<float>(0.5 / static_cast<double>(d->fft->size));
    ifftExecute(d->fft, accumulator.realp, accumulator.imagp, d->time);
    // Overlap-add: the first hop of the 2·hop inverse plus the tail saved by the last call becomes
    // the output. The second hop becomes the tail for the next call, kept per ear.
    for (int k = 0; k < hop; ++k) {
        out[k] = (d->time[k] + overlap[k]) * scale;
        overlap[k] = d->time[hop + k];
    }
}

} // namespace

void initConvToBinData(ConvToBinData** out, int loudspeakers, int n, int hop)
{
    assert(out);
    *out = nullptr;
    // The frame must be exactly two hops and a power of two, e.g. hop 256 with n 512. Then bins =
    // n/2 + 1 = 257 = hop + 1, the bin count convertToBinaural uses.
    if (loudspeakers < 0 || !isPowerOfTwo(n) || n != 2 * hop)
        return;
    auto* d = allocZeroed<ConvToBinData>(1);
    if (!d)
        return;
    const size_t bins = size_t(n / 2 + 1);
    d->loudspeakers = loudspeakers;
    d->hop = hop;
    d->leftFilters = allocSplits(loudspeakers, bins);
    d->rightFilters = allocSplits(loudspeakers, bins);
    bool ok = allocSplit(d->leftAccumulator, bins) && allocSplit(d->rightAccumulator, bins)
        && allocSplit(d->work, bins) && allocSplit(d->product, bins);
    d->leftOverlap = allocZeroed<float>(size_t(hop));
    d->rightOverlap = allocZeroed<float>(size_t(hop));
    d->frame = allocZeroed<float>(size_t(n));
    d->time = allocZeroed<float>(size_t(n));
    fftCreate(&d->fft, n);
    // A failed fftCreate also counts as failure. Any missing piece frees the partial object
    // through freeConvToBinData and leaves *out null.
    ok = ok && d->leftFilters && d->rightFilters && d->leftOverlap && d->rightOverlap && d->frame && d->time
        && d->fft;
    if (!ok) {
        freeConvToBinData(d);
        return;
    }
    *out = d;
}

// inputs holds one hop per loudspeaker, and left and right each receive hop samples. Each
// loudspeaker's spectrum times its left and right filter is summed into the accumulators, so one
// inverse transform per ear serves all loudspeakers.
void convertToBinaural(ConvToBinData* d, float** inputs, float* left, float* right)
{
    const int hop = d->hop;
    const int bins = hop + 1;
    const size_t binBytes = size_t(bins) * sizeof(float);
    // The accumulators are summed into, so they must start at zero on each call.
    std::memset(d->leftAccumulator.realp, 0, binBytes);
    std::memset(d->leftAccumulator.imagp, 0, binBytes);
    std::memset(d->rightAccumulator.realp, 0, binBytes);
    std::memset(d->rightAccumulator.imagp, 0, binBytes);
    for (int s = 0; s < d->loudspeakers; ++s) {
        // A silent loudspeaker adds nothing: skip its transform.
        if (isSilent(inputs[s], hop))
            continue;
        // The frame's second half stays zero, so the linear convolution fits without wrap-around.
        std::memcpy(d->frame, inputs[s], size_t(hop) * sizeof(float));
        fftExecute(d->fft, d->frame, d->work.realp, d->work.imagp);
        complexMultiplyAccumulate(d->work, d->leftFilters[s], d->leftAccumulator, bins);
        complexMultiplyAccumulate(d->work, d->rightFilters[s], d->rightAccumulator, bins);
    }
    // This runs even when every loudspeaker was silent, so the previous tail still reaches the
    // output.
    finishEar(d, d->leftAccumulator, d->leftOverlap, left);
    finishEar(d, d->rightAccumulator, d->rightOverlap, right);
}

void freeConvToBinData(ConvToBinData* d)
{
    if (!d)
        return;
    freeSplits(d->leftFilters, d->loudspeakers);
    freeSplits(d->rightFilters, d->loudspeakers);
    freeSplit(d->leftAccumulator);
    freeSplit(d->rightAccumulator);
    freeSplit(d->work);
    freeSplit(d->product);
    std::free(d->leftOverlap);
    std::free(d->rightOverlap);
    std::free(d->frame);
    std::free(d->time);
    fftFree(d->fft);
    std::free(d);
}
