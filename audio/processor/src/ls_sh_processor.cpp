// Positioned channels to first-order SH through the spherical harmonic transform, with the output
// gain and mute.
#include <processor/ls_sh_processor.h>

#include "kernel_release.h"

#include <dsp/channel_gain.h>
#include <dsp/kernel_alloc.h>
#include <dsp/sh_transform.h>
#include <dsp/spatial_metadata.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vrprocessor {

namespace {

// DoValidateConfig admits only this sample rate; any positive frame size is accepted.
constexpr int kSampleRate = 48000;
constexpr float kPi = 3.1415927f;

} // namespace

IProcessor* LsShProcessor::Create()
{
    return new LsShProcessor;
}

LsShProcessor::~LsShProcessor()
{
    Reset();
}

void LsShProcessor::Uninit()
{
    Reset();
}

void LsShProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Frees the input pointer array and the per-channel output buffers as well as the kernels.
// m_outputCount records how many buffers exist, so freeChannels receives a matching count and a
// failed allocation frees none.
void LsShProcessor::freeState()
{
    release(m_channelGains, freeChannelGainData);
    release(m_metadata, freeSpatialMetaData);
    release(m_sht, freeShtData);
    std::free(m_inputs);
    m_inputs = nullptr;
    dsp_internal::freeChannels(m_outputs, m_outputCount);
    m_outputs = nullptr;
    m_outputCount = 0;
}

// Returns 0 to accept: 48 kHz, no device name, at least one input, and either four outputs or one.
int LsShProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool ok = c.frameSize > 0 && c.sampleRate == kSampleRate && c.deviceName.empty()
        && c.inputChannelCount >= 1 && (c.outputChannelCount == 4 || c.outputChannelCount == 1)
        && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int LsShProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    const int n = config.inputChannelCount, outputs = config.outputChannelCount, frames = config.frameSize;
    // A layout given in the config is used. Otherwise the default layout for n inputs applies.
    const LoudspeakerConfig layout = config.layout.ChannelCount() > 0 ? config.layout : LoudspeakerConfig(n);
    std::vector<float> azimuths(static_cast<size_t>(n)), elevations(static_cast<size_t>(n));
    // Past the layout's count, the default layout for n: what the spatial metadata reports.
    computeDefaultLoudspeakerPositions(azimuths.data(), elevations.data(), n);
    // Layout positions override the defaults only for the first min(n, layout count) channels,
    // converted from degrees to radians: 30° becomes about 0.5236.
    for (int i = 0; i < n && i < layout.ChannelCount(); ++i) {
        double azimuth = 0, elevation = 0;
        layout.GetLoudspeakerPosition(i, azimuth, elevation);
        azimuths[size_t(i)] = float(azimuth) * kPi / 180.0f;
        elevations[size_t(i)] = float(elevation) * kPi / 180.0f;
    }
    initSpatialMetaData(&m_metadata, n);
    initChannelGainData(&m_channelGains, n);
    // Passes 1 for four outputs and 0 for a single output.
    initShtData(&m_sht, n, outputs != 1 ? 1 : 0, frames, azimuths.data(), elevations.data());
    m_inputs = dsp_internal::allocZeroed<const float*>(size_t(n));
    m_outputs = dsp_internal::allocChannels(outputs, size_t(frames));
    m_outputCount = m_outputs ? outputs : 0;
    // The scale is 1/(√n·√2): 8 inputs give 1/(2.828 × 1.414) = 0.25, and 2 inputs give 0.5.
    m_outputScale = static_cast<float>(1.0 / (std::sqrt(double(n)) * 1.4142135623730951));
    // Checked only after every allocation, so one test covers them all and a failure frees
    // whatever exists.
    if (!m_metadata || !m_channelGains || !m_sht || !m_inputs || !m_outputs) {
        freeState();
        return 1;
    }
    computeFixedSpatialMetaData(m_metadata, n);
    // The controls are registered only when they exist.
    if (m_inputControl)
        m_inputControl->SetObserver(this);
    if (m_inputSpatialControl)
        m_inputSpatialControl->SetObserver(this);
    return 0;
}

// Stores the caller's pointers without copying them, for inputChannelCount channels; the call is
// ignored before Init.
void LsShProcessor::SetInputBuffer(const void** channels)
{
    if (!m_inputs || !channels)
        return;
    for (int i = 0; i < GetConfig().inputChannelCount; ++i)
        m_inputs[i] = static_cast<const float*>(channels[i]);
}

int LsShProcessor::DoProcess()
{
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, outputs = config.outputChannelCount;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // A single missing input silences the whole interleaved frame and the call returns 1.
    for (int i = 0; i < config.inputChannelCount; ++i)
        if (!m_inputs[i]) {
            std::memset(out, 0, size_t(frames) * size_t(outputs) * sizeof(float));
            return 1;
        }
    double gain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    const float g = mute ? 0.0f : static_cast<float>(double(m_outputScale) * gain);
    // The transform writes one buffer per output channel, which the loop below interleaves and
    // scales.
    processSht(m_sht, m_inputs, m_outputs);
    // Interleaved as k × outputs + c: with 4 outputs, frame 2 of channel 1 lands at index 9.
    for (int c = 0; c < outputs; ++c) {
        const float* buffer = m_outputs[c];
        for (int k = 0; k < frames; ++k)
            out[size_t(k) * size_t(outputs) + size_t(c)] = g * buffer[k];
    }
    return 0;
}

// Reads the channel's stored position back and re-encodes it with the current channel gains. Each
// setter calls this, so the transform always reflects the latest gain, mute, position or distance
// kind.
void LsShProcessor::encodeChannel(int channel)
{
    float azimuth = 0, elevation = 0, distance = 0;
    getChannelPosition(m_metadata, channel, &azimuth, &elevation, &distance);
    setShtChannelPosition(m_sht, m_channelGains, channel, azimuth, elevation, distance);
}

void LsShProcessor::GetChannelGain(int channel, double& gain) const
{
    if (m_channelGains)
        gain = getChannelGain(m_channelGains, channel);
}

// Setters are ignored before Init, when there is no transform.
void LsShProcessor::SetChannelGain(int channel, double gain)
{
    if (!m_sht)
        return;
    setChannelGain(m_channelGains, channel, gain);
    encodeChannel(channel);
}

void LsShProcessor::GetChannelMute(int channel, bool& mute) const
{
    if (m_channelGains)
        mute = getChannelMute(m_channelGains, channel) == 1;
}

void LsShProcessor::SetChannelMute(int channel, bool mute)
{
    if (!m_sht)
        return;
    setChannelMute(m_channelGains, channel, int16_t(mute ? 1 : 0));
    encodeChannel(channel);
}

// Returns the stored position widened to double, without any unit conversion; the outputs are
// untouched before Init.
void LsShProcessor::GetChannelPosition(int channel, double& azimuth, double& elevation, double& distance)
{
    if (!m_metadata)
        return;
    float a = 0, e = 0, d = 0;
    getChannelPosition(m_metadata, channel, &a, &e, &d);
    azimuth = a;
    elevation = e;
    distance = d;
}

void LsShProcessor::SetChannelPosition(int channel, double azimuth, double elevation, double distance)
{
    if (!m_sht)
        return;
    setChannelPosition(m_metadata, channel, float(azimuth), float(elevation), float(distance));
    encodeChannel(channel);
}

void LsShProcessor::SetChannelMetadata(int channel, ChannelMetadata kind)
{
    // Channels outside the transform's input range are ignored.
    if (!m_sht || channel < 0 || channel >= m_sht->numInputs)
        return;
    // Only the kind with distance turns the channel's distance flag on.
    m_sht->distanceFlag[channel] = kind == ChannelMetadataPositionWithDistance ? 1 : 0;
    encodeChannel(channel);
}

} // namespace vrprocessor
