// Per-band energy match of a two-microphone stereo pair.
#include <spac/stereo_equalizer.h>

#include <spac/spac_data.h>

#include <dsp/kernel_alloc.h>
#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

// Indices into analysisMicEnergy are kept below this count.
constexpr int kEnergyArrays = 8; // analysisMicEnergy holds eight microphones
// Ceiling on the per-band gain, so a quiet microphone pair is raised by at most 6 dB.
constexpr float kMaxGain = 2.0f;

} // namespace

void initStereEqualizerData(StereoEqualizerData** out, const FixedSpacData* fixed, int numBands,
    int numChannels, int leftMic, int rightMic)
{
    if (!out)
        return;
    *out = nullptr;
    // Both microphones must be below the channel count and below eight.
    const int mics = std::min(numChannels, kEnergyArrays);
    // Fails with a null result unless the bands fit the fixed data's band limits.
    if (!fixed || numBands <= 0 || numBands > fixed->numBands || numChannels <= 0 || leftMic < 0
        || leftMic >= mics || rightMic < 0 || rightMic >= mics)
        return;
    auto* d = allocZeroed<StereoEqualizerData>(1);
    if (!d)
        return;
    d->numChannels = numChannels;
    d->leftMic = leftMic;
    d->rightMic = rightMic;
    d->numBands = numBands;
    d->bandFirstBin = allocZeroed<int32_t>(size_t(numBands));
    d->bandLastBin = allocZeroed<int32_t>(size_t(numBands));
    if (!d->bandFirstBin || !d->bandLastBin) {
        freeStereoEqualizerData(d);
        return;
    }
    for (int i = 0; i < numBands; ++i) {
        d->bandLastBin[i] = fixed->bandLimits[i];
        // Band i starts right after band i-1's last bin; band 0 starts at bin 0.
        d->bandFirstBin[i] = i == 0 ? 0 : fixed->bandLimits[i - 1] + 1;
    }
    *out = d;
}

void freeStereoEqualizerData(StereoEqualizerData* d)
{
    if (!d)
        return;
    std::free(d->bandFirstBin);
    std::free(d->bandLastBin);
    std::free(d);
}

// Writes only bins inside the processed bands of outputs[0] and outputs[1]; other bins keep their
// values.
void processStereoEqualizer(const StereoEqualizerData* d, const SpatialMetaData* md,
    const DSPSplitComplex* micSpectra, DSPSplitComplex* outputs)
{
    const DSPSplitComplex& left = micSpectra[d->leftMic];
    const DSPSplitComplex& right = micSpectra[d->rightMic];
    const int bands = std::min(d->numBands, md->entries);
    for (int i = 0; i < bands; ++i) {
        // Bands that contain no bins are skipped.
        if (d->bandLastBin[i] < d->bandFirstBin[i])
            continue;
        const float pair = md->analysisMicEnergy[d->leftMic][i] + md->analysisMicEnergy[d->rightMic][i];
        // Raises the pair to its share of the total analysed energy: with eight channels, total 8
        // and pair energy 2, g = √(0.25 × 8 / 2) = 1.
        const float g = std::min(
            kMaxGain, std::sqrt((2.0f / float(d->numChannels)) * md->analysisEnergy[i] / (pair + 1e-12f)));
        for (int k = d->bandFirstBin[i]; k <= d->bandLastBin[i]; ++k) {
            outputs[0].realp[k] = left.realp[k] * g;
            outputs[0].imagp[k] = left.imagp[k] * g;
            outputs[1].realp[k] = right.realp[k] * g;
            outputs[1].imagp[k] = right.imagp[k] * g;
        }
    }
}
