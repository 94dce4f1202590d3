// Creation and release of the parametric chain's common, fixed and analysis records.
#include <spac/spac_data.h>

#include "spac_tables.h"

#include <dsp/band_tables.h>
#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Stored in every fixed record as its first delay band.
constexpr int kFirstDelayBand = 5;
// Azimuth offset of -π/4 radians, applied only to device type 0.
constexpr float kTrelk0AzimuthOffset = -0.7853982f;
// Upper bound on the numLowBins that initAnalysisData accepts.
constexpr int kMaxLowBins = 28;

// Pointers into the static microphone tables of one device.
struct MicTables {
    const int32_t* order;
    const float* x;
    const float* y;
    const float* z;
    const float* sht;
};

// Type 0 selects the TRELK0 tables; every other type gets the TRELK1 tables.
MicTables micTables(int deviceType)
{
    if (deviceType == 0)
        return { PROCESSOR_MIC_ORDER_TRELK0, PROCESSOR_MIC_DIRS_X_TRELK0, PROCESSOR_MIC_DIRS_Y_TRELK0,
            PROCESSOR_MIC_DIRS_Z_TRELK0, SHT_COEFFS_HF_BANDS_TRELK0 };
    return { PROCESSOR_MIC_ORDER_TRELK1, PROCESSOR_MIC_DIRS_X_TRELK1, PROCESSOR_MIC_DIRS_Y_TRELK1,
        PROCESSOR_MIC_DIRS_Z_TRELK1, SHT_COEFFS_HF_BANDS_TRELK1 };
}

// Clamps negative counts to 0 for allocation sizes.
size_t count(int n)
{
    return size_t(std::max(n, 0));
}

} // namespace

// Allocates spectra for microphones, speakers and ambient channels, plus hop-long signal and
// output buffers. *out is cleared first and set only if every step succeeds.
void initCommonSpacData(
    CommonSpacData** out, int numMics, int numSpeakers, int fftSize, int hop, int numAmbient, int numBands)
{
    assert(out);
    *out = nullptr;
    // fftSize must be even and at least 2, which gives fftSize / 2 + 1 bins: 512 gives 257.
    if (numMics < 0 || numMics > kSpacMaxMics || numSpeakers < 0 || numAmbient < 0 || numBands < 0
        || numBands > kSpacMaxBands || fftSize < 2 || fftSize % 2 || hop < 1)
        return;
    auto* d = allocZeroed<CommonSpacData>(1);
    if (!d)
        return;
    const size_t bins = size_t(fftSize / 2 + 1);
    d->numMics = numMics;
    d->numSpeakers = numSpeakers;
    d->numAmbient = numAmbient;
    d->numBands = numBands;
    d->inputSpectra = allocSplits(numMics, bins);
    d->speakerSpectra = allocSplits(numSpeakers, bins);
    d->ambientSpectra = allocSplits(numAmbient, bins);
    d->newGainWeight = allocZeroed<float>(count(numBands));
    d->oldGainWeight = allocZeroed<float>(count(numBands));
    d->speakerSignals = allocChannels(numSpeakers, size_t(hop));
    d->ambientSignals = allocChannels(numAmbient, size_t(hop));
    d->leftOut = allocZeroed<float>(size_t(hop));
    d->rightOut = allocZeroed<float>(size_t(hop));
    if (!d->inputSpectra || !d->speakerSpectra || !d->ambientSpectra || !d->newGainWeight || !d->oldGainWeight
        || !d->speakerSignals || !d->ambientSignals || !d->leftOut || !d->rightOut) {
        // The counts were stored before allocating, so freeCommonSpacData releases the right
        // number of channels from the partial record.
        freeCommonSpacData(d);
        return;
    }
    // Old and new gain weights start equal, at 0.5 per band.
    std::fill(d->newGainWeight, d->newGainWeight + numBands, 0.5f);
    std::fill(d->oldGainWeight, d->oldGainWeight + numBands, 0.5f);
    *out = d;
}

void freeCommonSpacData(CommonSpacData* d)
{
    if (!d)
        return;
    freeSplits(d->inputSpectra, d->numMics);
    freeSplits(d->speakerSpectra, d->numSpeakers);
    freeSplits(d->ambientSpectra, d->numAmbient);
    std::free(d->newGainWeight);
    std::free(d->oldGainWeight);
    freeChannels(d->speakerSignals, d->numSpeakers);
    freeChannels(d->ambientSignals, d->numAmbient);
    std::free(d->leftOut);
    std::free(d->rightOut);
    std::free(d);
}

// Builds the band, microphone, speaker and delay-phase tables for one device. *out stays null on
// bad sizes or a failed allocation.
void initFixedSpatialData(FixedSpacData** out, int numBands, int numMics, int numSpeakers, int numDelays,
    int fftSize, int deviceType)
{
    assert(out);
    *out = nullptr;
    // The tables hold 8 microphones and 32 bands: larger requests would read past them.
    if (numBands < 0 || numBands > kSpacMaxBands || numMics < 0 || numMics > kSpacMaxMics || numSpeakers < 0
        || numDelays < 0 || fftSize < 2 || fftSize % 2)
        return;
    auto* d = allocZeroed<FixedSpacData>(1);
    if (!d)
        return;
    const int bins = fftSize / 2 + 1;
    d->numBands = numBands;
    d->numMics = numMics;
    d->numSpeakers = numSpeakers;
    d->numDelays = numDelays;
    d->numBins = bins;
    d->bandLimits = allocZeroed<int32_t>(count(numBands));
    d->bandFrequencies = allocZeroed<float>(count(numBands));
    d->bandCenterFrequencies = allocZeroed<float>(count(numBands));
    d->micX = allocZeroed<float>(count(numMics));
    d->micY = allocZeroed<float>(count(numMics));
    d->micZ = allocZeroed<float>(count(numMics));
    d->micOrder = allocZeroed<int32_t>(count(numMics));
    d->micSlots = allocZeroed<int32_t>(count(numMics));
    d->speakerAzimuths = allocZeroed<float>(count(numSpeakers));
    d->speakerElevations = allocZeroed<float>(count(numSpeakers));
    // One bin-long row per delay step.
    d->delayCos = allocChannels(numDelays, size_t(bins));
    d->delaySin = allocChannels(numDelays, size_t(bins));
    if (!d->bandLimits || !d->bandFrequencies || !d->bandCenterFrequencies || !d->micX || !d->micY || !d->micZ
        || !d->micOrder || !d->micSlots || !d->speakerAzimuths || !d->speakerElevations || !d->delayCos
        || !d->delaySin) {
        freeFixedSpatialData(d);
        return;
    }
    // Copies the first numBands entries of the shared band tables.
    std::copy(kSpatialBandLimits, kSpatialBandLimits + numBands, d->bandLimits);
    std::copy(PROCESSOR_FREQ_BANDS_HZ, PROCESSOR_FREQ_BANDS_HZ + numBands, d->bandFrequencies);
    // Geometry and order come from the device's tables, and micSlots starts as the identity
    // 0..numMics-1.
    const MicTables mic = micTables(deviceType);
    std::copy(mic.x, mic.x + numMics, d->micX);
    std::copy(mic.y, mic.y + numMics, d->micY);
    std::copy(mic.z, mic.z + numMics, d->micZ);
    std::copy(mic.order, mic.order + numMics, d->micOrder);
    for (int m = 0; m < numMics; ++m)
        d->micSlots[m] = m;
    // Row s holds the phase of a shift by s - kSpacShiftOffset samples, angle = 2π · shift · k /
    // fftSize. With fftSize 8, shift 1 and bin 2 this is π/2, giving cos 0 and sin 1; row
    // kSpacShiftOffset is all cos 1 and sin 0.
    const float step = kTwoPi / float(fftSize);
    for (int s = 0; s < numDelays; ++s)
        for (int k = 0; k < bins; ++k) {
            const float angle = float(s - kSpacShiftOffset) * step * float(k);
            d->delayCos[s][k] = float(std::cos(double(angle)));
            d->delaySin[s][k] = float(std::sin(double(angle)));
        }
    d->firstDelayBand = kFirstDelayBand;
    d->deviceType = deviceType;
    d->azimuthOffset = deviceType == 0 ? kTrelk0AzimuthOffset : 0.0f;
    // No selector is built here; the record starts without one.
    d->micSelector = nullptr;
    *out = d;
}

void freeFixedSpatialData(FixedSpacData* d)
{
    if (!d)
        return;
    std::free(d->bandLimits);
    std::free(d->bandFrequencies);
    std::free(d->bandCenterFrequencies);
    std::free(d->micX);
    std::free(d->micY);
    std::free(d->micZ);
    std::free(d->micOrder);
    std::free(d->micSlots);
    std::free(d->speakerAzimuths);
    std::free(d->speakerElevations);
    freeChannels(d->delayCos, d->numDelays);
    freeChannels(d->delaySin, d->numDelays);
    std::free(d);
}

void setSpeakerAngles(FixedSpacData* d, int index, float azimuthDegrees, float elevationDegrees)
{
    // A null record or an out-of-range index does nothing; otherwise degrees are stored as
    // radians.
    if (!d || index < 0 || index >= d->numSpeakers)
        return;
    d->speakerAzimuths[index] = azimuthDegrees / 180.0f * kPi;
    d->speakerElevations[index] = elevationDegrees / 180.0f * kPi;
}

void initAnalysisData(AnalysisData** out, int numMics, int numBands, int numBins, int numLowBands,
    int numLowBins, int deviceType, int numSH)
{
    assert(out);
    *out = nullptr;
    // numLowBands may not exceed numBands, and numSH may not exceed kSpacMaxComponents.
    if (numMics < 0 || numMics > kSpacMaxMics || numBands < 0 || numBands > kSpacMaxBands || numBins < 1
        || numLowBands < 0 || numLowBands > numBands || numLowBins < 0 || numLowBins > kMaxLowBins
        || numSH < 0 || numSH > kSpacMaxComponents)
        return;
    auto* d = allocZeroed<AnalysisData>(1);
    if (!d)
        return;
    d->numMics = numMics;
    d->numBands = numBands;
    d->numBins = numBins;
    d->numLowBands = numLowBands;
    d->numLowBins = numLowBins;
    d->numSH = numSH;
    const size_t bands = count(numBands), bins = size_t(numBins);
    float** perBand[] = { &d->smoothX, &d->smoothY, &d->smoothZ, &d->smoothLength, &d->coherenceRatio,
        &d->coherenceEnergy, &d->bandEnergy };
    float** perBin[]
        = { &d->cross1Real, &d->cross1Imag, &d->cross1Norm, &d->cross2Real, &d->cross2Imag, &d->cross2Norm };
    bool ok = true;
    // The allocation is evaluated before ok, so every field is attempted even after a failure, and
    // each ends either allocated or null.
    for (float** field : perBand)
        ok = (*field = allocZeroed<float>(bands)) != nullptr && ok;
    for (float** field : perBin)
        ok = (*field = allocZeroed<float>(bins)) != nullptr && ok;
    // Only the per-microphone pointer arrays are created here, and their entries start null.
    d->micReal = allocZeroed<float*>(count(numMics));
    d->micImag = allocZeroed<float*>(count(numMics));
    d->micPower = allocChannels(numMics, bins);
    d->micBandPower = allocChannels(numMics, bands);
    // numSH × numMics × numBands floats, laid out by component, then microphone, then band.
    d->shtCoeffs = allocZeroed<float>(count(numSH) * count(numMics) * bands);
    if (!ok || !d->micReal || !d->micImag || !d->micPower || !d->micBandPower || !d->shtCoeffs) {
        freeAnalysisData(d);
        return;
    }
    const float* table = micTables(deviceType).sht;
    // Repacks from the table's fixed kSpacMaxMics × kSpacMaxBands stride into the dense layout.
    // With 4 microphones and 24 bands, c = 1, m = 2 and b = 3 land at (1·4 + 2)·24 + 3 = 147.
    for (int c = 0; c < numSH; ++c)
        for (int m = 0; m < numMics; ++m)
            for (int b = 0; b < numBands; ++b)
                d->shtCoeffs[(c * numMics + m) * numBands + b]
                    = table[c * kSpacMaxMics * kSpacMaxBands + m * kSpacMaxBands + b];
    *out = d;
}

void freeAnalysisData(AnalysisData* d)
{
    if (!d)
        return;
    // Releases every member in one pass, so the partially built records from initAnalysisData are
    // passed here too.
    float* arrays[] = { d->smoothX, d->smoothY, d->smoothZ, d->smoothLength, d->coherenceRatio,
        d->coherenceEnergy, d->bandEnergy, d->cross1Real, d->cross1Imag, d->cross1Norm, d->cross2Real,
        d->cross2Imag, d->cross2Norm, d->shtCoeffs };
    for (float* a : arrays)
        std::free(a);
    std::free(d->micReal);
    std::free(d->micImag);
    freeChannels(d->micPower, d->numMics);
    freeChannels(d->micBandPower, d->numMics);
    std::free(d);
}
