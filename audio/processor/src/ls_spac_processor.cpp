// Parametric loudspeaker rendering of the eight-microphone array: STFT, direction analysis,
// unrotated directions, gain smoothing, synthesis with VBAP, inverse STFT, decorrelation.
#include <processor/ls_spac_processor.h>

#include "ls_spac_chain.h"

#include <processor/processor_tables.h>

#include <spac/direction_analysis.h>
#include <spac/spac_data.h>

#include <dsp/stft.h>

#include <cstring>
#include <new>

namespace vrprocessor {

namespace {

constexpr int kFrame = 512;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
constexpr float kOutputScale = 0.7f;

// The output counts with a default layout.
bool hasDefaultLayout(int outputs)
{
    for (int n : { 2, 4, 5, 7, 8, 10, 13, 14 })
        if (outputs == n)
            return true;
    return false;
}

} // namespace

IProcessor* LsSpacProcessor::Create()
{
    return new LsSpacProcessor;
}

LsSpacProcessor::LsSpacProcessor() = default;

LsSpacProcessor::~LsSpacProcessor()
{
    Reset();
}

void LsSpacProcessor::Uninit()
{
    Reset();
}

void LsSpacProcessor::Reset()
{
    if (!IsInitialized())
        return;
    if (m_chain)
        freeLsSpacChain(*m_chain);
    BaseProcessor::Reset();
    SetInitialized(false);
}

int LsSpacProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const int layout = c.layout.ChannelCount();
    const bool outputs = layout > 0 ? layout == c.outputChannelCount : hasDefaultLayout(c.outputChannelCount);
    const bool ok = c.frameSize == kFrame && c.sampleRate == kSampleRate && c.inputChannelCount == kInputs
        && outputs && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int LsSpacProcessor::DoInit(const ProcessorConfig& config)
{
    if (!m_chain)
        m_chain.reset(new (std::nothrow) LsSpacChain);
    const LoudspeakerConfig layout
        = config.layout.ChannelCount() > 0 ? config.layout : LoudspeakerConfig(config.outputChannelCount);
    m_outputScale = kOutputScale;
    if (!m_chain
        || !buildLsSpacChain(
            *m_chain, config.inputChannelCount, cDevType2iDevType(config.deviceName.c_str()), layout)) {
        // Init reports the failure; no control is left behind.
        BaseProcessor::Reset();
        return 1;
    }
    m_virtualLoudspeakers = m_chain->speakers;
    m_decorrelatedChannels = m_chain->decorrelated;
    return 0;
}

void LsSpacProcessor::SetInputBuffer(const void** channels)
{
    if (m_chain)
        setLsSpacInputs(*m_chain, channels, GetConfig().inputChannelCount, true);
}

int LsSpacProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    LsSpacChain& c = *m_chain;
    if (!lsSpacInputsReady(c)) {
        std::memset(const_cast<void*>(m_outputBuffers[0]), 0,
            size_t(config.frameSize) * size_t(config.outputChannelCount) * sizeof(float));
        return 1;
    }
    bool mute = false;
    m_outputControl->GetMute(mute);
    stft(c.stft, c.common->inputSpectra, config.inputChannelCount, mute ? 1 : 0, nullptr);
    directionAnalysis(c.analysis, c.metadata, c.fixed, c.common->inputSpectra);
    synthesiseLsSpacFrame(c);
    ProcessOutput(c.common->speakerSignals);
    return 0;
}

void LsSpacProcessor::ProcessOutput(float** signals)
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, outputs = config.outputChannelCount;
    double gain = 1.0;
    m_outputControl->GetGain(gain);
    const float g = static_cast<float>(double(m_outputScale) * gain);
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    for (int c = 0; c < outputs; ++c) {
        const float* s = signals[c];
        for (int k = 0; k < frames; ++k)
            out[size_t(k) * size_t(outputs) + size_t(c)] = g * s[k];
    }
}

float LsSpacProcessor::GetAziRad(int s) const
{
    const FixedSpacData* f = m_chain ? m_chain->fixed : nullptr;
    return f && s >= 0 && s < f->numSpeakers ? f->speakerAzimuths[s] : 0.0f;
}

float LsSpacProcessor::GetEleRad(int s) const
{
    const FixedSpacData* f = m_chain ? m_chain->fixed : nullptr;
    return f && s >= 0 && s < f->numSpeakers ? f->speakerElevations[s] : 0.0f;
}

} // namespace vrprocessor
