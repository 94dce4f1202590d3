// Parametric headphone rendering of a transmitted eight-channel stream: STFT, band energies and
// time shifts at the transmitted directions, rotation, then the synthesis half of the chain.
#include <processor/spac_synthesis_processor.h>

#include "spac_chain.h"
#include "transmitted_metadata.h"

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <cstring>
#include <new>

namespace vrprocessor {

namespace {

// The synthesis chain runs only on 512-sample frames of eight channels at 48 kHz.
constexpr int kFrame = 512;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
constexpr int kBands = 32;
// The chain is always built for device type 1. The stream's own geometry arrives later as static
// metadata.
constexpr int kTrelk1 = 1;
constexpr float kOutputScale = 0.7f;

} // namespace

IProcessor* SpacSynthesisProcessor::Create()
{
    return new SpacSynthesisProcessor;
}

SpacSynthesisProcessor::SpacSynthesisProcessor() = default;

SpacSynthesisProcessor::~SpacSynthesisProcessor()
{
    Reset();
}

void SpacSynthesisProcessor::Uninit()
{
    Reset();
}

void SpacSynthesisProcessor::Reset()
{
    if (!IsInitialized())
        return;
    if (m_chain)
        freeSpacChain(*m_chain);
    BaseProcessor::Reset();
    SetInitialized(false);
}

// The device name must be empty, because the geometry comes from the transmitted static metadata
// rather than from a named device.
int SpacSynthesisProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool ok = c.frameSize == kFrame && c.sampleRate == kSampleRate && c.deviceName.empty()
        && c.inputChannelCount == kInputs && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int SpacSynthesisProcessor::DoInit(const ProcessorConfig& config)
{
    if (!m_chain)
        m_chain.reset(new (std::nothrow) SpacChain);
    if (!m_chain)
        return 1;
    m_outputScale = kOutputScale;
    // The output gain starts at 1.0 on every Init, so a gain set before Init does not carry over.
    m_outputControl->SetGain(1.0);
    if (!buildSpacChain(*m_chain, config.inputChannelCount, kTrelk1))
        return 1;
    m_virtualLoudspeakers = m_chain->speakers;
    m_decorrelatedChannels = m_chain->decorrelated;
    // Registering as observer is what routes static metadata to StaticMetadataChanged.
    m_synthesisMetadataControl->SetObserver(this);
    return 0;
}

// Static metadata for any band count other than 32, or any channel count other than the configured
// input count, is ignored. The previous geometry then stays in force.
void SpacSynthesisProcessor::StaticMetadataChanged(int bands, int channels)
{
    const metadatacontrol::StaticMetadata* s
        = m_synthesisMetadataControl ? m_synthesisMetadataControl->StoredStaticMetadata() : nullptr;
    if (!s || !m_chain || !m_chain->fixed || bands != kBands || channels != GetConfig().inputChannelCount)
        return;
    // The record's arrays are the caller's copies: read no further than they reach.
    if (s->bandUpperLimit.size() < size_t(kBands) || s->ambientGain.size() < size_t(kBands)
        || s->directGain.size() < size_t(kBands) || s->channelAzimuth.size() < size_t(channels)
        || s->channelElevation.size() < size_t(channels) || s->channelDistance.size() < size_t(channels))
        return;
    SpacChain& c = *m_chain;
    FixedSpacData* fixed = c.fixed;
    // Band edges and both equaliser gain sets are overwritten in place. The chain keeps its sizes
    // from buildSpacChain.
    for (int b = 0; b < kBands && b < fixed->numBands; ++b) {
        fixed->bandFrequencies[b] = s->bandUpperLimit[size_t(b)];
        c.synthesis->eqAmbient[b] = s->ambientGain[size_t(b)];
        c.synthesis->eqDirect[b] = s->directGain[size_t(b)];
    }
    // Only the microphones' directions are used: unit vectors, so that a distance from the file of 0
    // or below neither collapses nor mirrors them.
    for (int m = 0; m < channels && m < fixed->numMics; ++m)
        spherical2Cartesian(&fixed->micX[m], &fixed->micY[m], &fixed->micZ[m], s->channelAzimuth[size_t(m)],
            s->channelElevation[size_t(m)], 1.0f);
    // The ambient microphones are chosen again from the new positions. After that the selector is
    // rebuilt, and DoProcess checks it before rendering anything.
    selectMicsForAmbientInBinaural(c.ambient, c.fixed, c.synthesis);
    unInitMicSelectorForSpac(c.fixed);
    initMicSelectorForSpac(c.fixed);
}

void SpacSynthesisProcessor::SetInputBuffer(const void** channels)
{
    // Only pointers are stored. Channels beyond the STFT's channel count are dropped.
    if (!m_chain || !m_chain->stft || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    for (int i = 0; i < n && i < m_chain->stft->channels; ++i)
        m_chain->stft->input[i] = static_cast<float*>(const_cast<void*>(channels[i]));
}

int SpacSynthesisProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    SpacChain& c = *m_chain;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // Without a selector (the static metadata's directions gave none) nothing can be rendered.
    const bool ready = c.fixed && c.fixed->micSelector;
    if (!ready || !spacInputsReady(c)) {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
        // Returns -1 when the geometry gave no selector and 1 when an input pointer is missing, so
        // the two failures can be told apart.
        return ready ? 1 : -1;
    }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);
    // Muting zeroes every spectrum, so the tails of the chain fade out.
    const float g = float(double(kOutputScale) * gain);

    CommonSpacData* common = c.common;
    // Transmitted directions and ratios are written into the metadata before the decoder analysis
    // and the rotation read it.
    applyDynamicMetadata(m_synthesisMetadataControl->StoredDynamicMetadata(), c.metadata);
    stft(c.stft, common->inputSpectra, n, mute ? 1 : 0, nullptr);
    // The decoder analysis works from the transmitted directions in c.metadata rather than
    // estimating them.
    directionAnalysisDecoder(c.analysis, c.metadata, c.fixed, common->inputSpectra);
    rotateDirections(c.metadata, kBands, &common->yaw, yaw, pitch, roll);
    synthesiseSpacFrame(c);
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = g * common->leftOut[k];
        out[2 * k + 1] = g * common->rightOut[k];
    }
    return 0;
}

} // namespace vrprocessor
