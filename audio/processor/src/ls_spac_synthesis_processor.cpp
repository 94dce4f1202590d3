// Parametric loudspeaker rendering of a transmitted eight-channel stream: STFT, band energies and
// time shifts at the transmitted directions, then the synthesis half of the loudspeaker chain.
#include <processor/ls_spac_synthesis_processor.h>

#include "ls_spac_chain.h"
#include "transmitted_metadata.h"

#include <spac/ambient_channels.h>
#include <spac/direction_analysis.h>
#include <spac/spac_data.h>

#include <dsp/band_tables.h>
#include <dsp/stft.h>

#include <cstring>
#include <new>

namespace vrprocessor {

namespace {

constexpr float kOutputScale = 0.7f;

} // namespace

IProcessor* LsSpacSynthesisProcessor::Create()
{
    return new LsSpacSynthesisProcessor;
}

LsSpacSynthesisProcessor::LsSpacSynthesisProcessor() = default;

LsSpacSynthesisProcessor::~LsSpacSynthesisProcessor()
{
    Reset();
}

void LsSpacSynthesisProcessor::Uninit()
{
    Reset();
}

// Same guard as LsSpacProcessor::Reset: nothing is done unless initialised, and the chain record
// is kept for reuse.
void LsSpacSynthesisProcessor::Reset()
{
    if (!IsInitialized())
        return;
    if (m_chain)
        freeLsSpacChain(*m_chain);
    BaseProcessor::Reset();
    SetInitialized(false);
}

int LsSpacSynthesisProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    return validateLsSpacConfig(c);
}

int LsSpacSynthesisProcessor::DoInit(const ProcessorConfig& config)
{
    if (!m_chain)
        m_chain.reset(new (std::nothrow) LsSpacChain);
    m_outputScale = kOutputScale;
    // Gain and mute are reset on every init, before the build, so the reset holds even when the
    // build then fails.
    m_outputControl->SetGain(1.0);
    m_outputControl->SetMute(false);
    if (!m_chain || !buildLsSpacChain(*m_chain, config)) {
        BaseProcessor::Reset();
        return 1;
    }
    m_virtualLoudspeakers = m_chain->speakers;
    m_decorrelatedChannels = m_chain->decorrelated;
    // The processor registers as the metadata observer only after a successful build. Static
    // metadata set before that is not applied until the next frame's UpdateStaticMetadata.
    m_synthesisMetadataControl->SetObserver(this);
    return 0;
}

// Invoked synchronously from SynthesisMetadataControl::SetStaticMetadata. If the stored metadata
// does not fit the records, it returns early and the previous pairing and selector stay in place.
void LsSpacSynthesisProcessor::StaticMetadataChanged(int, int)
{
    if (!m_chain || !m_chain->fixed || !m_synthesisMetadataControl)
        return;
    LsSpacChain& c = *m_chain;
    if (m_synthesisMetadataControl->UpdateStaticMetadata(c.fixed, c.synthesis) != 0)
        return;
    // Channels without a direction give no selector: frames are then refused with silence.
    matchMicLsForAmbient(c.fixed, c.decorrelation, c.synthesis);
    initMicSelectorForSpac(c.fixed);
}

void LsSpacSynthesisProcessor::SetInputBuffer(const void** channels)
{
    // Passing false routes channel i to slot i, without the microphone-order remapping
    // LsSpacProcessor uses.
    if (m_chain)
        setLsSpacInputs(*m_chain, channels, GetConfig().inputChannelCount, false);
}

int LsSpacSynthesisProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount, outputs = config.outputChannelCount;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    LsSpacChain& c = *m_chain;
    // micSelector is null until static metadata has been accepted, so frames arriving before then
    // give silence and 1.
    if (!c.fixed->micSelector || !lsSpacInputsReady(c)) {
        std::memset(out, 0, size_t(frames) * size_t(outputs) * sizeof(float));
        return 1;
    }
    double gain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    // Mute is not part of g; it goes to the STFT below.
    m_outputControl->GetMute(mute);
    // Muting zeroes every spectrum, so the tails of the chain fade out.
    const float g = static_cast<float>(double(kOutputScale) * gain);

    // Static metadata is re-applied on every frame and the result is ignored. Metadata that does
    // not fit leaves the records unchanged.
    m_synthesisMetadataControl->UpdateStaticMetadata(c.fixed, c.synthesis);
    const metadatacontrol::DynamicMetadata* dynamic = m_synthesisMetadataControl->StoredDynamicMetadata();
    // Dynamic metadata is applied only when it carries exactly kSpatialBands bands. Otherwise the
    // metadata keeps the previous frame's directions.
    if (dynamic && dynamic->bandCount == kSpatialBands)
        applyDynamicMetadata(dynamic, c.metadata);
    stft(c.stft, c.common->inputSpectra, n, mute ? 1 : 0, nullptr);
    // The decoder variant is given the transmitted directions already placed in the metadata,
    // instead of the analysis that LsSpacProcessor runs.
    directionAnalysisDecoder(c.analysis, c.metadata, c.fixed, c.common->inputSpectra);
    synthesiseLsSpacFrame(c);
    writeLoudspeakerFrame(out, c.common->speakerSignals, outputs, frames, g);
    return 0;
}

} // namespace vrprocessor
