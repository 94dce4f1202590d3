// Time-domain half of the gain control: the block peak limiter and the fast and slow broadband
// gain updates that the next frame's band gains start from.
#include <dsp/agc.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr int kRampSamples = 64;
constexpr float kLimiterRecovery = 0.5906f;

// Fast stage constants: start-up lasts 28 frames after the first ones, the first 7 rise fastest.
constexpr int kFastStartup = 28;
constexpr int kFastQuickRise = 7;
constexpr float kFastStartupFall = 0.5615f, kFastAttack = 0.9578f;
constexpr float kFastQuickRiseFactor = 2.3356f, kFastStartupRiseFactor = 1.5936f;
constexpr float kFastDecay = 0.9947f, kFastHeadroom = 0.912f, kFastFloorLeak = 0.046f;

// Slow stage constants: start-up lasts 20 frames.
constexpr int kSlowStartup = 19;
constexpr float kSlowStartupBoost = 1.5849f, kSlowStartupFall = 0.5146f, kSlowStartupRise = 0.8284f;
constexpr float kSlowStartupRiseLimit = 4.3873f, kSlowFloorLeak = 0.005f;
constexpr float kSlowDecay = 0.9946f, kSlowStartupDecay = 0.6104f;
constexpr float kSlowRaise = 1.0873f, kSlowStartupRaise = 1.3621f, kSlowStartupMargin = 0.25f;

// Clips to [-1, 1]; NaN becomes silence rather than passing on.
float clipUnit(float v)
{
    // Selections rather than branches, so the loops over it run on vectors.
    float c = v > 1.0f ? 1.0f : v;
    c = c < -1.0f ? -1.0f : c;
    // NaN passes both comparisons unchanged, and only NaN differs from itself.
    return c == c ? c : 0.0f;
}

// Compiler vector extensions: four floats in 16 bytes. The integer view allows the bit operations
// below.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// Largest magnitude of a limiter block; NaN samples are passed over. Four independent lanes so
// the loop runs on vectors; the maximum is the same in any order.
float blockPeak(const float* x)
{
    static_assert(kAgcLimiterBlock % 4 == 0, "whole vectors");
    // Clearing the sign bit gives the magnitude and keeps NaN as NaN.
    const Int4 magnitude = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
    Float4 lanes = {};
    for (int k = 0; k < kAgcLimiterBlock; k += 4) {
        Float4 v;
        // The copy allows x to be unaligned.
        std::memcpy(&v, x + k, sizeof(v));
        const Float4 a = (Float4)((Int4)v & magnitude);
        // Greater-than is false for NaN, which so never wins.
        const Int4 larger = a > lanes;
        // A true comparison sets all bits of a lane, so this picks a where it is larger and keeps
        // the lane otherwise.
        lanes = (Float4)(((Int4)a & larger) | ((Int4)lanes & ~larger));
    }
    // Starting at 0 makes an all-NaN block give a peak of 0.
    float peak = 0.0f;
    for (int j = 0; j < 4; ++j)
        peak = std::max(peak, lanes[j]);
    return peak;
}

// One gain is used for all channels, set by the loudest one. peaks keeps each channel's largest
// scaled peak since runLimiter cleared it.
void limitBlock(AgcLimiterData* l, float* const* channels, int count, int offset, float scale)
{
    float loudest = 0.0f;
    for (int c = 0; c < count; ++c) {
        const float peak = blockPeak(channels[c] + offset) * scale;
        l->peaks[c] = std::max(l->peaks[c], peak);
        loudest = std::max(loudest, peak);
    }
    const float target = loudest > 1.0f ? 1.0f / loudest : 1.0f;
    const float next = l->gain < target ? target + (l->gain - target) * kLimiterRecovery : target;
    const float start = l->appliedEnd;
    // Taking the lower of the old and new gain makes a fall act at once and delays a rise by one
    // block. Example: gain 0.5 and target 1 give next = 1 − 0.5·0.5906 ≈ 0.705, while this block
    // still ends at 0.5·scale.
    const float end = std::min(l->gain, next) * scale;
    l->appliedStart = start;
    l->appliedEnd = end;
    l->gain = next;
    // The ramp runs from the previous block's end gain and reaches end at sample 63, so the gain
    // never jumps between blocks.
    const float step = (end - start) / float(kRampSamples);
    for (int c = 0; c < count; ++c) {
        float* x = channels[c] + offset;
        for (int j = 0; j < kRampSamples; ++j)
            x[j] = clipUnit(x[j] * (start + float(j + 1) * step));
        for (int j = kRampSamples; j < kAgcLimiterBlock; ++j)
            x[j] = clipUnit(x[j] * end);
    }
}

// Only whole blocks are processed; a tail shorter than a block is left unscaled and unclipped.
void runLimiter(AgcLimiterData* l, float* const* channels, int count, int length, float scale)
{
    std::fill(l->peaks, l->peaks + l->channels, 0.0f);
    for (int offset = 0; offset + kAgcLimiterBlock <= length; offset += kAgcLimiterBlock)
        limitBlock(l, channels, count, offset, scale);
}

// Works in dB: slope 0.5, estimate 0.01 (−20 dB) and offset −10 give −20 dB, i.e. 0.01.
float powerTarget(float slope, float estimate, float offset)
{
    return static_cast<float>(std::pow(10.0, (slope * 10.0 * std::log10(double(estimate)) + offset) / 10.0));
}

// The first fastStartupFrames calls only count. The counter stops at e + kFastStartup, so later
// frames stay in the steady branch.
void updateFast(AgcData* agc, float slowGainBefore)
{
    const int k = agc->fastFrames, e = agc->fastStartupFrames;
    if (k < e) {
        ++agc->fastFrames;
        return;
    }
    const float d = agc->frameWeightedPower * slowGainBefore * slowGainBefore;
    const float f = agc->fastPowerEstimate;
    float next;
    if (k < e + kFastStartup) {
        // A factor near 1 follows slowly: a power rise is tracked at kFastAttack, while a fall
        // uses the start-up or release factor.
        next = d + (f - d) * (f > d ? kFastStartupFall : kFastAttack);
        next = std::min(agc->fastRiseLimit * f, next);
        next = std::max(2.0f * agc->fastFloor, next);
        ++agc->fastFrames;
    } else {
        next = d + (f - d) * (f > d ? agc->fastFall : kFastAttack);
        next = std::min((f + kFastFloorLeak * agc->fastFloor) * agc->fastRiseLimit, next);
        next = std::max(agc->fastFloor, next);
    }
    agc->fastPowerEstimate = next;
    const float target = powerTarget(agc->fastSlope, next, agc->fastOffset);
    agc->fastTarget = target;
    float g = agc->fastGain;
    const float level = next * g * g;
    // Raises the gain only when level is under 0.912 of the target, and lowers it only when level
    // is above the target. Between the two the gain holds.
    if (target >= level && kFastHeadroom * target >= level) {
        const float rise = k < e + kFastQuickRise
            ? kFastQuickRiseFactor
            : (k < e + kFastStartup ? kFastStartupRiseFactor : agc->fastRise);
        g = std::min(agc->fastMaxGain, g * rise);
    } else if (target < level) {
        g = std::max(agc->fastMinGain, kFastDecay * g);
    }
    agc->fastGain = g;
}

void updateSlow(AgcData* agc)
{
    const int n = agc->slowFrames, e = agc->slowStartupFrames;
    if (n < e) {
        ++agc->slowFrames;
        return;
    }
    // The counter stops once steady, which happens after 20 start-up frames.
    const bool steady = n > e + kSlowStartup;
    const float w = agc->frameWeightedPower;
    const float h = agc->slowPowerEstimate;
    float next;
    if (steady) {
        next = w + (h - w) * agc->slowCoefficient;
        next = std::min((h + kSlowFloorLeak * agc->slowFloor) * agc->slowRiseLimit, next);
    } else {
        // During start-up the power is overstated by the boost, so the estimate starts higher.
        const float boosted = kSlowStartupBoost * w;
        next = boosted + (h - boosted) * (h > boosted ? kSlowStartupFall : kSlowStartupRise);
        next = std::min(kSlowStartupRiseLimit * h, next);
        ++agc->slowFrames;
    }
    next = std::max(agc->slowFloor, next);
    agc->slowPowerEstimate = next;
    const float target = powerTarget(agc->slowSlope, next, agc->slowOffset);
    agc->slowTarget = target;
    float s = agc->slowGain;
    const float level = next * s * s;
    // Start-up steps are unbounded: on a table that compresses upward (A0) the slow gain may end
    // start-up above 1. Steady steps keep within the minimum gain and 1.
    if (target <= level)
        s = steady ? std::max(agc->slowMinGain, s * kSlowDecay) : s * kSlowStartupDecay;
    else if (level < target * (steady ? agc->slowRaiseMargin : kSlowStartupMargin))
        s = steady ? std::min(1.0f, s * kSlowRaise) : s * kSlowStartupRaise;
    agc->slowGain = s;
}

} // namespace

// The limiter always runs, on at most two channels and at scale 1. The fast and slow gains it
// updates are read by the next frame's startGain.
void ProcessAgc2(AgcData* agc, float* left, float* right, int length)
{
    float* const channels[] = { left, right };
    runLimiter(agc->limiter, channels, std::min(agc->limiter->channels, 2), length, 1.0f);
    if (agc->mode >= 2)
        return;
    // updateFast weights by the slow gain from before this frame's slow update.
    const float slowGainBefore = agc->slowGain;
    updateFast(agc, slowGainBefore);
    updateSlow(agc);
}

void initAgcLimiter(AgcLimiterData** out, int sampleRate, int channels)
{
    assert(out);
    *out = nullptr;
    if (channels < 1)
        return;
    auto* l = allocZeroed<AgcLimiterData>(1);
    if (!l)
        return;
    l->channels = channels;
    l->peaks = allocZeroed<float>(size_t(channels));
    if (!l->peaks) {
        freeAgcLimiter(l);
        return;
    }
    l->gain = l->appliedEnd = l->appliedStart = 1.0f;
    *out = l;
}

void freeAgcLimiter(AgcLimiterData* l)
{
    if (!l)
        return;
    std::free(l->peaks);
    std::free(l);
}

// Runs all the limiter's channels, with scale applied both to peak detection and to the applied
// gain.
void ProcessAgcLimiter(AgcLimiterData* l, float** channels, int length, float scale)
{
    runLimiter(l, channels, l->channels, length, scale);
}
