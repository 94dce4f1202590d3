// Interleaved processor: stream description, bypass and per-frame rendering.
#include "InterleavedProcessor.h"

#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>

namespace KVR {

InterleavedProcessor::InterleavedProcessor(
    AudioMetadataMap* metadata, PlaybackMode mode, int16_t inputChannels, int frameSize)
    : m_metadata(metadata)
    , m_inputChannels(inputChannels > 0 ? inputChannels : 0)
    , m_frameSize(frameSize > 0 ? frameSize : 0)
    , m_mode(mode)
    , m_allocator(MemorySystem::DefaultHeapAllocator())
{
    if (m_inputChannels == 0)
        return;
    m_channelBuffers
        = static_cast<float**>(m_allocator->Allocate(sizeof(float*) * size_t(m_inputChannels), 8));
    if (!m_channelBuffers)
        return;
    for (int32_t c = 0; c < m_inputChannels; ++c)
        m_channelBuffers[c]
            = static_cast<float*>(m_allocator->Allocate(sizeof(float) * size_t(m_frameSize), 16));
}

InterleavedProcessor::~InterleavedProcessor()
{
    if (!m_channelBuffers)
        return;
    for (int32_t c = 0; c < m_inputChannels; ++c)
        m_allocator->Free(m_channelBuffers[c]);
    m_allocator->Free(m_channelBuffers);
}

bool InterleavedProcessor::init(int16_t outputChannels, int sampleRate, bool isPCM)
{
    m_outputChannels = outputChannels;
    switch (describeStream(m_metadata, m_mode, m_inputChannels, outputChannels, isPCM, m_layout)) {
    case StreamLayout::Kind::Bypass:
        return true;
    case StreamLayout::Kind::Failed:
        return false;
    case StreamLayout::Kind::Processor:
        break;
    }
    // No spatial processor layer in this build: only the bypass plays.
    return false;
}

void InterleavedProcessor::initInputBufferPtrs(ChannelConfig config)
{
    if (!applyChannelConfig(config, m_layout) || !m_channelBuffers)
        return;
    for (int k = 0; k < m_layout.channelCount; ++k)
        m_inputBuffers[k] = m_channelBuffers[m_layout.inputChannel[k]];
}

void InterleavedProcessor::SetYaw(double) { }
void InterleavedProcessor::SetPitch(double) { }
void InterleavedProcessor::SetRoll(double) { }
void InterleavedProcessor::SetGain(double gain)
{
    m_gain = static_cast<float>(gain);
}
void InterleavedProcessor::SetMute(bool) { }
void InterleavedProcessor::setMetadata(AudioMetadataMap* metadata)
{
    m_metadata = metadata;
}

size_t InterleavedProcessor::outputBufferSize(size_t inputSamples) const
{
    if (m_processing)
        return m_inputChannels ? inputSamples * size_t(m_outputChannels) / size_t(m_inputChannels) : 0;
    if (m_inputChannels == 1)
        return inputSamples * 2;
    return m_inputChannels == 2 ? inputSamples : 0;
}

size_t InterleavedProcessor::process(size_t inputSamples, const int16_t* in, float* out)
{
    if (m_inputChannels == 2) {
        for (size_t i = 0; i < inputSamples; ++i)
            out[i] = float(in[i]) * m_gain / 32768.0f;
        return inputSamples;
    }
    if (m_inputChannels == 1) {
        for (size_t i = 0; i < inputSamples; ++i)
            out[2 * i] = out[2 * i + 1] = float(in[i]) * m_gain / 32768.0f;
        return 2 * inputSamples;
    }
    return 0;
}

} // namespace KVR
