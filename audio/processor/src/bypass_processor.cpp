// Bypass: input channels straight to the outputs, with the output gain and mute.
#include <processor/bypass_processor.h>

#include <algorithm>
#include <cstring>

namespace vrprocessor {

IProcessor* BypassProcessor::Create()
{
    return new BypassProcessor;
}

BypassProcessor::~BypassProcessor()
{
    Uninit();
}

// Does nothing unless initialized; clears the stored input array so a later Init starts without
// inputs.
void BypassProcessor::Uninit()
{
    if (!IsInitialized())
        return;
    Reset();
    SetInitialized(false);
    m_inputs = nullptr;
}

// Accepts only 512-sample frames at 48 kHz with no device name, and any positive input and output
// counts.
int BypassProcessor::DoValidateConfig(const ProcessorConfig& config) const
{
    const bool accepted = config.frameSize == 512 && config.sampleRate == 48000 && config.deviceName.empty()
        && config.inputChannelCount >= 1 && config.outputChannelCount >= 1 && config.format == 1
        && config.reserved == 0;
    return accepted ? 0 : 1;
}

int BypassProcessor::DoInit(const ProcessorConfig&)
{
    // A scale of 1 leaves only the output control's gain to act on the samples.
    m_outputScale = 1.0f;
    m_inputs = nullptr;
    return 0;
}

int BypassProcessor::DoProcess()
{
    if (!m_outputBuffers || !m_outputBuffers[0])
        return 1;
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize;
    const int inputs = config.inputChannelCount;
    const int outputs = config.outputChannelCount;
    // Example: 2 inputs into 6 outputs copy channels 0 and 1 and zero channels 2 to 5, while 6
    // inputs into 2 outputs drop inputs 2 to 5.
    const int copied = std::min(inputs, outputs);
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // Only the inputs that are actually copied need to be non-null.
    const bool inputsReady
        = m_inputs && std::all_of(m_inputs, m_inputs + copied, [](const void* p) { return p; });
    if (!inputsReady) {
        // Silences the whole interleaved frame, frames × outputs floats.
        std::memset(out, 0, sizeof(float) * size_t(frames) * size_t(outputs));
        return 1;
    }
    double gain = 1.0;
    bool mute = false;
    m_outputControl->GetGain(gain);
    m_outputControl->GetMute(mute);
    const float g = mute ? 0.0f : float(double(m_outputScale) * gain);
    for (int k = 0; k < frames; ++k) {
        // The output is interleaved, so frame k starts at k × outputs.
        float* frame = out + size_t(k) * size_t(outputs);
        for (int c = 0; c < copied; ++c)
            frame[c] = g * static_cast<const float*>(m_inputs[c])[k];
        for (int c = copied; c < outputs; ++c)
            frame[c] = 0.0f;
    }
    return 0;
}

} // namespace vrprocessor
