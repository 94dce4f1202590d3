// Parametric loudspeaker rendering of the eight-microphone array: STFT, direction analysis,
// unrotated directions, gain smoothing, synthesis with VBAP, inverse STFT, decorrelation.
#include <processor/ls_spac_processor.h>

#include "ls_spac_chain.h"

#include <spac/direction_analysis.h>
#include <spac/spac_data.h>

#include <dsp/stft.h>

#include <cstring>
#include <new>

namespace vrprocessor {

namespace {

// Fixed output gain applied before the output control's gain. ProcessOutput multiplies the two, so
// a control gain of 2.0 writes samples at 1.4 times the speaker signals.
constexpr float kOutputScale = 0.7f;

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

// Returns at once unless the processor is initialised, so Uninit followed by the destructor frees
// the chain only once. The LsSpacChain record itself stays allocated and is rebuilt by the next
// DoInit.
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
    return validateLsSpacConfig(c);
}

int LsSpacProcessor::DoInit(const ProcessorConfig& config)
{
    // The chain record is created on the first init only; later inits rebuild its contents in
    // place.
    if (!m_chain)
        m_chain.reset(new (std::nothrow) LsSpacChain);
    m_outputScale = kOutputScale;
    // A failed allocation or build returns 1 after BaseProcessor::Reset. The loudspeaker counts
    // are then left as they were.
    if (!m_chain || !buildLsSpacChain(*m_chain, config)) {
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
    // Passing true routes input channel i to STFT slot micOrder[i] rather than slot i.
    if (m_chain)
        setLsSpacInputs(*m_chain, channels, GetConfig().inputChannelCount, true);
}

int LsSpacProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    // Without an output buffer there is nowhere to write, so the frame is refused and nothing is
    // touched.
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    LsSpacChain& c = *m_chain;
    if (!lsSpacInputsReady(c)) {
        // Until every input slot is filled, one frame of interleaved silence (frameSize ×
        // outputChannelCount floats) is written and 1 returned.
        std::memset(const_cast<void*>(m_outputBuffers[0]), 0,
            size_t(config.frameSize) * size_t(config.outputChannelCount) * sizeof(float));
        return 1;
    }
    bool mute = false;
    m_outputControl->GetMute(mute);
    // Mute reaches the STFT as a flag instead of zeroing the output here, so the whole chain keeps
    // running on a muted frame.
    stft(c.stft, c.common->inputSpectra, config.inputChannelCount, mute ? 1 : 0, nullptr);
    directionAnalysis(c.analysis, c.metadata, c.fixed, c.common->inputSpectra);
    synthesiseLsSpacFrame(c);
    ProcessOutput(c.common->speakerSignals);
    return 0;
}

// Virtual, and replaced by LsSpacShProcessor. This base version writes the chain's speaker signals
// interleaved, scaled by m_outputScale × the control gain.
void LsSpacProcessor::ProcessOutput(float** signals)
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, outputs = config.outputChannelCount;
    double gain = 1.0;
    m_outputControl->GetGain(gain);
    const float g = static_cast<float>(double(m_outputScale) * gain);
    writeLoudspeakerFrame(
        static_cast<float*>(const_cast<void*>(m_outputBuffers[0])), signals, outputs, frames, g);
}

// Gives 0 for an index outside the built layout, or when no chain or fixed state exists. GetEleRad
// behaves the same way.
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
