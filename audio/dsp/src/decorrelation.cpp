// Decorrelation filters applied by overlap-add with long tails, and target cross-fades.
#include <dsp/decorrelation.h>

#include <dsp/spatial_metadata.h>

#include "dsp_alloc.h"

#include <cassert>
#include <cmath>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kTargets8[] = { 10, 8, 5, 3, 32, 30, 27, 25 };
constexpr int32_t kTargets12[] = { 4, 7, 10, 13, 15, 17, 19, 21, 23, 24, 27, 30 };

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

// Moves the tail on by one hop and appends the part of this convolution beyond the hop.
void advanceTail(float* tail, const float* time, int hop, int fftSize)
{
    const int carried = fftSize - 2 * hop;
    for (int k = 0; k < carried; ++k)
        tail[k] = time[hop + k] + tail[hop + k];
    std::memcpy(tail + carried, time + fftSize - hop, size_t(hop) * sizeof(float));
}

} // namespace

void initDecorrData(DecorrData** out, int hop, int fftSize, int decorrelators, int virtualLoudspeakers)
{
    assert(out);
    *out = nullptr;
    if (hop < 1 || !isPowerOfTwo(fftSize) || fftSize < 2 * hop || decorrelators < 0)
        return;
    auto* d = allocZeroed<DecorrData>(1);
    if (!d)
        return;
    const size_t count = size_t(decorrelators);
    const size_t bins = size_t(fftSize / 2 + 1);
    d->decorrelators = decorrelators;
    d->hop = hop;
    d->fftSize = fftSize;
    d->targetMap = allocZeroed<int32_t>(count);
    d->previousTargetMap = allocZeroed<int32_t>(count);
    d->changeFlags = allocZeroed<uint8_t>(count);
    d->fadeIn = allocZeroed<float>(size_t(hop));
    d->fadeOut = allocZeroed<float>(size_t(hop));
    d->filters = allocSplits(decorrelators, bins);
    d->tails = allocChannels(decorrelators, size_t(fftSize - hop));
    bool ok = allocSplit(d->work, bins) && allocSplit(d->product, bins);
    d->frame = allocZeroed<float>(size_t(fftSize));
    d->time = allocZeroed<float>(size_t(fftSize));
    fftCreate(&d->fft, fftSize);
    ok = ok && d->targetMap && d->previousTargetMap && d->changeFlags && d->fadeIn && d->fadeOut && d->filters
        && d->tails && d->frame && d->time && d->fft;
    if (!ok) {
        freeDecorrData(d);
        return;
    }
    fillTargetMap(d->targetMap, decorrelators, virtualLoudspeakers);
    std::memcpy(d->previousTargetMap, d->targetMap, count * sizeof(int32_t));
    for (int k = 0; k < hop; ++k) {
        const float angle = static_cast<float>(k) * kPi / static_cast<float>(2 * hop);
        const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
        d->fadeIn[k] = s * s;
        d->fadeOut[k] = 1.0f - d->fadeIn[k];
    }
    *out = d;
}

void decorrelateAndAdd(DecorrData* d, float** outputs, float** inputs)
{
    const int hop = d->hop;
    const int bins = d->fftSize / 2 + 1;
    const float scale = static_cast<float>(0.5 / static_cast<double>(d->fftSize));
    for (int i = 0; i < d->decorrelators; ++i) {
        std::memcpy(d->frame, inputs[i], size_t(hop) * sizeof(float));
        fftExecute(d->fft, d->frame, d->work.realp, d->work.imagp);
        vexo_sigv_cpxmulvectors(d->work.realp, d->work.imagp, d->filters[i].realp, d->filters[i].imagp,
            d->product.realp, d->product.imagp, bins);
        ifftExecute(d->fft, d->product.realp, d->product.imagp, d->time);

        const float* tail = d->tails[i];
        float* target = outputs[d->targetMap[i]];
        if (!d->changeFlags[i]) {
            for (int k = 0; k < hop; ++k)
                target[k] += (d->time[k] + tail[k]) * scale;
        } else {
            float* previous = outputs[d->previousTargetMap[i]];
            for (int k = 0; k < hop; ++k) {
                const float v = d->time[k] + tail[k];
                target[k] += v * d->fadeIn[k] * scale;
                previous[k] += v * d->fadeOut[k] * scale;
            }
        }
        advanceTail(d->tails[i], d->time, hop, d->fftSize);
    }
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
    std::free(d->frame);
    std::free(d->time);
    fftFree(d->fft);
    std::free(d);
}
