// Low-complexity rendering of a transmitted stream: nearest-ear selection, the frame ring, the
// mixing matrices and the output mixer, then the limiter or the plain output gain.
#include <processor/spac_synthesis_processor_lc.h>

#include "kernel_release.h"
#include "transmitted_metadata.h"

#include <dsp/agc.h>
#include <dsp/kernel_alloc.h>
#include <dsp/mixing.h>
#include <dsp/spatial_metadata.h>
#include <dsp/synthesis_frames.h>

#include <cstdlib>
#include <cstring>

namespace vrprocessor {

namespace {

constexpr int kSampleRate = 48000;
constexpr int kBands = 32;
constexpr float kOutputScale = 0.7f;

} // namespace

IProcessor* SpacSynthesisProcessorLC::Create()
{
    return new SpacSynthesisProcessorLC;
}

// The destructor goes through Uninit, which releases the algorithms only when the processor was
// initialised.
SpacSynthesisProcessorLC::~SpacSynthesisProcessorLC()
{
    Uninit();
}

void SpacSynthesisProcessorLC::Uninit()
{
    if (!IsInitialized())
        return;
    FreeAlgorithms();
    BaseProcessor::Reset();
    SetInitialized(false);
}

int SpacSynthesisProcessorLC::DoValidateConfig(const ProcessorConfig& c) const
{
    // The channel count only limits what can be configured. The rendering itself is built for the
    // channel count carried by the static metadata.
    const bool channels = c.inputChannelCount == 2 || c.inputChannelCount == 4 || c.inputChannelCount == 8;
    const bool ok = (c.frameSize == 512 || c.frameSize == 1024) && c.sampleRate == kSampleRate
        && c.deviceName.empty() && channels && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

// Nothing is built until static metadata arrives. Until then m_built is false, and DoProcess
// answers each frame with silence and -1.
int SpacSynthesisProcessorLC::DoInit(const ProcessorConfig&)
{
    // A second Init starts over: the new control holds no static metadata yet.
    FreeAlgorithms();
    m_outputScale = kOutputScale;
    m_synthesisMetadataControl->SetObserver(this);
    return 0;
}

// Each static metadata change rebuilds every kernel from scratch, so the frame ring, mixing state
// and limiter all restart.
void SpacSynthesisProcessorLC::StaticMetadataChanged(int bands, int channels)
{
    FreeAlgorithms();
    InitAlgorithms(bands, channels);
}

// Fails quietly if the static metadata is missing, has any band count other than 32, or its arrays
// are too short. m_built then stays false.
void SpacSynthesisProcessorLC::InitAlgorithms(int bands, int channels)
{
    const metadatacontrol::StaticMetadata* s
        = m_synthesisMetadataControl ? m_synthesisMetadataControl->StoredStaticMetadata() : nullptr;
    if (!s || bands != kBands)
        return;
    // The record's arrays are the caller's copies: read no further than they reach.
    if (s->bandUpperLimit.size() < size_t(kBands) || s->ambientGain.size() < size_t(kBands) || channels < 0
        || s->channelAzimuth.size() < size_t(channels) || s->channelElevation.size() < size_t(channels))
        return;
    const ProcessorConfig& config = GetConfig();
    m_channels = channels;
    // The transmitted upper band limits act directly as the synthesis band limits, and the
    // configured frame size sizes every kernel.
    initCommonSynthesisData(
        &m_common, channels, config.frameSize, kBands, s->bandUpperLimit.data(), float(config.sampleRate));
    if (m_common) {
        initMixingData(&m_mixing, m_common, s->ambientGain.data());
        initSynthesisFramesBuffer(&m_frames, m_common, 1);
        initOutputMixer(&m_mixer, m_common);
    }
    // Ear selection uses only the transmitted azimuth and elevation; distances are not read.
    initNearestEarSelector(&m_ears, channels, s->channelAzimuth.data(), s->channelElevation.data(), false);
    initSpatialMetaData(&m_metadata, kBands);
    initAgcLimiter(&m_limiter, config.sampleRate, config.outputChannelCount);
    m_outputPair = dsp_internal::allocChannels(2, size_t(config.frameSize));
    // Zeroed, so every channel pointer stays null until SetInputBuffer supplies it, and DoProcess
    // refuses frames until then.
    m_inputs = dsp_internal::allocZeroed<float*>(size_t(channels));
    // All members are built before the check. Any one failure tears down the whole set, so m_built
    // is never true for a partial build.
    m_built = m_common && m_mixing && m_frames && m_mixer && m_ears && m_metadata && m_limiter && m_outputPair
        && m_inputs;
    if (!m_built)
        FreeAlgorithms();
}

// After this, m_channels is 0 and m_built is false, so SetInputBuffer does nothing and DoProcess
// returns -1.
void SpacSynthesisProcessorLC::FreeAlgorithms()
{
    release(m_metadata, freeSpatialMetaData);
    release(m_ears, freeNearestEarSelector);
    release(m_mixer, freeOutputMixer);
    release(m_frames, freeSynthesisFramesBuffer);
    release(m_common, freeCommonSynthesisData);
    release(m_mixing, freeMixingData);
    release(m_limiter, freeAgcLimiter);
    dsp_internal::freeChannels(m_outputPair, 2);
    m_outputPair = nullptr;
    std::free(m_inputs);
    m_inputs = nullptr;
    m_channels = 0;
    m_built = false;
}

void SpacSynthesisProcessorLC::SetInputBuffer(const void** channels)
{
    if (!m_built || !channels)
        return;
    // The caller's array must hold at least m_channels entries, which is the channel count from
    // the static metadata.
    for (int i = 0; i < m_channels; ++i)
        m_inputs[i] = static_cast<float*>(const_cast<void*>(channels[i]));
}

int SpacSynthesisProcessorLC::DoProcess()
{
    const int frames = GetConfig().frameSize;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    bool inputs = m_built;
    for (int i = 0; inputs && i < m_channels; ++i)
        inputs = m_inputs[i] != nullptr;
    if (!inputs) {
        // Nothing stale: the caller gets silence with the refusal.
        std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
        // Returns -1 when nothing is built and 1 when an input pointer is missing.
        return m_built ? 1 : -1;
    }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    int mode = 0;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);
    m_agcControl->GetMode(mode);
    // Mute zeroes the gain. With a gain of 1.0 and no mute, g is 0.7.
    const float g = mute ? 0.0f : float(double(kOutputScale) * gain);

    applyDynamicMetadata(m_synthesisMetadataControl->StoredDynamicMetadata(), m_metadata);
    selectNearestEars(m_ears, float(yaw), float(pitch), float(roll));
    const int32_t ears[] = { m_ears->leftMic, m_ears->rightMic };
    inputOneSynthesisFrame(m_frames, m_common, m_inputs, m_metadata, ears);
    formulateMixingCoefficients(m_mixing, m_common, m_frames, float(yaw), float(pitch), float(roll));
    mixOutput(m_mixer, m_common, &m_mixing->coefficients, getCurrentOutputAudioFrame(m_frames), m_outputPair);
    const float* left = m_outputPair[0];
    const float* right = m_outputPair[1];
    // In any nonzero mode the limiter applies g itself and works on m_outputPair in place, so the
    // copy below adds no gain. Mode 0 applies g directly.
    if (mode != 0) {
        ProcessAgcLimiter(m_limiter, m_outputPair, frames, g);
        for (int k = 0; k < frames; ++k) {
            out[2 * k] = left[k];
            out[2 * k + 1] = right[k];
        }
    } else {
        for (int k = 0; k < frames; ++k) {
            out[2 * k] = g * left[k];
            out[2 * k + 1] = g * right[k];
        }
    }
    return 0;
}

void SpacSynthesisProcessorLC::AddTraces(FIO_TRACE* trace)
{
    if (trace && m_limiter)
        AddAgcLimiterTraces(m_limiter, trace);
}

} // namespace vrprocessor
