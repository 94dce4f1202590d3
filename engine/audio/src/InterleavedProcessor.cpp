// Interleaved processor: stream description, bypass and per-frame rendering.
#include "InterleavedProcessor.h"

#include <kvr/LogDispatcher.h>
#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>

#include <algorithm>
#include <cstring>

namespace KVR {

namespace vap = vexoaudioprocessor;

// Negative counts become 0. With no input channels no channel buffers are allocated, and init
// cannot configure the processor.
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
    // One frame of floats per input channel, 16-byte aligned. A failed allocation leaves a null
    // entry, which init checks for every channel the layout uses.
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
    // UnInit comes before DestroyProcessor; the stream and the controls are not released one by
    // one here.
    if (m_processor) {
        m_processor->UnInit();
        m_processor->DestroyProcessor();
    }
    if (!m_channelBuffers)
        return;
    for (int32_t c = 0; c < m_inputChannels; ++c)
        m_allocator->Free(m_channelBuffers[c]);
    m_allocator->Free(m_channelBuffers);
}

bool InterleavedProcessor::init(int16_t outputChannels, int sampleRate, bool isPCM, const AacChannelLayout* decoder)
{
    m_outputChannels = outputChannels;
    // describeStream fills m_layout. On Bypass, m_processing stays false, so process and
    // outputBufferSize take the mono and stereo paths.
    switch (describeStream(m_metadata, m_mode, m_inputChannels, outputChannels, isPCM, m_layout, decoder)) {
    case StreamLayout::Kind::Bypass:
        return true;
    case StreamLayout::Kind::Failed:
        return false;
    case StreamLayout::Kind::Processor:
        break;
    }
    // A stream whose places had to be chosen still plays; it is said once, here.
    if (m_layout.approximation)
        LogDispatcher::logWarning("AudioRenderer", "%d channels placed approximately: %s",
            int(m_inputChannels), m_layout.approximation);
    if (!m_channelBuffers || m_frameSize == 0)
        return false;
    for (int k = 0; k < m_layout.channelCount; ++k) {
        // The layout's k-th channel is read from input channel inputChannel[k], so the stream's
        // order may differ from the interleaving of the input.
        m_inputBuffers[k] = m_channelBuffers[m_layout.inputChannel[k]];
        if (!m_inputBuffers[k])
            return false;
    }
    m_processing = configureProcessor(sampleRate);
    return m_processing;
}

// One processor with one stream of the layout's channels, and its controls.
bool InterleavedProcessor::configureProcessor(int sampleRate)
{
    // Order: library init, processor creation, processor Init from config, then the stream
    // configuration kept in m_streamConfig, which startStream reuses on every restart.
    if (vap::SpatialProcessorInit() != vap::Ok)
        return false;
    m_processor = vap::CreateProcessor();
    if (!m_processor)
        return false;
    vap::SpatialProcessorConfig config;
    config.inputChannelCount = m_layout.channelCount;
    config.outputChannelCount = m_outputChannels;
    config.reserved = 0;
    config.frameSize = m_frameSize;
    config.sampleRate = sampleRate;
    switch (m_mode) {
    case PlaybackMode::Headphones:
        config.playbackMode = vap::PlaybackHeadphones;
        break;
    case PlaybackMode::HeadphonesTracked:
        config.playbackMode = vap::PlaybackHeadphonesTracked;
        break;
    case PlaybackMode::Loudspeakers: {
        // Loudspeaker rendering needs a named layout for the output channel count; a count without
        // one fails init.
        const char* name = outputLayoutName(m_outputChannels);
        config.playbackMode = vap::PlaybackLoudspeakers;
        if (!name || config.outputLayout.SetLayout(name) != vap::Ok)
            return false;
        break;
    }
    default:
        return false;
    }
    if (m_processor->Init(config) != vap::Ok)
        return false;

    m_streamConfig.SetDeviceName("");
    m_streamConfig.channelCount = m_layout.channelCount;
    m_streamConfig.sampleFormat = 1;
    m_streamConfig.inputType = m_layout.inputType;
    // A custom layout places each channel at its own azimuth and elevation. Any other non-empty
    // name is set as a whole, and an empty name leaves the layout as it is.
    if (std::strcmp(m_layout.layoutName, "custom") == 0) {
        // Positions from the file: one the layout refuses (out of range) refuses the stream.
        if (m_streamConfig.layout.SetChannelCount(m_layout.channelCount) != vap::Ok)
            return false;
        for (int k = 0; k < m_layout.channelCount; ++k) {
            if (m_streamConfig.layout.SetLoudspeakerPosition(k, m_layout.azimuth[k], m_layout.elevation[k])
                != vap::Ok)
                return false;
        }
    } else if (m_layout.layoutName[0] != '\0'
        && m_streamConfig.layout.SetLayout(m_layout.layoutName) != vap::Ok) {
        return false;
    }
    return startStream();
}

// The stream, which builds the processor, and the controls, on the initialised spatial processor.
bool InterleavedProcessor::startStream()
{
    m_stream = m_processor->CreateStream();
    if (!m_stream || m_stream->Init(m_streamConfig) != vap::Ok)
        return false;
    m_listener = m_processor->CreateListenerControl();
    // The listener is optional except for tracked headphones; without it, SetYaw, SetPitch and
    // SetRoll do nothing.
    if (!m_listener && m_mode == PlaybackMode::HeadphonesTracked)
        return false;
    // Automatic gain is used only when offered, and its absence is not fatal. The output control,
    // through which gain and mute act, is required.
    if (m_processor->SupportAutomaticGainControl()) {
        m_gainControl = m_processor->CreateAutomaticGainControl();
        if (m_gainControl)
            m_gainControl->SetMode(1);
    }
    m_outputControl = m_processor->CreateOutputChannelControl();
    return m_outputControl != nullptr;
}

// Back to the state after the spatial processor's Init: no stream, processor or controls.
void InterleavedProcessor::stopStream()
{
    m_processor->UnInit();
    // The pointers are cleared so that nothing made before UnInit is used afterwards.
    m_stream = nullptr;
    m_listener = nullptr;
    m_gainControl = nullptr;
    m_outputControl = nullptr;
}

void InterleavedProcessor::reset()
{
    if (!m_processing)
        return;
    stopStream();
    // After a failed restart the partial objects are dropped again. m_processing stays true and
    // m_stream is null, so process renders silent frames.
    if (!startStream()) {
        LogDispatcher::logWarning("AudioRenderer", "the spatial processor could not start again");
        stopStream();
    }
}

void InterleavedProcessor::initInputBufferPtrs(ChannelConfig config)
{
    // When applyChannelConfig refuses a config, the table keeps its previous order.
    if (!applyChannelConfig(config, m_layout) || !m_channelBuffers)
        return;
    for (int k = 0; k < m_layout.channelCount; ++k)
        m_inputBuffers[k] = m_channelBuffers[m_layout.inputChannel[k]];
}

void InterleavedProcessor::SetYaw(double degrees)
{
    if (m_listener)
        m_listener->SetYaw(degrees);
}

void InterleavedProcessor::SetPitch(double degrees)
{
    if (m_listener)
        m_listener->SetPitch(degrees);
}

void InterleavedProcessor::SetRoll(double degrees)
{
    if (m_listener)
        m_listener->SetRoll(degrees);
}

void InterleavedProcessor::SetGain(double gain)
{
    // The value is kept for the bypass paths, which apply it themselves; with a processor, the
    // output control applies it.
    m_gain = static_cast<float>(gain);
    if (m_outputControl)
        m_outputControl->SetGain(gain);
}

void InterleavedProcessor::SetMute(bool mute)
{
    if (m_outputControl)
        m_outputControl->SetMute(mute);
}

void InterleavedProcessor::setMetadata(AudioMetadataMap* metadata)
{
    m_metadata = metadata;
}

size_t InterleavedProcessor::outputBufferSize(size_t inputSamples) const
{
    // With a processor, the count scales by output over input channels: 3072 samples of 6 channels
    // to 2 outputs give 1024. Bypass doubles mono, keeps stereo and produces nothing for other
    // counts.
    if (m_processing)
        return m_inputChannels ? inputSamples * size_t(m_outputChannels) / size_t(m_inputChannels) : 0;
    if (m_inputChannels == 1)
        return inputSamples * 2;
    return m_inputChannels == 2 ? inputSamples : 0;
}

size_t InterleavedProcessor::process(size_t inputSamples, const int16_t* in, float* out)
{
    if (m_processing) {
        const size_t channels = size_t(m_inputChannels);
        // Frames are capped at one processor frame. Each interleaved sample is split into its
        // channel's buffer and scaled from 16 bits to the range -1 to just under 1.
        const size_t frames = std::min(inputSamples / channels, size_t(m_frameSize));
        for (size_t c = 0; c < channels; ++c) {
            float* buffer = m_channelBuffers[c];
            for (size_t i = 0; i < frames; ++i)
                buffer[i] = float(in[i * channels + c]) / 32768.0f;
            // A short block still renders a whole frame: the rest is silence.
            std::fill(buffer + frames, buffer + m_frameSize, 0.0f);
        }
        // Always a whole frame, however short the block: frame size 512 with 6 inputs and 2
        // outputs gives 3072 × 2 / 6 = 1024 samples.
        const size_t produced
            = size_t(float(m_frameSize * m_inputChannels) * float(m_outputChannels) / float(m_inputChannels));
        // A frame the processor could not render plays as silence, not as the block's old contents.
        if (!m_stream) {
            std::fill(out, out + produced, 0.0f);
            return produced;
        }
        // out is handed to the processor as its only output buffer, and the stream reads the
        // layout-ordered table of channel buffers.
        m_outputBuffers[0] = out;
        m_stream->SetInputBuffer(m_inputBuffers);
        m_processor->SetOutputBuffer(m_outputBuffers);
        if (m_processor->Process() != vap::Ok)
            std::fill(out, out + produced, 0.0f);
        return produced;
    }
    if (m_inputChannels == 2) {
        for (size_t i = 0; i < inputSamples; ++i)
            out[i] = float(in[i]) * m_gain / 32768.0f;
        return inputSamples;
    }
    if (m_inputChannels == 1) {
        // Mono is copied to both left and right, so 512 input samples fill 1024 outputs.
        for (size_t i = 0; i < inputSamples; ++i)
            out[2 * i] = out[2 * i + 1] = float(in[i]) * m_gain / 32768.0f;
        return 2 * inputSamples;
    }
    return 0;
}

} // namespace KVR
