// Shared buffers of the binaural chain and the direct/ambient split.
#include <dsp/binaural_common.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

// *out is cleared first; zero inputs, loudspeakers or ambient channels are accepted by the checks.
void initCommonBinauralData(
    CommonBinauralData** out, int numInputs, int numSpeakers, int fftSize, int hopSize, int numAmbient)
{
    assert(out);
    *out = nullptr;
    if (numInputs < 0 || numSpeakers < 0 || numAmbient < 0 || !isPowerOfTwo(fftSize) || hopSize < 1)
        return;
    auto* d = allocZeroed<CommonBinauralData>(1);
    if (!d)
        return;
    // Spectra hold fftSize / 2 + 1 bins; the time-domain buffers hold one hop.
    const size_t bins = size_t(fftSize / 2 + 1), hop = size_t(hopSize);
    d->numInputs = numInputs;
    d->numSpeakers = numSpeakers;
    d->numAmbient = numAmbient;
    d->inputSpectra = allocSplits(numInputs, bins);
    d->distanceEnabled = allocZeroed<uint8_t>(size_t(numInputs));
    d->directGains = allocZeroed<float>(size_t(numInputs));
    d->ambientGains = allocZeroed<float>(size_t(numInputs));
    d->speakerSpectra = allocSplits(numSpeakers, bins);
    d->ambientSpectra = allocSplits(numAmbient, bins);
    d->speakerSignals = allocChannels(numSpeakers, hop);
    d->ambientSignals = allocChannels(numAmbient, hop);
    d->leftOut = allocZeroed<float>(hop);
    d->rightOut = allocZeroed<float>(hop);
    // Any failed allocation releases the partial object through freeCommonBinauralData and leaves
    // *out null.
    if (!d->inputSpectra || !d->distanceEnabled || !d->directGains || !d->ambientGains || !d->speakerSpectra
        || !d->ambientSpectra || !d->speakerSignals || !d->ambientSignals || !d->leftOut || !d->rightOut) {
        freeCommonBinauralData(d);
        return;
    }
    *out = d;
}

void freeCommonBinauralData(CommonBinauralData* d)
{
    if (!d)
        return;
    freeSplits(d->inputSpectra, d->numInputs);
    std::free(d->distanceEnabled);
    std::free(d->directGains);
    std::free(d->ambientGains);
    freeSplits(d->speakerSpectra, d->numSpeakers);
    freeSplits(d->ambientSpectra, d->numAmbient);
    freeChannels(d->speakerSignals, d->numSpeakers);
    freeChannels(d->ambientSignals, d->numAmbient);
    std::free(d->leftOut);
    std::free(d->rightOut);
    std::free(d);
}

void computeDirAmbGains(const float* ratios, const float* distances, const uint8_t* distanceEnabled,
    float* directGains, float* ambientGains, int numAmbient, int numInputs, const float* channelGains)
{
    // 0.5 for 12 ambient channels.
    const float s = numAmbient > 0 ? std::sqrt(1.0f / float(numAmbient)) * 1.7320508f : 0.0f;
    for (int i = 0; i < numInputs; ++i) {
        float direct, ambient;
        // Without distance the ratio splits the energy: direct squared plus (ambient / s) squared
        // equals 1, so ratios are expected in 0..1.
        if (!distanceEnabled[i]) {
            direct = std::sqrt(ratios[i]);
            ambient = std::sqrt(1.0f - ratios[i]) * s;
        } else {
            // A NaN distance counts as 1 and others are clamped to 0.25..100. Example d = 4: u =
            // 0.25, direct = 0.8952 * 0.25^0.74 ≈ 0.321.
            const float d = std::isnan(distances[i]) ? 1.0f : std::clamp(distances[i], 0.25f, 100.0f);
            const float u = 1.0f / d;
            direct = 0.8952f * std::pow(u, 0.74f);
            // The three ambient curves meet: both give 0.2574 at d = 1 and about 0.1753 at d = 10,
            // so the gain has no jumps.
            if (d < 1.0f)
                ambient = 0.2574f * s;
            else if (d <= 10.0f)
                ambient = 0.2574f * s * std::pow(u, 0.1667f);
            else
                ambient = 0.5545f * s * std::pow(u, 0.5f);
        }
        // channelGains is optional; when given it scales both parts of input i alike.
        if (channelGains) {
            direct *= channelGains[i];
            ambient *= channelGains[i];
        }
        directGains[i] = direct;
        ambientGains[i] = ambient;
    }
}
