// The eight-microphone array's parametric chain onto a loudspeaker layout.
#include "ls_spac_chain.h"

#include "kernel_release.h"
#include "spac_chain.h"

#include <processor/processor_config.h>
#include <processor/processor_tables.h>

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/gain_smoothing.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/decorrelation.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <algorithm>

namespace vrprocessor {

namespace {

constexpr int kFftSize = 1024;
constexpr int kHop = 512;
// 1024-point FFT gives 513 bins, DC to Nyquist.
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kBands = 32;
constexpr int kNormBands = 15;
constexpr int kDelays = 20;
constexpr int kLowBands = 13;
constexpr int kLowBins = 28;
constexpr int kComponents = 4;
constexpr int kDecorrelationFft = 4096;
// Upper bound on decorrelated channels, which are also limited by the input and loudspeaker
// counts.
constexpr int kMaxDecorrelated = 12;
constexpr int kSampleRate = 48000;
// validateLsSpacConfig requires exactly this many inputs.
constexpr int kInputs = 8;

// The output counts with a default layout.
bool hasDefaultLayout(int outputs)
{
    for (int n : { 2, 4, 5, 7, 8, 10, 13, 14 })
        if (outputs == n)
            return true;
    return false;
}

// Allocates every state before testing any, and returns true only when all of them exist; on false
// the caller frees the partial set.
bool buildStates(LsSpacChain& c, int n, int device)
{
    const int v = c.speakers, d = c.decorrelated;
    initSTFT(&c.stft, kFftSize, kHop, n);
    initISTFT(&c.istft, kFftSize, kHop, v, d);
    initCommonSpacData(&c.common, n, v, kFftSize, kHop, d, kBands);
    initSpatialSynthData(&c.synthesis, v, d, n, kBands, kNormBands, kBins, true, false, device);
    initFixedSpatialData(&c.fixed, kBands, n, v, kDelays, kFftSize, device);
    initAnalysisData(&c.analysis, n, kBands, kBins, kLowBands, kLowBins, device, kComponents);
    initGainSmoothData(&c.smoothing, kBands);
    initSpatialMetaData(&c.metadata, kBands);
    initDecorrData(&c.decorrelation, kHop, kDecorrelationFft, d, 0);
    return c.stft && c.istft && c.common && c.synthesis && c.fixed && c.analysis && c.smoothing && c.metadata
        && c.decorrelation;
}

} // namespace

// With a layout, the output count must equal its channel count. Without one, the count must have a
// default: for example, 6 outputs and no layout are refused.
int validateLsSpacConfig(const ProcessorConfig& c)
{
    const int layout = c.layout.ChannelCount();
    const bool outputs = layout > 0 ? layout == c.outputChannelCount : hasDefaultLayout(c.outputChannelCount);
    const bool ok = c.frameSize == kHop && c.sampleRate == kSampleRate && c.inputChannelCount == kInputs
        && outputs && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

bool buildLsSpacChain(LsSpacChain& c, const ProcessorConfig& config)
{
    // Rebuilding starts from an empty chain, so a second build leaves nothing of the first
    // allocated.
    freeLsSpacChain(c);
    const LoudspeakerConfig layout
        = config.layout.ChannelCount() > 0 ? config.layout : LoudspeakerConfig(config.outputChannelCount);
    const int inputs = config.inputChannelCount, device = cDevType2iDevType(config.deviceName.c_str());
    c.speakers = layout.ChannelCount();
    // Example: 8 inputs and 14 loudspeakers give 8 decorrelated channels; 8 inputs and 5
    // loudspeakers give 5.
    c.decorrelated = std::min({ inputs, c.speakers, kMaxDecorrelated });
    // Short-circuits, so states are built only for positive counts, and the filters are read only
    // once the decorrelation state exists.
    if (inputs < 1 || c.speakers < 1 || !buildStates(c, inputs, device)
        || ReadDecorrFilters(c.decorrelation->filters, kDecorrelatorBins, c.decorrelated) != 0) {
        freeLsSpacChain(c);
        return false;
    }
    // Loudspeaker angles are passed in degrees, narrowed to float.
    for (int s = 0; s < c.speakers; ++s) {
        double azimuth = 0, elevation = 0;
        layout.GetLoudspeakerPosition(s, azimuth, elevation);
        setSpeakerAngles(c.fixed, s, float(azimuth), float(elevation));
    }
    // Runs after every loudspeaker angle is set.
    matchMicLsForAmbient(c.fixed, c.decorrelation, c.synthesis);
    // VBAP refuses layouts it cannot pan over (more than 26 loudspeakers among them); the
    // analysis and synthesis look up the selector every frame.
    if (initVbapForSynth(c.synthesis, c.fixed) != 0 || initMicSelectorForSpac(c.fixed) != 0) {
        freeLsSpacChain(c);
        return false;
    }
    return true;
}

// VBAP and the microphone selector are torn down before the synthesis and fixed states they use
// are released.
void freeLsSpacChain(LsSpacChain& c)
{
    release(c.stft, freeSTFT);
    release(c.istft, freeISTFT);
    unInitVbapForSynth(c.synthesis);
    unInitMicSelectorForSpac(c.fixed);
    release(c.metadata, freeSpatialMetaData);
    release(c.synthesis, freeSpatialSynthData);
    release(c.fixed, freeFixedSpatialData);
    release(c.decorrelation, freeDecorrData);
    release(c.analysis, freeAnalysisData);
    release(c.common, freeCommonSpacData);
    release(c.smoothing, freeGainSmoothData);
}

bool lsSpacInputsReady(const LsSpacChain& c)
{
    return micInputsReady(c.stft);
}

void setLsSpacInputs(LsSpacChain& c, const void** channels, int count, bool micOrder)
{
    setMicInputs(c.stft, c.fixed, channels, count, micOrder);
}

// Each frame runs in this order: directions, gain smoothing, synthesis into loudspeaker and
// ambient spectra, inverse STFT, then the decorrelated ambient added into the loudspeaker signals.
void synthesiseLsSpacFrame(LsSpacChain& c)
{
    CommonSpacData* common = c.common;
    DecorrData* dc = c.decorrelation;
    passThroughDirections(c.metadata, common->numBands);
    // No listener turns loudspeakers: the yaw stays 0.
    setGainSmoothing(c.smoothing, c.metadata, common->newGainWeight, common->oldGainWeight, common->yaw);
    spatialSynth(c.synthesis, c.metadata, c.fixed, common->inputSpectra, common->newGainWeight,
        common->oldGainWeight, common->speakerSpectra, common->ambientSpectra, dc->targetMap);
    istft(c.istft, common->speakerSpectra, common->speakerSignals, c.speakers, common->ambientSpectra,
        common->ambientSignals, c.decorrelated);
    decorrelateAndAdd(dc, common->speakerSignals, common->ambientSignals);
}

// Interleaves per-channel signals into out at k × outputs + c, scaled by gain.
void writeLoudspeakerFrame(float* out, float* const* signals, int outputs, int frames, float gain)
{
    for (int c = 0; c < outputs; ++c) {
        const float* s = signals[c];
        for (int k = 0; k < frames; ++k)
            out[size_t(k) * size_t(outputs) + size_t(c)] = gain * s[k];
    }
}

} // namespace vrprocessor
