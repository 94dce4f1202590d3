// Binaural processor: rotation, STFT, direct/ambient split, distance low-pass, gain control,
// then panning, ambient spreading, decorrelation and HRTFs straight into the ears per frame.
#include <processor/binaural_processor.h>

#include <processor/processor_tables.h>

#include "kernel_release.h"
#include "meta_traces.h"
#include "source_observers.h"

#include <dsp/agc.h>
#include <dsp/amb_synth.h>
#include <dsp/binaural_common.h>
#include <dsp/binaural_ears.h>
#include <dsp/channel_gain.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/distance_lowpass.h>
#include <dsp/pan_data.h>
#include <dsp/spatial_metadata.h>
#include <dsp/stft.h>
#include <dsp/trace_file.h>

#include <cstring>
#include <vector>

namespace vrprocessor {

namespace {

// The validation accepts only frames of kHop (512) samples at kSampleRate (48000 Hz). The hop is
// half the FFT size.
constexpr int kFftSize = 1024;
constexpr int kHop = 512;
constexpr int kSampleRate = 48000;
constexpr int kVirtualLoudspeakers = 36;
constexpr int kAmbientChannels = 12;
constexpr int kBands = 32;
constexpr int kNormBands = 15;
constexpr int kDecorrelationFft = 4096;
constexpr float kOutputScale = 0.5f;

int openInputCountTrace(FIO_GROUP* group)
{
    // The group's current item selects the registered object, which is &m_traceInputCount from
    // AddTraces. It is written as one int32 channel.
    auto* count = static_cast<int32_t*>(group->objects[size_t(group->item)]);
    return group->open(kMetaTraceType, ".inputchannels.wav", count, 1, kMetaTraceRate, group->value);
}

} // namespace

IProcessor* BinauralProcessor::Create()
{
    BinauralProcessor* processor = new BinauralProcessor;
    return processor;
}

BinauralProcessor::~BinauralProcessor()
{
    // Reset frees state only when the processor is initialised.
    Reset();
}

void BinauralProcessor::Uninit()
{
    Reset();
}

void BinauralProcessor::Reset()
{
    // A failed DoInit frees its own partial state, so an uninitialised processor has nothing left
    // to free here.
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

void BinauralProcessor::freeState()
{
    release(m_pan, freePanData);
    release(m_common, freeCommonBinauralData);
    release(m_channelGains, freeChannelGainData);
    release(m_metadata, freeSpatialMetaData);
    release(m_decorrelation, freeDecorrData);
    release(m_ambient, freeAmbSynthData);
    release(m_stft, freeSTFT);
    release(m_ears, freeBinauralEarsData);
    release(m_hrtf, freeConvToBinData);
    release(m_lowpass, freeDistanceLowpassFilter);
    release(m_agc, freeAgc);
}

int BinauralProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    // Accepted only: 512-sample frames at 48000 Hz, an empty device name, at least one input,
    // exactly two outputs, format 1 and reserved 0. Everything else returns 1.
    const bool ok = c.frameSize == kHop && c.sampleRate == kSampleRate && c.deviceName.empty()
        && c.inputChannelCount >= 1 && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int BinauralProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    // A fixed scale of 0.5, 36 virtual loudspeakers and 12 ambient channels, all of which
    // buildState reads.
    m_outputScale = kOutputScale;
    m_virtualLoudspeakers = kVirtualLoudspeakers;
    m_decorrelatedChannels = kAmbientChannels;
    if (!buildState(config)) {
        // Partial allocations are freed, and the nonzero result keeps BaseProcessor from marking
        // the processor initialised.
        freeState();
        return 1;
    }
    // This relies on BaseProcessor::Init having rebuilt both input controls before DoInit, so the
    // channel setters below reach this processor.
    m_inputControl->SetObserver(this);
    m_inputSpatialControl->SetObserver(this);
    return 0;
}

bool BinauralProcessor::buildState(const ProcessorConfig& config)
{
    const int n = config.inputChannelCount, v = m_virtualLoudspeakers, d = m_decorrelatedChannels;
    // Each init fills a member pointer, and a single check afterwards catches any that stayed
    // null. The AGC is built only after that check because it reads m_pan's band limits.
    initSTFT(&m_stft, kFftSize, kHop, n);
    initCommonBinauralData(&m_common, n, v, kFftSize, kHop, d);
    initChannelGainData(&m_channelGains, n);
    initSpatialMetaData(&m_metadata, n);
    initPanData(&m_pan, v, kFftSize, kBands, kNormBands, kGainTableDirections);
    initAmbSynthData(&m_ambient, kFftSize, d);
    initDecorrData(&m_decorrelation, kHop, kDecorrelationFft, d, 1);
    initConvToBinData(&m_hrtf, v, kFftSize, kHop);
    initDistanceLowpassFilter(&m_lowpass, kFftSize, config.sampleRate);
    initBinauralEarsData(&m_ears, n, d, kFftSize, kHop, kDecorrelationFft);
    if (!m_stft || !m_ears || !m_common || !m_channelGains || !m_metadata || !m_pan || !m_ambient
        || !m_decorrelation || !m_hrtf || !m_lowpass)
        return false;
    initAgc(&m_agc, kFftSize, kHop, config.sampleRate, n, config.outputChannelCount, kBands,
        m_pan->bandLimits, 1);
    if (!m_agc)
        return false;

    std::vector<float> azimuths(static_cast<size_t>(v)), elevations(static_cast<size_t>(v));
    // Each reader returns nonzero on failure. The HRTF read also fills the virtual loudspeakers'
    // directions, which the ambient synthesis uses next.
    if (ReadHrtfFilters(
            m_hrtf->leftFilters, m_hrtf->rightFilters, kHrtfBins, v, azimuths.data(), elevations.data())
        || ReadGainTables(m_pan->gainTable, v, kGainTableDirections)
        || ReadDecorrFilters(m_decorrelation->filters, kDecorrelatorBins, d))
        return false;
    computeFixedSpatialMetaData(m_metadata, n);
    computeFixedAmbSynthData(m_ambient, m_decorrelation, d, azimuths.data(), elevations.data());
    if (prepareBinauralEars(m_ears, m_pan, m_hrtf, m_ambient, m_decorrelation))
        return false;
    // This keeps the channel count that the trace registered in AddTraces writes out.
    m_traceInputCount = n;
    return true;
}

void BinauralProcessor::SetInputBuffer(const void** channels)
{
    // The call is ignored before initialisation or for a null array.
    if (!m_stft || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    // Only the pointers are kept, so the caller's buffers must stay valid until DoProcess reads
    // them.
    for (int i = 0; i < n; ++i)
        m_stft->input[i] = static_cast<float*>(const_cast<void*>(channels[i]));
}

bool BinauralProcessor::inputsReady() const
{
    // Every STFT input channel needs a buffer before a frame can be rendered.
    for (int i = 0; i < m_stft->channels; ++i)
        if (!m_stft->input[i])
            return false;
    return true;
}

int BinauralProcessor::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    // Without an output array, 1 is returned and nothing is written.
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    if (!inputsReady()) {
        // A missing input gives a silent frame: both ears are zeroed for every frame, 1024 floats
        // at 512 frames.
        std::memset(const_cast<void*>(m_outputBuffers[0]), 0, size_t(frames) * 2 * sizeof(float));
        return 1;
    }
    double gain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    int publicMode = 0;
    m_agcControl->GetMode(publicMode);
    // The public mode is mapped to an internal one, and the AGC is reinitialised only when that
    // mode changes.
    const int mode = agcInternalMode(publicMode);
    if (mode != m_agc->mode)
        InitAgcMode(m_agc, m_pan->bandLimits, 1, mode);
    double yaw = 0, pitch = 0, roll = 0;
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);

    CommonBinauralData* c = m_common;
    const float* channelGains = getChannelGains(m_channelGains);
    // The stages run in this order: rotate the source directions, take the STFT with mute and
    // channel gains, split direct and ambient gains, low-pass by distance, then apply the AGC with
    // the overall gain and scale.
    rotateDirections(m_metadata, n, &c->yaw, yaw, pitch, roll);
    stft(m_stft, c->inputSpectra, n, mute ? 1 : 0, channelGains);
    computeDirAmbGains(m_metadata->ratio, m_metadata->distance, c->distanceEnabled, c->directGains,
        c->ambientGains, m_decorrelatedChannels, n, channelGains);
    applyDistanceLowpassFilter(m_lowpass, c->inputSpectra, m_metadata->distance, c->distanceEnabled, n);
    ProcessAgcBinaural(m_agc, c->inputSpectra, m_pan->bandLimits, c->directGains, c->ambientGains,
        m_metadata->rotatedAzimuth, float(gain), m_outputScale);
    const EarSources sources { c->inputSpectra, n, m_metadata->rotatedAzimuth, m_metadata->rotatedElevation,
        m_metadata->x, m_metadata->y, m_metadata->z, c->directGains, c->ambientGains, m_agc->bandGains };
    renderBinauralEars(m_ears, sources, c->leftOut, c->rightOut);
    // With internal mode 3 the second AGC stage on the ear signals is skipped.
    if (mode != 3)
        ProcessAgc2(m_agc, c->leftOut, c->rightOut, frames);
    writeOutput(c->leftOut, c->rightOut, frames);
    return 0;
}

void BinauralProcessor::writeOutput(const float* left, const float* right, int frames)
{
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // Left and right are interleaved: sample k goes to 2k and 2k+1, so a 512-sample frame fills
    // 1024 floats.
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = left[k];
        out[2 * k + 1] = right[k];
    }
}

void BinauralProcessor::AddTraces(FIO_TRACE* trace)
{
    // Traces are added only once the AGC and metadata exist, that is after a successful
    // initialisation.
    if (!trace || !m_agc || !m_metadata)
        return;
    AddAgcTraces(m_agc, trace);
    trace->add(".meta", kMetaTraceType, openInputCountTrace, { &m_traceInputCount }, FIO_MODE_WRITE);
    addDirectionTraces(trace, m_metadata, m_traceInputCount);
}

void BinauralProcessor::GetChannelGain(int channel, double& gain) const
{
    gain = getChannelGain(m_channelGains, channel);
}

void BinauralProcessor::SetChannelGain(int channel, double gain)
{
    setChannelGain(m_channelGains, channel, gain);
}

void BinauralProcessor::GetChannelMute(int channel, bool& mute) const
{
    // Mute is stored as int16, and only the value 1 counts as muted.
    mute = getChannelMute(m_channelGains, channel) == 1;
}

void BinauralProcessor::SetChannelMute(int channel, bool mute)
{
    setChannelMute(m_channelGains, channel, int16_t(mute ? 1 : 0));
}

void BinauralProcessor::GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance)
{
    getSourcePosition(m_metadata, channel, azimuth, elevation, distance);
}

void BinauralProcessor::SetChannelPosition(int channel, double azimuth, double elevation, double distance)
{
    setSourcePosition(m_metadata, channel, azimuth, elevation, distance);
}

void BinauralProcessor::SetChannelMetadata(int channel, ChannelMetadata kind)
{
    // The metadata kind is kept per channel in the common binaural data.
    setSourceDistanceKind(m_common, channel, kind);
}

} // namespace vrprocessor
