// Parametric headphone renderer of the eight-microphone array: STFT, direction analysis,
// rotation, gain control, gain smoothing, ambient channel selection, synthesis to the virtual
// loudspeakers and ambient channels, inverse STFT, decorrelation and HRTF conversion per frame.
#include <processor/spac_processor.h>

#include <processor/processor_tables.h>

#include "kernel_release.h"
#include "meta_traces.h"
#include "spac_chain.h"

#include <spac/direction_analysis.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/agc.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>

#include <cstring>
#include <new>

namespace vrprocessor {

namespace {

// The transform is twice the hop, so each frame of kHop samples enters a kFftSize-point STFT.
// DoValidateConfig accepts only frames of exactly kHop samples.
constexpr int kFftSize = 1024;
constexpr int kHop = 512;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
constexpr int kBands = 32;
// Stored in m_outputScale and handed to ProcessAgc together with the user gain. It is not applied
// to the output samples directly.
constexpr float kOutputScale = 0.7f;

} // namespace

IProcessor* SpacProcessor::Create()
{
    SpacProcessor* processor = new SpacProcessor;
    return processor;
}

SpacProcessor::SpacProcessor() = default;

SpacProcessor::~SpacProcessor()
{
    Reset();
}

void SpacProcessor::Uninit()
{
    Reset();
}

// Reset is shared by the destructor and Uninit. The IsInitialized guard means a processor that
// never finished Init, or was already reset, releases nothing twice.
void SpacProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Frees the chain's contents but keeps the SpacChain object itself, so a later DoInit can rebuild
// into it without allocating it again.
void SpacProcessor::freeState()
{
    if (m_chain)
        freeSpacChain(*m_chain);
    release(m_agc, freeAgc);
}

int SpacProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    // Both names are accepted. cDevType2iDevType later turns the name into the device type that
    // buildSpacChain builds for.
    const bool device = c.deviceName == "trelk0" || c.deviceName == "trelk1";
    const bool ok = c.frameSize == kHop && c.sampleRate == kSampleRate && device
        && c.inputChannelCount == kInputs && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int SpacProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    if (!m_chain)
        m_chain.reset(new (std::nothrow) SpacChain);
    if (!m_chain)
        return 1;
    SpacChain& c = *m_chain;
    m_outputScale = kOutputScale;
    if (!buildSpacChain(c, config.inputChannelCount, cDevType2iDevType(config.deviceName.c_str())))
        return 1;
    // These counts are known only after buildSpacChain has sized the chain for this device.
    m_virtualLoudspeakers = c.speakers;
    m_decorrelatedChannels = c.decorrelated;
    // The gain control reads the band limits from the chain's fixed data, so it must be built
    // after buildSpacChain. It uses the same transform size and hop as the chain.
    initAgc(&m_agc, kFftSize, kHop, config.sampleRate, config.inputChannelCount, config.outputChannelCount,
        kBands, c.fixed->bandLimits, 0);
    // On failure, freeState also empties the chain that was just built, so a failed Init leaves
    // nothing half-allocated.
    if (!m_agc) {
        freeState();
        return 1;
    }
    return 0;
}

void SpacProcessor::SetInputBuffer(const void** channels)
{
    if (m_chain)
        setSpacInputs(*m_chain, channels, GetConfig().inputChannelCount);
}

int SpacProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    // The output pointer must have been set before Process. Without it nothing is written, not
    // even silence.
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    // The single output buffer is interleaved stereo: left at even indices, right at odd ones,
    // frameSize pairs in all.
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    SpacChain& c = *m_chain;
    // A missing input channel gives one frame of silence and a refusal, rather than a read through
    // a null pointer.
    if (!spacInputsReady(c)) {
        std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
        return 1;
    }
    // These defaults stand for any control getter that leaves its argument unchanged.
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
        InitAgcMode(m_agc, c.fixed->bandLimits, 0, mode);

    CommonSpacData* common = c.common;
    SpatialMetaData* md = c.metadata;
    // Mute goes to the transform as a flag rather than zeroing an output gain. The user gain
    // reaches the signal only through ProcessAgc.
    stft(c.stft, common->inputSpectra, n, mute ? 1 : 0, nullptr);
    directionAnalysis(c.analysis, md, c.fixed, common->inputSpectra);
    rotateDirections(md, kBands, &common->yaw, yaw, pitch, roll);
    // ProcessAgc fills synthesis->agcGains from this frame's microphone band power, mic
    // equalisation and rotated azimuths. It must run after rotation and before
    // synthesiseSpacFrame, which reads those gains.
    ProcessAgc(m_agc, c.analysis->micBandPower, c.synthesis->micEq, md->rotatedAzimuth, c.synthesis->agcGains,
        float(gain), m_outputScale);
    synthesiseSpacFrame(c);
    // The second gain stage works on the time-domain left and right outputs in place. Internal
    // mode 3 skips it.
    if (mode != 3)
        ProcessAgc2(m_agc, common->leftOut, common->rightOut, frames);
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = common->leftOut[k];
        out[2 * k + 1] = common->rightOut[k];
    }
    return 0;
}

void SpacProcessor::AddTraces(FIO_TRACE* trace)
{
    // Traces need both the gain control and the chain's metadata. Before a successful Init none of
    // them exist, so nothing is traced.
    if (!trace || !m_agc || !m_chain || !m_chain->metadata)
        return;
    AddAgcTraces(m_agc, trace);
    addDirectionTraces(trace, m_chain->metadata, kBands);
}

} // namespace vrprocessor
