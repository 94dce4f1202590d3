// The eight-microphone array's parametric chain: states, tables and the synthesis half of a frame.
#include "spac_chain.h"

#include "kernel_release.h"

#include <processor/processor_tables.h>

#include <spac/ambient_channels.h>
#include <spac/gain_smoothing.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <vector>

namespace vrprocessor {

namespace {

// This is the same STFT geometry as the analysis processor: 1024 points, a 512 hop and 513 bins.
constexpr int kFftSize = 1024;
constexpr int kHop = 512;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kFullArray = 8;
// buildSpacChain accepts only 6 to 8 microphones.
constexpr int kMinInputs = 6;
constexpr int kVirtualLoudspeakers = 36;
constexpr int kBands = 32;
constexpr int kNormBands = 15;
constexpr int kDelays = 20;
constexpr int kLowBands = 13;
constexpr int kLowBins = 28;
constexpr int kComponents = 4;
constexpr int kRingSize = 9;
constexpr int kDecorrelationFft = 4096;

// Every state is initialised even after an earlier one fails, and the result is true only if all
// exist. On false, the caller must free what was built. The ambient state is given half of the
// decorrelated channels.
bool buildStates(SpacChain& c, int n, int device)
{
    const int v = c.speakers, d = c.decorrelated;
    initSTFT(&c.stft, kFftSize, kHop, n);
    initISTFT(&c.istft, kFftSize, kHop, v, d);
    initCommonSpacData(&c.common, n, v, kFftSize, kHop, d, kBands);
    initSpatialSynthData(&c.synthesis, v, d, n, kBands, kNormBands, kBins, true, true, device);
    initFixedSpatialData(&c.fixed, kBands, n, v, kDelays, kFftSize, device);
    initAnalysisData(&c.analysis, n, kBands, kBins, kLowBands, kLowBins, device, kComponents);
    initGainSmoothData(&c.smoothing, kBands);
    initAmbChData(&c.ambient, d / 2, kRingSize, device);
    initSpatialMetaData(&c.metadata, kBands);
    initDecorrData(&c.decorrelation, kHop, kDecorrelationFft, d, 1);
    initConvToBinData(&c.hrtf, v, kFftSize, kHop);
    return c.stft && c.istft && c.common && c.synthesis && c.fixed && c.analysis && c.smoothing && c.ambient
        && c.metadata && c.decorrelation && c.hrtf;
}

// Any table reader returning nonzero makes this false. The loudspeaker azimuths read with the
// HRTFs feed the ambient state's fixed data. The first ambient selection then fills the
// decorrelator's target maps at the current yaw, and the microphones for the binaural ambience are
// chosen last.
bool loadTables(SpacChain& c)
{
    const int v = c.speakers;
    std::vector<float> azimuths(static_cast<size_t>(v)), elevations(static_cast<size_t>(v));
    if (ReadHrtfFilters(
            c.hrtf->leftFilters, c.hrtf->rightFilters, kHrtfBins, v, azimuths.data(), elevations.data())
        || ReadDecorrFilters(c.decorrelation->filters, kDecorrelatorBins, c.decorrelated)
        || ReadGainTables(c.synthesis->gainTable, v, kGainTableDirections))
        return false;
    computeFixedAmbChData(c.ambient, azimuths.data());
    selectAmbientCh(c.ambient, c.decorrelation->targetMap, c.decorrelation->previousTargetMap,
        c.decorrelation->changeFlags, c.common->yaw);
    selectMicsForAmbientInBinaural(c.ambient, c.fixed, c.synthesis);
    // Analysis and synthesis look up the selector every frame: no frame runs without it.
    return initMicSelectorForSpac(c.fixed) == 0;
}

} // namespace

// An existing chain is freed first, so rebuilding does not leak. Eight microphones get 8
// decorrelated channels, and 6 or 7 get 6. Any later failure frees everything again.
bool buildSpacChain(SpacChain& c, int inputs, int device)
{
    freeSpacChain(c);
    if (inputs < kMinInputs || inputs > kFullArray)
        return false;
    c.speakers = kVirtualLoudspeakers;
    c.decorrelated = inputs >= kFullArray ? 8 : 6;
    if (!buildStates(c, inputs, device) || !loadTables(c)) {
        freeSpacChain(c);
        return false;
    }
    return true;
}

// All pointers are reset through release. The selector is uninitialised before the fixed data that
// holds it goes.
void freeSpacChain(SpacChain& c)
{
    release(c.stft, freeSTFT);
    release(c.istft, freeISTFT);
    // The selector lives in the fixed data: released before it.
    unInitMicSelectorForSpac(c.fixed);
    release(c.metadata, freeSpatialMetaData);
    release(c.hrtf, freeConvToBinData);
    release(c.synthesis, freeSpatialSynthData);
    release(c.fixed, freeFixedSpatialData);
    release(c.ambient, freeAmbChData);
    release(c.decorrelation, freeDecorrData);
    release(c.analysis, freeAnalysisData);
    release(c.common, freeCommonSpacData);
    release(c.smoothing, freeGainSmoothData);
}

bool spacInputsReady(const SpacChain& c)
{
    return micInputsReady(c.stft);
}

// Always maps through the fixed data's microphone order.
void setSpacInputs(SpacChain& c, const void** channels, int count)
{
    setMicInputs(c.stft, c.fixed, channels, count, true);
}

// False when there is no STFT or any slot's pointer is null.
bool micInputsReady(const STFTData* stft)
{
    if (!stft)
        return false;
    for (int i = 0; i < stft->channels; ++i)
        if (!stft->input[i])
            return false;
    return true;
}

// Channels beyond count or numMics, and slots outside the STFT's channels, are skipped. The const
// is cast away because the STFT's input slots are non-const; the buffers are only borrowed.
void setMicInputs(STFTData* stft, const FixedSpacData* fixed, const void** channels, int count, bool micOrder)
{
    if (!stft || !fixed || !channels)
        return;
    for (int i = 0; i < count && i < fixed->numMics; ++i) {
        const int slot = micOrder ? fixed->micOrder[i] : i;
        if (slot >= 0 && slot < stft->channels)
            stft->input[slot] = static_cast<float*>(const_cast<void*>(channels[i]));
    }
}

// Each step consumes what the previous one produced. Smoothing yields the gain weights, and the
// ambient selection updates the target map used by synthesis. The inverse STFT turns both the
// speaker and ambient spectra into signals, and decorrelation adds the ambience into the speaker
// signals before the HRTF conversion.
void synthesiseSpacFrame(SpacChain& c)
{
    CommonSpacData* common = c.common;
    DecorrData* dc = c.decorrelation;
    setGainSmoothing(c.smoothing, c.metadata, common->newGainWeight, common->oldGainWeight, common->yaw);
    selectAmbientCh(c.ambient, dc->targetMap, dc->previousTargetMap, dc->changeFlags, common->yaw);
    spatialSynth(c.synthesis, c.metadata, c.fixed, common->inputSpectra, common->newGainWeight,
        common->oldGainWeight, common->speakerSpectra, common->ambientSpectra, dc->targetMap);
    istft(c.istft, common->speakerSpectra, common->speakerSignals, c.speakers, common->ambientSpectra,
        common->ambientSignals, c.decorrelated);
    decorrelateAndAdd(dc, common->speakerSignals, common->ambientSignals);
    convertToBinaural(c.hrtf, common->speakerSignals, common->leftOut, common->rightOut);
}

} // namespace vrprocessor
