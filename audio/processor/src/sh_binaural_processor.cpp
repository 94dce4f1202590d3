// First-order SH field to the two ears: rotation by the listener, SH-to-binaural filters, output
// gain.
#include <processor/sh_binaural_processor.h>

#include "kernel_release.h"

#include <dsp/kernel_alloc.h>
#include <dsp/sh_binaural_filter.h>
#include <dsp/sh_rotation.h>

#include <cstdlib>
#include <cstring>

namespace vrprocessor {

namespace {

// DoValidateConfig accepts only this frame size, this rate and this many SH inputs, and DoInit
// sizes every state from the frame.
constexpr int kFrame = 512;
constexpr int kSampleRate = 48000;
constexpr int kShChannels = 4;
// Applied before the output control's gain: a gain of 2.0 gives an overall factor of 1.0.
constexpr float kOutputScale = 0.5f;

} // namespace

// The caller owns the returned processor.
IProcessor* ShBinauralProcessor::Create()
{
    return new ShBinauralProcessor;
}

ShBinauralProcessor::~ShBinauralProcessor()
{
    Reset();
}

void ShBinauralProcessor::Uninit()
{
    Reset();
}

// Does nothing unless initialised. Kernel state is freed before the base reset, and only then is
// the initialised flag cleared.
void ShBinauralProcessor::Reset()
{
    if (!IsInitialized())
        return;
    freeState();
    BaseProcessor::Reset();
    SetInitialized(false);
}

// Each pointer is nulled after release, so calling this again, as DoInit does first and on
// failure, finds nothing to free twice.
void ShBinauralProcessor::freeState()
{
    release(m_rotation, freeRotateShData);
    release(m_filter, freeShBinauralFFTFilterData);
    dsp_internal::freeChannels(m_ears, 2);
    m_ears = nullptr;
    std::free(m_inputs);
    m_inputs = nullptr;
}

// Returns 0 to accept and 1 to reject. It requires no device name, four inputs, two outputs,
// format 1 and reserved 0.
int ShBinauralProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool ok = c.frameSize == kFrame && c.sampleRate == kSampleRate && c.deviceName.empty()
        && c.inputChannelCount == kShChannels && c.outputChannelCount == 2 && c.format == 1
        && c.reserved == 0;
    return ok ? 0 : 1;
}

int ShBinauralProcessor::DoInit(const ProcessorConfig& config)
{
    // A second Init rebuilds everything; nothing of the first may leak.
    freeState();
    m_outputScale = kOutputScale;
    initRotateShData(&m_rotation, 1, config.frameSize);
    initShBinauralFFTFilterData(&m_filter, 1, config.frameSize);
    m_inputs = dsp_internal::allocZeroed<const float*>(kShChannels);
    m_ears = dsp_internal::allocChannels(2, size_t(config.frameSize));
    // Any missing state undoes the partial build and reports 1, leaving every pointer null.
    if (!m_rotation || !m_filter || !m_inputs || !m_ears) {
        freeState();
        return 1;
    }
    return 0;
}

// Only borrows the caller's four channel pointers, which must stay valid through DoProcess. Calls
// before Init or with a null array are ignored.
void ShBinauralProcessor::SetInputBuffer(const void** channels)
{
    if (!m_inputs || !channels)
        return;
    for (int i = 0; i < kShChannels; ++i)
        m_inputs[i] = static_cast<const float*>(channels[i]);
}

// Writes one interleaved stereo buffer, left at even indices. If any input pointer is missing, the
// whole frame is zeroed and 1 is returned.
int ShBinauralProcessor::DoProcess()
{
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    const int frames = GetConfig().frameSize;
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    for (int i = 0; i < kShChannels; ++i)
        if (!m_inputs[i]) {
            std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
            return 1;
        }
    double gain = 1.0, yaw = 0, pitch = 0, roll = 0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    m_listenerControl->GetYaw(yaw);
    m_listenerControl->GetPitch(pitch);
    m_listenerControl->GetRoll(roll);
    const float g = mute ? 0.0f : static_cast<float>(double(m_outputScale) * gain);
    // Muted, the states still run on the input, so unmuting continues seamlessly.
    processRotateSh(m_rotation, m_inputs, float(yaw), float(pitch), float(roll));
    // The filter reads the rotation state's outputs, so the rotation must run first in every
    // frame.
    processShBinauralFFTFilter(m_filter, m_rotation->outputs, m_ears);
    const float* left = m_ears[0];
    const float* right = m_ears[1];
    for (int k = 0; k < frames; ++k) {
        out[2 * k] = g * left[k];
        out[2 * k + 1] = g * right[k];
    }
    return 0;
}

} // namespace vrprocessor
