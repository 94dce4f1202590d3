// The eight-microphone array to first-order SH through 14 virtual loudspeakers.
#include <processor/ls_spac_sh_processor.h>

#include <cmath>

namespace vrprocessor {

namespace {

constexpr int kFrame = 512;
constexpr int kSampleRate = 48000;
constexpr int kInputs = 8;
// The chain always renders to 14 virtual loudspeakers, whatever output count the caller asks for.
// m_encoding holds one row per loudspeaker.
constexpr int kSpeakers = 14;

} // namespace

IProcessor* LsSpacShProcessor::Create()
{
    return new LsSpacShProcessor;
}

// Checks the caller's configuration, not the 14-speaker one built in DoInit. A layout is accepted
// only when it is empty or matches the 4 or 1 outputs, and unlike validateLsSpacConfig the device
// name is checked.
int LsSpacShProcessor::DoValidateConfig(const ProcessorConfig& c) const
{
    const bool device = c.deviceName == "trelk0" || c.deviceName == "trelk1";
    const int layout = c.layout.ChannelCount();
    const bool outputs = (c.outputChannelCount == 4 || c.outputChannelCount == 1)
        && (layout == 0 || layout == c.outputChannelCount);
    const bool ok = c.frameSize == kFrame && c.sampleRate == kSampleRate && device
        && c.inputChannelCount == kInputs && outputs && c.format == 1 && c.reserved == 0;
    return ok ? 0 : 1;
}

int LsSpacShProcessor::DoInit(const ProcessorConfig& config)
{
    // The chain is built on a copy that replaces the output count and layout with 14 loudspeakers;
    // the caller's config is not changed.
    ProcessorConfig speakers = config;
    speakers.outputChannelCount = kSpeakers;
    speakers.layout = LoudspeakerConfig(kSpeakers);
    const int result = LsSpacProcessor::DoInit(speakers);
    if (result != 0)
        return result;
    // Each row holds the first-order terms [1, sin a·cos e, sin e, cos a·cos e] for a speaker's
    // direction. For example, a = π/2 and e = 0 give [1, 1, 0, 0]. Directions come from the built
    // layout, so the loop must run after a successful base init.
    for (int s = 0; s < kSpeakers; ++s) {
        const float a = GetAziRad(s), e = GetEleRad(s);
        m_encoding[s][0] = 1.0f;
        m_encoding[s][1] = std::sin(a) * std::cos(e);
        m_encoding[s][2] = std::sin(e);
        m_encoding[s][3] = std::cos(a) * std::cos(e);
    }
    return 0;
}

void LsSpacShProcessor::ProcessOutput(float** signals)
{
    const ProcessorConfig& config = GetConfig();
    const int frames = config.frameSize, outputs = config.outputChannelCount;
    double gain = 1.0;
    m_outputControl->GetGain(gain);
    const float g = static_cast<float>(double(m_outputScale) * gain);
    float* out = static_cast<float*>(const_cast<void*>(m_outputBuffers[0]));
    // Each output sample is the sum over all 14 speakers of encoding[s][c] × signal, times g. With
    // one output, only column 0 is used, which is the plain sum of every speaker.
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < outputs; ++c) {
            float sum = 0.0f;
            for (int s = 0; s < kSpeakers; ++s)
                sum += m_encoding[s][c] * signals[s][k];
            out[size_t(k) * size_t(outputs) + size_t(c)] = g * sum;
        }
}

} // namespace vrprocessor
