// Spherical harmonic transform of positioned channels, with per-frame coefficient crossfades.
#include <dsp/sh_transform.h>

#include <dsp/channel_gain.h>
#include <dsp/kernel_alloc.h>

#include "sh_common.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

// Only order 0 or 1 is accepted; otherwise, or on allocation failure, *out stays null. The angles
// given here go to planeWaveGains unconverted, as radians, and a null array means 0.
void initShtData(
    ShtData** out, int numInputs, int order, int frameSize, const float* azimuths, const float* elevations)
{
    assert(out);
    *out = nullptr;
    if (order < 0 || order > 1 || numInputs < 1 || frameSize < 1)
        return;
    auto* s = allocZeroed<ShtData>(1);
    if (!s)
        return;
    const int q = shChannelCount(order);
    s->numInputs = numInputs;
    s->numSh = q;
    s->frameSize = frameSize;
    s->current = allocChannels(numInputs, size_t(q));
    s->target = allocChannels(numInputs, size_t(q));
    s->currentSum = allocChannels(q, size_t(frameSize));
    s->targetSum = allocChannels(q, size_t(frameSize));
    s->fadeIn = allocZeroed<float>(size_t(frameSize));
    s->fadeOut = allocZeroed<float>(size_t(frameSize));
    // distanceFlag starts at zero, so distance is ignored for a channel until its flag is set
    // positive.
    s->distanceFlag = allocZeroed<int32_t>(size_t(numInputs));
    if (!s->current || !s->target || !s->currentSum || !s->targetSum || !s->fadeIn || !s->fadeOut
        || !s->distanceFlag) {
        freeShtData(s);
        return;
    }
    fillRamps(s->fadeIn, s->fadeOut, frameSize);
    // current and target start equal, so the first frame has no fade.
    for (int c = 0; c < numInputs; ++c) {
        const float a = azimuths ? azimuths[c] : 0.0f, e = elevations ? elevations[c] : 0.0f;
        planeWaveGains(s->current[c], q, a, e, 1.0f);
        planeWaveGains(s->target[c], q, a, e, 1.0f);
    }
    *out = s;
}

// Changes only the target gains, and processSht fades to them over the next frame. Angles here are
// in degrees. For example, a channel gain of 1 gives 0.5 at distance 2 and 4 at distance 0.1, and
// a muted channel gets 0.
void setShtChannelPosition(
    ShtData* s, const ChannelGainData* gains, int index, float azimuth, float elevation, float distance)
{
    if (!s || index < 0 || index >= s->numInputs)
        return;
    float g = static_cast<float>(getChannelGain(gains, index));
    // A NaN or negative distance takes the nearest limit, 0.25.
    if (s->distanceFlag[index] > 0)
        g = g / std::max(0.25f, distance);
    if (getChannelMute(gains, index))
        g = 0.0f;
    planeWaveGains(s->target[index], s->numSh, degreesToRadians(azimuth), degreesToRadians(elevation), g);
}

void processSht(ShtData* s, const float* const* inputs, float* const* outputs)
{
    const int n = s->frameSize;
    // For each SH channel, the inputs are summed once with the current gains and once with the
    // target gains, then crossfaded so that the frame ends on the target.
    for (int q = 0; q < s->numSh; ++q) {
        float* __restrict a = s->currentSum[q];
        float* __restrict b = s->targetSum[q];
        std::memset(a, 0, size_t(n) * sizeof(float));
        std::memset(b, 0, size_t(n) * sizeof(float));
        for (int c = 0; c < s->numInputs; ++c) {
            const float* __restrict x = inputs[c];
            const float gc = s->current[c][q], gt = s->target[c][q];
            for (int k = 0; k < n; ++k) {
                a[k] += x[k] * gc;
                b[k] += x[k] * gt;
            }
        }
        float* __restrict y = outputs[q];
        const float* __restrict fadeOut = s->fadeOut;
        const float* __restrict fadeIn = s->fadeIn;
        for (int k = 0; k < n; ++k)
            y[k] = a[k] * fadeOut[k] + b[k] * fadeIn[k];
    }
    // Copying target into current means a frame with no new position has equal gains and no fade.
    for (int c = 0; c < s->numInputs; ++c)
        std::memcpy(s->current[c], s->target[c], size_t(s->numSh) * sizeof(float));
}

void freeShtData(ShtData* s)
{
    if (!s)
        return;
    freeChannels(s->current, s->numInputs);
    freeChannels(s->target, s->numInputs);
    freeChannels(s->currentSum, s->numSh);
    freeChannels(s->targetSum, s->numSh);
    std::free(s->fadeIn);
    std::free(s->fadeOut);
    std::free(s->distanceFlag);
    std::free(s);
}
