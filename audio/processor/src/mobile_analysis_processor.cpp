// Compact-device analysis: the encoder's per-band directions into the metadata control, the
// first two microphones out.
#include <processor/mobile_analysis_processor.h>

#include "kernel_release.h"

#include <spac/mobile_analysis.h>

#include <dsp/spatial_metadata.h>

#include <cstring>

namespace vrprocessor {

namespace {

constexpr int kFrameSize = 1024;
constexpr int kSampleRate = 48000;
// Band count for both the metadata record and the static metadata sent to the control.
constexpr int kBands = 32;
// Output is always stereo, interleaved, taken from input channels 0 and 1.
constexpr int kOutputs = 2;

} // namespace

IProcessor* MobileAnalysisProcessor::Create()
{
    MobileAnalysisProcessor* processor = new MobileAnalysisProcessor;
    return processor;
}

MobileAnalysisProcessor::~MobileAnalysisProcessor()
{
    Reset();
}

void MobileAnalysisProcessor::Uninit()
{
    Reset();
}

void MobileAnalysisProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Called at the start of DoInit as well as from Reset, so a re-init drops the previous encoder,
// metadata and input pointers before allocating new ones.
void MobileAnalysisProcessor::freeState()
{
    m_inputs.clear();
    release(m_metadata, freeSpatialMetaData);
    release(m_encoder, freeAnalysisDataMobile);
}

int MobileAnalysisProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    // Four inputs are accepted for two device names and three inputs for a third. The frame size,
    // rate, two outputs, format 1 and reserved 0 apply to all of them.
    const bool four = c.inputChannelCount == 4 && (c.deviceName == "skolvane" || c.deviceName == "tarvik");
    const bool three = c.inputChannelCount == 3 && c.deviceName == "tarvik10";
    const bool ok = c.frameSize == kFrameSize && c.sampleRate == kSampleRate && (four || three)
        && c.outputChannelCount == kOutputs && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int MobileAnalysisProcessor::DoInit(const ProcessorConfig& config)
{
    freeState();
    m_outputScale = 1.0f;
    // Fixed reported values; nothing built here has 36 loudspeakers or 8 decorrelators.
    m_virtualLoudspeakers = 36;
    m_decorrelatedChannels = 8;
    initAnalysisDataMobile(&m_encoder, config.deviceName.c_str());
    initSpatialMetaData(&m_metadata, kBands);
    // If either allocation fails, both are released, so no half-built state remains.
    if (!m_encoder || !m_metadata) {
        freeState();
        return 1;
    }
    // Static metadata has one time slot and two channels. Band limits and the first two microphone
    // positions come from the encoder, and both gains start at 1 for every band.
    m_analysisMetadataControl->Init(kBands, 1, kOutputs);
    metadatacontrol::StaticMetadata& s = *m_analysisMetadataControl->GetStaticMetadata();
    getFreqBandLimits(m_encoder, s.bandUpperLimit.data(), kBands);
    for (int k = 0; k < kBands; ++k)
        s.ambientGain[size_t(k)] = s.directGain[size_t(k)] = 1.0f;
    getMicPositions(
        m_encoder, s.channelAzimuth.data(), s.channelElevation.data(), s.channelDistance.data(), kOutputs);
    // All input pointers start null, so DoProcess refuses frames until SetInputBuffer has filled
    // each one.
    m_inputs.assign(size_t(config.inputChannelCount), nullptr);
    return 0;
}

void MobileAnalysisProcessor::SetInputBuffer(const void** channels)
{
    if (!channels)
        return;
    // Exactly as many entries are read from channels as the configuration has inputs.
    for (size_t i = 0; i < m_inputs.size(); ++i)
        m_inputs[i] = static_cast<const float*>(channels[i]);
}

int MobileAnalysisProcessor::DoProcess()
{
    const int frames = GetConfig().frameSize;
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    for (const float* input : m_inputs)
        if (!input) {
            std::memset(out, 0, size_t(frames) * kOutputs * sizeof(float));
            return 1;
        }
    double outputGain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(outputGain);
    m_outputControl->GetMute(mute);
    // Muting only zeroes the copied audio. The analysis and the metadata update below still run on
    // the live inputs.
    const float gain = mute ? 0.0f : float(1.0 * outputGain);

    // The encoder takes the main pair as its second and third channels, the front/back
    // reference first.
    if (m_inputs.size() == 4) {
        // Inputs 0, 1, 2, 3 reach the encoder as 2, 1, 0, 3, matching the reordering described
        // above.
        const float* list[] = { m_inputs[2], m_inputs[1], m_inputs[0], m_inputs[3] };
        directionAnalysisMobile(m_encoder, m_metadata, list, 4);
    } else if (m_inputs.size() == 3) {
        const float* list[] = { m_inputs[2], m_inputs[1], m_inputs[0] };
        directionAnalysisMobile(m_encoder, m_metadata, list, 3);
    }
    // The whole frame's analysed bands are pushed to the control on every processed frame.
    m_analysisMetadataControl->UpdateDynamicMetadata(m_metadata);
    // Interleaves channel 0 into even samples and channel 1 into odd samples, so the output spans
    // 2 × frames floats.
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = gain * m_inputs[0][k];
        out[2 * k + 1] = gain * m_inputs[1][k];
    }
    return 0;
}

} // namespace vrprocessor
