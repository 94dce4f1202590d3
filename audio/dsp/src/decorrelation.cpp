// Decorrelation filters applied as uniformly partitioned convolutions (one transform pair of
// 2·hop points per decorrelator and hop instead of one of F points), and target cross-fades.
#include <dsp/decorrelation.h>

#include <dsp/spatial_metadata.h>

#include <dsp/kernel_alloc.h>
#include "dsp_vector.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kTargets8[] = { 10, 8, 5, 3, 32, 30, 27, 25 };
constexpr int32_t kTargets12[] = { 4, 7, 10, 13, 15, 17, 19, 21, 23, 24, 27, 30 };

// With virtual loudspeakers and exactly 8 or 12 decorrelators, each target comes from the matching
// fixed table. In every other case decorrelator i feeds output i.
void fillTargetMap(int32_t* map, int count, int virtualLoudspeakers)
{
    const int32_t* table = nullptr;
    if (virtualLoudspeakers && count == 8)
        table = kTargets8;
    else if (virtualLoudspeakers && count == 12)
        table = kTargets12;
    for (int i = 0; i < count; ++i)
        map[i] = table ? table[i] : i;
}

// Splits each filter's response into hop-long partitions and keeps their spectra, scaled so
// that the inverse transform of a partition sum is the plain convolution.
void preparePartitions(DecorrData* d)
{
    const int hop = d->hop, n = 2 * hop;
    // The partition transforms carry 2 each for input and filter and the inverse another n.
    const float scale = float(1.0 / (4.0 * double(n)));
    // Partitions past the longest filter's last tap are zero for every filter: never summed.
    d->activePartitions = 0;
    for (int i = 0; i < d->decorrelators; ++i) {
        const int last = decorrelatorResponse(d, i, d->time);
        // A last kept tap at index 700 with hop 256 needs 700/256 + 1 = 3 partitions.
        // activePartitions is the largest such count over all decorrelators.
        if (last >= 0)
            d->activePartitions = std::max(d->activePartitions, last / hop + 1);
        for (int p = 0; p < d->partitionCount; ++p) {
            std::memset(d->frame, 0, size_t(n) * sizeof(float));
            for (int k = 0; k < hop && p * hop + k < d->fftSize; ++k)
                d->frame[k] = d->time[p * hop + k] * scale;
            DSPSplitComplex& part = d->partitions[i * d->partitionCount + p];
            fftExecute(d->partitionFft, d->frame, part.realp, part.imagp);
        }
    }
    // Leaves the whole frame zero, so decorrelateAndAdd, which writes only its first hop, finds
    // the second half empty.
    std::memset(d->frame, 0, size_t(d->fftSize) * sizeof(float));
    // Partitions are built once, on the first decorrelateAndAdd. Filters must be in place before
    // that call, since they are not read again while prepared stays set.
    d->prepared = 1;
}

} // namespace

void initDecorrData(DecorrData** out, int hop, int fftSize, int decorrelators, int virtualLoudspeakers)
{
    assert(out);
    *out = nullptr;
    // Requires F to be a power of two, at least two hops and a multiple of hop. For example, hop
    // 256 with F 1024 gives 4 partitions of 257 bins per decorrelator.
    if (hop < 1 || !isPowerOfTwo(fftSize) || fftSize < 2 * hop || decorrelators < 0 || fftSize % hop != 0)
        return;
    auto* d = allocZeroed<DecorrData>(1);
    if (!d)
        return;
    const size_t count = size_t(decorrelators);
    const size_t bins = size_t(fftSize / 2 + 1);
    d->decorrelators = decorrelators;
    d->hop = hop;
    d->fftSize = fftSize;
    d->partitionCount = fftSize / hop;
    d->targetMap = allocZeroed<int32_t>(count);
    d->previousTargetMap = allocZeroed<int32_t>(count);
    d->changeFlags = allocZeroed<uint8_t>(count);
    d->fadeIn = allocZeroed<float>(size_t(hop));
    d->fadeOut = allocZeroed<float>(size_t(hop));
    d->filters = allocSplits(decorrelators, bins);
    d->tails = allocChannels(decorrelators, size_t(fftSize - hop));
    bool ok = allocSplit(d->work, bins) && allocSplit(d->product, bins)
        && allocSplit(d->accumulator, size_t(hop + 1));
    d->frame = allocZeroed<float>(size_t(fftSize));
    d->time = allocZeroed<float>(size_t(fftSize));
    d->partitions = allocSplits(decorrelators * d->partitionCount, size_t(hop + 1));
    d->history = allocSplits(decorrelators * d->partitionCount, size_t(hop + 1));
    fftCreate(&d->fft, fftSize);
    fftCreate(&d->partitionFft, 2 * hop);
    ok = ok && d->targetMap && d->previousTargetMap && d->changeFlags && d->fadeIn && d->fadeOut && d->filters
        && d->tails && d->frame && d->time && d->fft && d->partitionFft && d->partitions && d->history;
    if (!ok) {
        freeDecorrData(d);
        return;
    }
    fillTargetMap(d->targetMap, decorrelators, virtualLoudspeakers);
    // Previous and current maps start equal, so a cross-fade always has a defined source output.
    std::memcpy(d->previousTargetMap, d->targetMap, count * sizeof(int32_t));
    // fadeIn = sin²(kπ/(2·hop)) rises from 0, and fadeOut is its complement, so each pair sums to
    // 1. For hop 4, fadeIn is 0, 0.146, 0.5, 0.854.
    for (int k = 0; k < hop; ++k) {
        const float angle = static_cast<float>(k) * kPi / static_cast<float>(2 * hop);
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        d->fadeIn[k] = s * s;
        d->fadeOut[k] = 1.0f - d->fadeIn[k];
    }
    *out = d;
}

// inputs holds one hop per decorrelator. Results are added with += into outputs[targetMap[i]],
// never written over.
void decorrelateAndAdd(DecorrData* d, float** outputs, float** inputs)
{
    if (!d->prepared)
        preparePartitions(d);
    const int hop = d->hop, bins = hop + 1, parts = d->partitionCount;
    // Stepping head back one each call makes history[(head + p) % parts] the input spectrum from p
    // calls ago. With parts 4, head runs 0, 3, 2, 1, 0.
    d->historyHead = (d->historyHead + parts - 1) % parts;
    for (int i = 0; i < d->decorrelators; ++i) {
        DSPSplitComplex* history = d->history + i * parts;
        const DSPSplitComplex* partitions = d->partitions + i * parts;
        // The frame's second half stays zero: each partition product is a linear convolution.
        std::memcpy(d->frame, inputs[i], size_t(hop) * sizeof(float));
        fftExecute(d->partitionFft, d->frame, history[d->historyHead].realp, history[d->historyHead].imagp);
        std::memset(d->accumulator.realp, 0, size_t(bins) * sizeof(float));
        std::memset(d->accumulator.imagp, 0, size_t(bins) * sizeof(float));
        // Filter partition p meets the input from p hops ago, which is uniformly partitioned
        // convolution. Partitions past activePartitions are all zero and are skipped.
        for (int p = 0; p < d->activePartitions; ++p)
            complexMultiplyAccumulate(
                partitions[p], history[(d->historyHead + p) % parts], d->accumulator, bins);
        ifftExecute(d->partitionFft, d->accumulator.realp, d->accumulator.imagp, d->time);

        float* overlap = d->tails[i];
        float* target = outputs[d->targetMap[i]];
        // With changeFlags[i] set, the hop is split: the new target gets fadeIn and
        // previousTargetMap's output gets fadeOut. Because the two sum to 1, the total signal is
        // unchanged.
        if (!d->changeFlags[i]) {
            for (int k = 0; k < hop; ++k)
                target[k] += d->time[k] + overlap[k];
        } else {
            float* previous = outputs[d->previousTargetMap[i]];
            for (int k = 0; k < hop; ++k) {
                const float v = d->time[k] + overlap[k];
                target[k] += v * d->fadeIn[k];
                previous[k] += v * d->fadeOut[k];
            }
        }
        // The inverse's second hop is the tail added to the next call's first hop.
        std::memcpy(overlap, d->time + hop, size_t(hop) * sizeof(float));
    }
}

// Writes decorrelator i's F real taps into taps and returns the index of the last tap kept. The
// spectrum is copied into work first, so the transform runs on scratch and not on the stored
// filter.
int decorrelatorResponse(DecorrData* d, int i, float* taps)
{
    const size_t bins = size_t(d->fftSize / 2 + 1);
    std::memcpy(d->work.realp, d->filters[i].realp, bins * sizeof(float));
    std::memcpy(d->work.imagp, d->filters[i].imagp, bins * sizeof(float));
    ifftExecute(d->fft, d->work.realp, d->work.imagp, taps);
    // The inverse gives F times the response; F is a power of two, so the division is exact.
    const float inverse = 1.0f / float(d->fftSize);
    float peak = 0.0f;
    for (int k = 0; k < d->fftSize; ++k) {
        taps[k] *= inverse;
        peak = std::max(peak, std::fabs(taps[k]));
    }
    int last = -1;
    for (int k = 0; k < d->fftSize; ++k) {
        // Taps below one millionth of the peak become exact zeros; with a peak of 0.5 the cut is
        // 5e-7. The last tap at or above the cut sets the return value, which preparePartitions
        // and prepareEarAmbient turn into partition counts.
        if (std::fabs(taps[k]) < 1e-6f * peak)
            taps[k] = 0.0f;
        else
            last = k;
    }
    return last;
}

void freeDecorrData(DecorrData* d)
{
    if (!d)
        return;
    std::free(d->targetMap);
    std::free(d->previousTargetMap);
    std::free(d->changeFlags);
    std::free(d->fadeIn);
    std::free(d->fadeOut);
    freeSplits(d->filters, d->decorrelators);
    freeChannels(d->tails, d->decorrelators);
    freeSplit(d->work);
    freeSplit(d->product);
    freeSplit(d->accumulator);
    std::free(d->frame);
    std::free(d->time);
    freeSplits(d->partitions, d->decorrelators * d->partitionCount);
    freeSplits(d->history, d->decorrelators * d->partitionCount);
    fftFree(d->fft);
    fftFree(d->partitionFft);
    std::free(d);
}
