// Gain control: records, mode tables and the frequency-domain half that forms the band gains.
#include <dsp/agc.h>

#include "agc_tables.h"
#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kBassRecovery = 0.9826f;
constexpr float kGroupRecovery = 0.8884f;

float dbPower(double db)
{
    return static_cast<float>(std::pow(10.0, db / 10.0));
}

float dbAmplitude(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// Direction table entry for an azimuth: about one entry per 10 degrees of |azimuth|, at most 17.
int directionIndex(float azimuth)
{
    // Rounds |azimuth| to the nearest 10-degree step: π/2 gives 9 + 0.5 = 9.5, so index 9, and 95
    // degrees gives 10.
    const float v = std::fabs(azimuth) * 18.0f / kPi + 0.5f;
    // NaN fails every comparison, so a NaN azimuth uses the first entry instead of reaching the
    // cast.
    if (!(v >= 0.0f))
        return 0; // NaN
    return v >= float(kAgcDirections - 1) ? kAgcDirections - 1 : static_cast<int>(v);
}

// Edges are the inclusive last bin of each band. They must rise strictly from bin 0 or above and
// end at or below the Nyquist bin, e.g. at most 256 for fftSize 512.
bool validEdges(const int* edges, int bands, int fftSize)
{
    if (!edges)
        return false;
    int previous = -1;
    for (int b = 0; b < bands; ++b) {
        if (edges[b] <= previous)
            return false;
        previous = edges[b];
    }
    return previous <= fftSize / 2;
}

// First band of the gain stage start value for the mode.
float startGain(const AgcData* agc, float userGain)
{
    // Modes are already limited to 0..3 by InitAgcMode. Modes 0 and 1 start from the broadband
    // fast and slow gains that the time-domain half left behind, and only mode 1 adds the user
    // gain.
    switch (agc->mode) {
    case 0:
        return agc->fastGain * agc->slowGain;
    case 1:
        return agc->fastGain * agc->slowGain * userGain;
    default:
        return userGain;
    }
}

// One limiter step towards the target v: falls at once, recovers by the given factor.
float followTarget(float gain, float target, float recovery)
{
    // Example: gain 0.5, target 1 and recovery 0.9 give 1 − 0.5·0.9 = 0.55. A gain at or above the
    // target drops to it in one step.
    return gain < target ? target + (gain - target) * recovery : target;
}

// Σ over bands [first, last) of P[b]·G[b]².
float weightedBandPower(const float* power, const float* gains, int first, int last)
{
    // Uses the gains as they stand, so a group estimate already sees the bass reduction applied
    // before it.
    float sum = 0.0f;
    for (int b = first; b < last; ++b)
        sum += power[b] * gains[b] * gains[b];
    return sum;
}

// The bass bands are the first bassBands bands. Channel powers are either added (binaural) or the
// loudest is taken (SPAC).
void applyBass(AgcData* agc, float* gains, bool maxOverChannels)
{
    float acc = 0.0f;
    for (int c = 0; c < agc->inputChannels; ++c) {
        const float p = weightedBandPower(agc->bandPowers[c], gains, 0, agc->bassBands);
        acc = maxOverChannels ? std::max(acc, p) : acc + p;
    }
    const float e = agc->bassNormalisation * acc;
    agc->bassPowerEstimate = e;
    // The square root brings the weighted power e·target² down to the threshold: e = 4·threshold
    // gives a target of 0.5.
    const float target = e > agc->bassThreshold ? std::sqrt(agc->bassThreshold / e) : 1.0f;
    agc->bassGain = followTarget(agc->bassGain, target, kBassRecovery);
    for (int b = 0; b < agc->bassBands; ++b)
        gains[b] *= agc->bassGain;
}

// Estimate and threshold are stored per group only so they can be inspected. The gain touches only
// the bands [groupBounds[group], groupBounds[group + 1]).
void applyGroup(AgcData* agc, float* gains, int group, float estimate, float threshold)
{
    agc->groupPowerEstimates[group] = estimate;
    agc->groupThresholds[group] = threshold;
    const float target = estimate > threshold ? std::sqrt(threshold / estimate) : 1.0f;
    agc->groupGains[group] = followTarget(agc->groupGains[group], target, kGroupRecovery);
    for (int b = agc->groupBounds[group]; b < agc->groupBounds[group + 1]; ++b)
        gains[b] *= agc->groupGains[group];
}

// Binaural: each channel's group power is weighted by its direction before summing.
void applyGroupsBinaural(AgcData* agc, float* gains, const float* azimuths)
{
    for (int i = 0; i < agc->groups; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < agc->inputChannels; ++c) {
            // Here the azimuths are indexed by channel, and the table value is in dB.
            const float weight = dbPower(agc->directionTables[i][directionIndex(azimuths[c])]);
            sum += weight
                * weightedBandPower(agc->bandPowers[c], gains, agc->groupBounds[i], agc->groupBounds[i + 1]);
        }
        // Thresholds are stored as positive dB of attenuation, hence the negation.
        applyGroup(agc, gains, i, agc->groupNormalisation[i] * sum, dbPower(-agc->groupThresholdsDb[i]));
    }
}

// SPAC: the loudest channel counts; the threshold rises with the bands' directions.
void applyGroupsSpac(AgcData* agc, float* gains, const float* azimuths)
{
    // Here the azimuths are indexed by band, unlike the binaural path.
    for (int i = 0; i < agc->groups; ++i) {
        const int first = agc->groupBounds[i], last = agc->groupBounds[i + 1];
        float loudest = 0.0f;
        for (int c = 0; c < agc->inputChannels; ++c)
            loudest = std::max(loudest, weightedBandPower(agc->bandPowers[c], gains, first, last));
        const float estimate = agc->groupNormalisation[i] * loudest;
        float thresholdDb = agc->groupThresholdsDb[i];
        // The direction adjustment applies only above a small estimate. Table dB values are summed
        // separately for negative and non-negative azimuths, and the larger side, averaged over
        // the group's bands, is added. Example: over 4 bands, sums of 4 and 2 add 1 dB.
        if (estimate > 0.001f) {
            float negative = 0.0f, positive = 0.0f;
            for (int b = first; b < last; ++b)
                (azimuths[b] < 0.0f ? negative : positive)
                    += agc->directionTables[i][directionIndex(azimuths[b])];
            thresholdDb += std::max(negative, positive) / float(last - first);
        }
        applyGroup(agc, gains, i, estimate, dbPower(-thresholdDb));
    }
}

// Uses the raw band powers, not the gains, weighted by the table's bandWeights. The result feeds
// updateFast and updateSlow in the time-domain half.
void computeFramePower(AgcData* agc, float userGain, bool maxOverChannels)
{
    float acc = 0.0f;
    for (int c = 0; c < agc->inputChannels; ++c) {
        float sum = 0.0f;
        for (int b = 0; b < agc->bands; ++b)
            sum += agc->bandPowers[c][b] * agc->bandWeights[b];
        acc = maxOverChannels ? std::max(acc, sum) : acc + sum;
    }
    const float u = agc->mode == 1 ? userGain : 1.0f;
    agc->frameWeightedPower = u * u * acc;
}

// Puts every stage back to its start values. The fast estimate starts relative to fastMaxGain, and
// the limiter state is reset too.
void resetState(AgcData* agc)
{
    for (int c = 0; c < agc->inputChannels; ++c)
        std::fill(agc->bandPowers[c], agc->bandPowers[c] + agc->bands, 0.0f);
    std::fill(agc->bandGains, agc->bandGains + agc->bands, 1.0f);
    agc->frameWeightedPower = 0.0f;
    agc->fastFrames = agc->slowFrames = 0;
    agc->fastPowerEstimate = 0.7134f / (agc->fastMaxGain * agc->fastMaxGain);
    agc->fastTarget = 0.0f;
    agc->fastGain = 0.0078f;
    agc->slowPowerEstimate = 0.06f;
    agc->slowTarget = 0.0f;
    agc->slowGain = 1.0f;
    agc->bassPowerEstimate = 0.0f;
    agc->bassGain = 1.0f;
    for (int i = 0; i < kAgcGroups; ++i) {
        agc->groupPowerEstimates[i] = 0.0f;
        agc->groupGains[i] = 1.0f;
        agc->groupThresholds[i] = 1.0f;
    }
    AgcLimiterData* limiter = agc->limiter;
    std::fill(limiter->peaks, limiter->peaks + limiter->channels, 0.0f);
    limiter->gain = limiter->appliedEnd = limiter->appliedStart = 1.0f;
}

} // namespace

// Reverses the public order, so public 0 is internal 3. Values out of range also become 3, which
// skips both gain stages.
int agcInternalMode(int publicMode)
{
    return publicMode >= 0 && publicMode <= 3 ? 3 - publicMode : 3;
}

// Leaves null in *out on any bad argument or allocation failure. bands must equal kAgcBands
// because the tables are laid out per band.
void initAgc(AgcData** out, int fftSize, int hop, int sampleRate, int inputChannels, int outputChannels,
    int bands, const int* bandEdges, int binaural)
{
    assert(out);
    *out = nullptr;
    if (!isPowerOfTwo(fftSize) || hop < 1 || sampleRate < 1 || inputChannels < 0 || outputChannels < 1
        || bands != kAgcBands || !validEdges(bandEdges, bands, fftSize))
        return;
    auto* agc = allocZeroed<AgcData>(1);
    if (!agc)
        return;
    agc->fftSize = fftSize;
    agc->hop = hop;
    agc->sampleRate = sampleRate;
    agc->inputChannels = inputChannels;
    agc->bands = bands;
    agc->bandWeights = allocZeroed<float>(size_t(bands));
    agc->bandPowers = allocChannels(inputChannels, size_t(bands));
    agc->bandGains = allocZeroed<float>(size_t(bands));
    initAgcLimiter(&agc->limiter, sampleRate, outputChannels);
    // allocZeroed leaves unallocated members null, so freeAgc can take the partly built record.
    if (!agc->bandWeights || !agc->bandPowers || !agc->bandGains || !agc->limiter) {
        freeAgc(agc);
        return;
    }
    // Starts in internal mode 3.
    InitAgcMode(agc, bandEdges, binaural, 3);
    *out = agc;
}

// Can be called again to switch mode. It reloads every table-derived value and ends by resetting
// all state.
void InitAgcMode(AgcData* agc, const int* edges, int binaural, int mode)
{
    agc->mode = mode >= 0 && mode <= 3 ? mode : 3;
    float t[kAgcTableSize];
    // The mode is clamped first so that the table choice sees the clamped value.
    loadAgcTable(binaural ? kAgcTableBinaural : (agc->mode == 0 ? kAgcTableSpacMode0 : kAgcTableSpac), t);

    const double half = agc->fftSize / 2;
    const double frameSeconds = double(agc->hop) / double(agc->sampleRate);
    // Example: fftSize 512 gives half = 256, so each band's table dB value is divided by 256·257 =
    // 65792.
    for (int b = 0; b < agc->bands; ++b)
        agc->bandWeights[b] = static_cast<float>(dbPower(t[b]) / (half * (half + 1.0)));

    agc->fastStartupFrames = static_cast<int>(t[kTabStartupFrames]);
    agc->fastMaxGain = dbAmplitude(t[kTabFastMaxGain]);
    // Rates in dB per second become per-frame factors. With 10 dB/s, hop 256 and 48000 Hz the
    // frame lasts 0.00533 s, giving 10^(−0.00533) ≈ 0.9878.
    agc->fastFall = dbPower(-t[kTabFastRelease] * frameSeconds);
    agc->fastRiseLimit = dbPower(t[kTabFastRiseLimit] * frameSeconds);
    agc->fastFloor = dbPower(double(t[kTabFastKnee]) - 14.0);
    const double slope = (double(t[kTabFastMaxGain]) + t[kTabFastKnee] - t[kTabFastTarget]) / t[kTabFastKnee];
    // A 0/0 slope (NaN) falls back to 1, and the slope never exceeds 1.
    agc->fastSlope = std::isnan(slope) ? 1.0f : static_cast<float>(std::min(1.0, slope));
    agc->fastOffset = t[kTabFastTarget];
    agc->fastRise = dbAmplitude(t[kTabFastRelease] * frameSeconds);
    agc->fastMinGain = dbAmplitude(t[kTabFastMinGain]);

    agc->slowStartupFrames = static_cast<int>(t[kTabStartupFrames]);
    agc->slowCoefficient = dbPower(-t[kTabSlowRate] * frameSeconds);
    agc->slowRiseLimit = dbPower(t[kTabSlowRiseLimit] * frameSeconds);
    agc->slowFloor = dbPower(double(t[kTabSlowKnee]) - 15.0);
    agc->slowSlope = static_cast<float>((double(t[kTabSlowKnee]) - t[kTabSlowTarget]) / t[kTabSlowKnee]);
    agc->slowOffset = t[kTabSlowTarget];
    agc->slowRaiseMargin = dbPower(-t[kTabSlowMargin]);
    agc->slowMinGain = dbAmplitude(t[kTabSlowMinGain]);

    agc->bassBands = static_cast<int>(t[kTabBassBands]);
    // Counts the bins 0..edges[bassBands − 1], so the table must give at least one bass band.
    agc->bassNormalisation = static_cast<float>(1.0 / (half * (edges[agc->bassBands - 1] + 1)));
    agc->bassThreshold = dbPower(-t[kTabBassThreshold]);

    agc->groups = kAgcGroups;
    agc->groupBounds[0] = 0;
    for (int i = 0; i < kAgcGroups; ++i) {
        // The table holds each group's inclusive last band; adding 1 makes it the next group's
        // first band, so groups are contiguous from band 0.
        agc->groupBounds[i + 1] = static_cast<int>(t[kTabGroupLastBand + i]) + 1;
        const int first = agc->groupBounds[i], last = agc->groupBounds[i + 1];
        // Bins of the group, e.g. first 3 and last 6 with edges[2] = 10 and edges[5] = 30 give 20
        // bins.
        const int bins = edges[last - 1] - (first > 0 ? edges[first - 1] : -1);
        agc->groupNormalisation[i] = static_cast<float>(1.0 / (half * bins));
        agc->groupThresholdsDb[i] = t[kTabGroupThreshold + i];
    }
    agc->directionTableLength = kAgcDirections;
    std::memcpy(agc->directionTables, t + kTabDirections, sizeof(agc->directionTables));
    resetState(agc);
}

void freeAgc(AgcData* agc)
{
    if (!agc)
        return;
    std::free(agc->bandWeights);
    freeChannels(agc->bandPowers, agc->inputChannels);
    std::free(agc->bandGains);
    freeAgcLimiter(agc->limiter);
    std::free(agc);
}

// Results are left in agc->bandGains. In modes 2 and 3 no powers are measured, and every band gets
// the user gain times outputScale.
void ProcessAgcBinaural(AgcData* agc, const DSPSplitComplex* spectra, const int* edges,
    const float* directGains, const float* ambientGains, const float* azimuths, float userGain,
    float outputScale)
{
    float* g = agc->bandGains;
    std::fill(g, g + agc->bands, startGain(agc, userGain));
    if (agc->mode >= 2) {
        for (int b = 0; b < agc->bands; ++b)
            g[b] *= outputScale;
        return;
    }
    for (int c = 0; c < agc->inputChannels; ++c) {
        const float* re = spectra[c].realp;
        const float* im = spectra[c].imagp;
        // Each channel's power is weighted by the summed squares of its direct and ambient gains.
        const float channelGain = directGains[c] * directGains[c] + ambientGains[c] * ambientGains[c];
        for (int b = 0, bin = 0; b < agc->bands; ++b) {
            float sum = 0.0f;
            // bin continues across bands, so each bin up to the last edge is counted once.
            for (; bin <= edges[b]; ++bin)
                sum += re[bin] * re[bin] + im[bin] * im[bin];
            agc->bandPowers[c][b] = sum * channelGain;
        }
    }
    applyBass(agc, g, false);
    applyGroupsBinaural(agc, g, azimuths);
    // outputScale is applied after the estimates, so it never affects limiting or the frame power.
    for (int b = 0; b < agc->bands; ++b)
        g[b] *= outputScale;
    computeFramePower(agc, userGain, false);
}

// The band powers are computed elsewhere and scaled here by bandFactors. agc->bandGains keeps the
// unscaled gains, and only the copy in gains carries outputScale.
void ProcessAgc(AgcData* agc, float** bandPowers, const float* bandFactors, const float* azimuths,
    float* gains, float userGain, float outputScale)
{
    float* g = agc->bandGains;
    std::fill(g, g + agc->bands, startGain(agc, userGain));
    if (agc->mode < 2) {
        for (int c = 0; c < agc->inputChannels; ++c)
            for (int b = 0; b < agc->bands; ++b)
                agc->bandPowers[c][b] = bandPowers[c][b] * bandFactors[b];
        applyBass(agc, g, true);
        applyGroupsSpac(agc, g, azimuths);
    }
    for (int b = 0; b < agc->bands; ++b)
        gains[b] = g[b] * outputScale;
    if (agc->mode < 2)
        computeFramePower(agc, userGain, true);
}
