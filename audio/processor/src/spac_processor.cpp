// Parametric headphone renderer of the eight-microphone array: STFT, direction analysis,
// rotation, gain control, gain smoothing, ambient channel selection, synthesis to the virtual
// loudspeakers and ambient channels, inverse STFT, decorrelation and HRTF conversion per frame.
#include <processor/spac_processor.h>

#include <processor/processor_tables.h>

#include "kernel_release.h"
#include "meta_traces.h"

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/gain_smoothing.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/agc.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <cstring>
#include <vector>

namespace vrprocessor {

namespace {

constexpr int kFftSize = 1024;
constexpr int kHop = 512;
constexpr int kBins = kFftSize / 2 + 1;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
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
constexpr float kOutputScale = 0.7f;

} // namespace

IProcessor* SpacProcessor::Create()
{
    SpacProcessor* processor = new SpacProcessor;
    return processor;
}

SpacProcessor::~SpacProcessor()
{
    Reset();
}

void SpacProcessor::Uninit()
{
    Reset();
}

void SpacProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

void SpacProcessor::freeState()
{
    release(m_stft, freeSTFT);
    release(m_istft, freeISTFT);
    // The selector lives in the fixed data: released before it.
    unInitMicSelectorForSpac(m_fixed);
    release(m_metadata, freeSpatialMetaData);
    release(m_hrtf, freeConvToBinData);
    release(m_synthesis, freeSpatialSynthData);
    release(m_fixed, freeFixedSpatialData);
    release(m_ambient, freeAmbChData);
    release(m_decorrelation, freeDecorrData);
    release(m_analysis, freeAnalysisData);
    release(m_agc, freeAgc);
    release(m_common, freeCommonSpacData);
    release(m_smoothing, freeGainSmoothData);
}

int SpacProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool device = c.deviceName == "trelk0" || c.deviceName == "trelk1";
    const bool ok = c.frameSize == kHop && c.sampleRate == kSampleRate && device
        && c.inputChannelCount == kInputs && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int SpacProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    m_outputScale = kOutputScale;
    m_virtualLoudspeakers = kVirtualLoudspeakers;
    if (config.inputChannelCount < kMinInputs)
        return 1;
    m_decorrelatedChannels = config.inputChannelCount >= kInputs ? 8 : 6;
    if (!buildState(config)) {
        freeState();
        return 1;
    }
    return 0;
}

bool SpacProcessor::buildState(const ProcessorConfig& config)
{
    const int n = config.inputChannelCount, v = m_virtualLoudspeakers, d = m_decorrelatedChannels;
    const int device = cDevType2iDevType(config.deviceName.c_str());
    initSTFT(&m_stft, kFftSize, kHop, n);
    initISTFT(&m_istft, kFftSize, kHop, v, d);
    initCommonSpacData(&m_common, n, v, kFftSize, kHop, d, kBands);
    initSpatialSynthData(&m_synthesis, v, d, n, kBands, kNormBands, kBins, true, true, device);
    initFixedSpatialData(&m_fixed, kBands, n, v, kDelays, kFftSize, device);
    initAnalysisData(&m_analysis, n, kBands, kBins, kLowBands, kLowBins, device, kComponents);
    if (!m_stft || !m_istft || !m_common || !m_synthesis || !m_fixed || !m_analysis)
        return false;
    initAgc(&m_agc, kFftSize, kHop, config.sampleRate, n, config.outputChannelCount, kBands,
        m_fixed->bandLimits, 0);
    initGainSmoothData(&m_smoothing, kBands);
    initAmbChData(&m_ambient, d / 2, kRingSize, device);
    initSpatialMetaData(&m_metadata, kBands);
    initDecorrData(&m_decorrelation, kHop, kDecorrelationFft, d, 1);
    initConvToBinData(&m_hrtf, v, kFftSize, kHop);
    if (!m_agc || !m_smoothing || !m_ambient || !m_metadata || !m_decorrelation || !m_hrtf)
        return false;

    std::vector<float> azimuths(static_cast<size_t>(v)), elevations(static_cast<size_t>(v));
    if (ReadHrtfFilters(
            m_hrtf->leftFilters, m_hrtf->rightFilters, kHrtfBins, v, azimuths.data(), elevations.data())
        || ReadDecorrFilters(m_decorrelation->filters, kDecorrelatorBins, d)
        || ReadGainTables(m_synthesis->gainTable, v, kGainTableDirections))
        return false;
    computeFixedAmbChData(m_ambient, azimuths.data());
    selectAmbientCh(m_ambient, m_decorrelation->targetMap, m_decorrelation->previousTargetMap,
        m_decorrelation->changeFlags, m_common->yaw);
    selectMicsForAmbientInBinaural(m_ambient, m_fixed, m_synthesis);
    // Analysis and synthesis look up the selector every frame: no frame runs without it.
    return initMicSelectorForSpac(m_fixed) == 0;
}

void SpacProcessor::SetInputBuffer(const void** channels)
{
    if (!m_stft || !m_fixed || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    for (int i = 0; i < n && i < m_fixed->numMics; ++i) {
        const int slot = m_fixed->micOrder[i];
        if (slot >= 0 && slot < m_stft->channels)
            m_stft->input[slot] = static_cast<float*>(const_cast<void*>(channels[i]));
    }
}

bool SpacProcessor::inputsReady() const
{
    for (int i = 0; i < m_stft->channels; ++i)
        if (!m_stft->input[i])
            return false;
    return true;
}

int SpacProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    if (!inputsReady()) {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
        return 1;
    }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    int publicMode = 0;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);
    m_agcControl->GetMode(publicMode);
    // A mode change reconfigures the gain control before this frame's analysis.
    const int mode = agcInternalMode(publicMode);
    if (mode != m_agc->mode)
        InitAgcMode(m_agc, m_fixed->bandLimits, 0, mode);

    CommonSpacData* c = m_common;
    SpatialMetaData* md = m_metadata;
    DecorrData* dc = m_decorrelation;
    stft(m_stft, c->inputSpectra, n, mute ? 1 : 0, nullptr);
    directionAnalysis(m_analysis, md, m_fixed, c->inputSpectra);
    rotateDirections(md, kBands, &c->yaw, yaw, pitch, roll);
    ProcessAgc(m_agc, m_analysis->micBandPower, m_synthesis->micEq, md->rotatedAzimuth, m_synthesis->agcGains,
        float(gain), m_outputScale);
    setGainSmoothing(m_smoothing, md, c->newGainWeight, c->oldGainWeight, c->yaw);
    selectAmbientCh(m_ambient, dc->targetMap, dc->previousTargetMap, dc->changeFlags, c->yaw);
    spatialSynth(m_synthesis, md, m_fixed, c->inputSpectra, c->newGainWeight, c->oldGainWeight,
        c->speakerSpectra, c->ambientSpectra, dc->targetMap);
    istft(m_istft, c->speakerSpectra, c->speakerSignals, m_virtualLoudspeakers, c->ambientSpectra,
        c->ambientSignals, m_decorrelatedChannels);
    decorrelateAndAdd(dc, c->speakerSignals, c->ambientSignals);
    convertToBinaural(m_hrtf, c->speakerSignals, c->leftOut, c->rightOut);
    if (mode != 3)
        ProcessAgc2(m_agc, c->leftOut, c->rightOut, frames);
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = c->leftOut[k];
        out[2 * k + 1] = c->rightOut[k];
    }
    return 0;
}

void SpacProcessor::AddTraces(FIO_TRACE* trace)
{
    if (!trace || !m_agc || !m_metadata)
        return;
    AddAgcTraces(m_agc, trace);
    addDirectionTraces(trace, m_metadata, kBands);
}

} // namespace vrprocessor
