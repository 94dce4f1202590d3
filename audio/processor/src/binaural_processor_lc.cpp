// Low-complexity binaural processor: rotation, direct/ambient split, then the discrete binaural
// renderer with every input as a point source.
#include <processor/binaural_processor_lc.h>

#include "kernel_release.h"
#include "source_observers.h"

#include <dsp/binaural_common.h>
#include <dsp/channel_gain.h>
#include <dsp/discrete_binaural.h>
#include <dsp/spatial_metadata.h>

#include <cstring>

namespace vrprocessor {

namespace {

// The 512-sample frame is the only frame size DoValidateConfig accepts; both sizes go to
// initCommonBinauralData on every DoInit.
constexpr int kFftSize = 1024;
constexpr int kFrameSize = 512;
constexpr int kSampleRate = 48000;
// Copied into m_decorrelatedChannels on each DoInit, which then sizes the common binaural data and
// is passed to computeDirAmbGains every frame.
constexpr int kAmbientChannels = 12;
// Fixed output scale, multiplied by the output control's gain in DoProcess: with gain 1.0 the
// rendered frame is scaled by 0.65.
constexpr float kOutputScale = 0.65f;
// Undo the gain split's scaling, so that the default ratio 0.83 sends 1 direct and 1 ambient.
constexpr float kDirectScale = 1.0976427f;
constexpr float kAmbientScale = 4.8507123f;
// The rotated directions are kept in radians, and the renderer's positions are set in degrees: for
// example, π/2 rad becomes 90.
constexpr float kRadToDeg = 180.0f / 3.1415927f;

} // namespace

IProcessor* BinauralProcessorLC::Create()
{
    BinauralProcessorLC* processor = new BinauralProcessorLC;
    return processor;
}

// Goes through Reset, which does nothing unless the processor was initialized.
BinauralProcessorLC::~BinauralProcessorLC()
{
    Reset();
}

void BinauralProcessorLC::Uninit()
{
    Reset();
}

// The early return makes repeated Reset, Uninit and destruction do nothing after the first; the
// kernels are freed before the base class is reset and the initialized flag is cleared.
void BinauralProcessorLC::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Each release frees one kernel and nulls its pointer, so this also serves after a partly failed
// DoInit.
void BinauralProcessorLC::freeState()
{
    release(m_renderer, discrete_binaural_free);
    release(m_common, freeCommonBinauralData);
    release(m_metadata, freeSpatialMetaData);
    release(m_channelGains, freeChannelGainData);
}

// Returns 0 to accept and 1 to refuse: only 512-sample frames at 48 kHz, at least one input and
// exactly two outputs, because DoProcess writes a stereo interleaved frame.
int BinauralProcessorLC::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool ok = c.frameSize == kFrameSize && c.sampleRate == kSampleRate && c.inputChannelCount >= 1
        && c.outputChannelCount == 2 && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int BinauralProcessorLC::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    m_outputScale = kOutputScale;
    m_decorrelatedChannels = kAmbientChannels;
    const int n = config.inputChannelCount;
    // All four kernels are allocated before any is checked; the single test below catches a
    // failure in any of them.
    initCommonBinauralData(&m_common, n, 0, kFftSize, kFrameSize, m_decorrelatedChannels);
    initSpatialMetaData(&m_metadata, n);
    initChannelGainData(&m_channelGains, n);
    discrete_binaural_init(&m_renderer, config.sampleRate, config.frameSize, n);
    // On any missing kernel, whatever did get allocated is freed and Init reports 1.
    if (!m_common || !m_metadata || !m_channelGains || !m_renderer) {
        freeState();
        return 1;
    }
    // The fixed metadata and the observer registration happen only once every kernel exists.
    computeFixedSpatialMetaData(m_metadata, n);
    m_inputControl->SetObserver(this);
    m_inputSpatialControl->SetObserver(this);
    return 0;
}

// The caller's channel pointers are stored in the renderer's input slots, not copied, so they must
// stay valid until processing. The array must hold inputChannelCount entries. The call is ignored
// before Init or with a null array.
void BinauralProcessorLC::SetInputBuffer(const void** channels)
{
    if (!m_renderer || !channels)
        return;
    const int n = GetConfig().inputChannelCount;
    for (int i = 0; i < n; ++i)
        m_renderer->inputs[i] = static_cast<const float*>(channels[i]);
}

int BinauralProcessorLC::DoProcess()
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, n = config.inputChannelCount;
    // The output is one interleaved buffer held in m_outputBuffers[0].
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // A single missing input silences the whole stereo frame (frames × 2 floats) and the call
    // returns 1.
    for (int i = 0; i < n; ++i)
        if (!m_renderer->inputs[i]) {
            std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
            return 1;
        }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    // The renderer keeps running under the mute, so unmuting resumes without a start-up.
    const float g = mute ? 0.0f : float(double(m_outputScale) * gain);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);

    CommonBinauralData* c = m_common;
    // The listener's yaw, pitch and roll rotate every source direction before the gains are
    // computed, so the positions follow head movement.
    rotateDirections(m_metadata, n, &c->yaw, yaw, pitch, roll);
    // Splits each channel into a direct gain and an ambient gain from its ratio and distance, with
    // the per-channel gains and mutes folded in.
    computeDirAmbGains(m_metadata->ratio, m_metadata->distance, c->distanceEnabled, c->directGains,
        c->ambientGains, m_decorrelatedChannels, n, getChannelGains(m_channelGains));
    // Each input is placed as a point source at its rotated direction. Its direct and ambient
    // gains are rescaled here by the constants above before they go to the renderer.
    for (int i = 0; i < n; ++i)
        discrete_binaural_set_position(m_renderer, i, m_metadata->rotatedAzimuth[i] * kRadToDeg,
            m_metadata->rotatedElevation[i] * kRadToDeg, c->directGains[i] * kDirectScale,
            c->ambientGains[i] * kAmbientScale);
    // The renderer writes each ear into the common data's frame-length left and right buffers.
    float* ears[] = { c->leftOut, c->rightOut };
    discrete_binaural_process(m_renderer, m_renderer->inputs, n, ears);
    // Interleaves left and right: frame k goes to out[2k] and out[2k+1], so frame 3 fills indices
    // 6 and 7.
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = g * c->leftOut[k];
        out[2 * k + 1] = g * c->rightOut[k];
    }
    return 0;
}

// These accessors use the kernels directly, so they need an initialized processor.
void BinauralProcessorLC::GetChannelGain(int channel, double& gain) const
{
    gain = getChannelGain(m_channelGains, channel);
}

void BinauralProcessorLC::SetChannelGain(int channel, double gain)
{
    setChannelGain(m_channelGains, channel, gain);
}

void BinauralProcessorLC::GetChannelMute(int channel, bool& mute) const
{
    // The mute is stored as an int16 flag; only the value 1 reads as muted.
    mute = getChannelMute(m_channelGains, channel) == 1;
}

void BinauralProcessorLC::SetChannelMute(int channel, bool mute)
{
    setChannelMute(m_channelGains, channel, int16_t(mute ? 1 : 0));
}

void BinauralProcessorLC::GetChannelPosition(
    int channel, double& azimuth, double& elevation, double& distance)
{
    getSourcePosition(m_metadata, channel, azimuth, elevation, distance);
}

void BinauralProcessorLC::SetChannelPosition(int channel, double azimuth, double elevation, double distance)
{
    setSourcePosition(m_metadata, channel, azimuth, elevation, distance);
}

// The distance kind is kept in the common binaural data, not in the spatial metadata that holds
// the positions.
void BinauralProcessorLC::SetChannelMetadata(int channel, ChannelMetadata kind)
{
    setSourceDistanceKind(m_common, channel, kind);
}

} // namespace vrprocessor
