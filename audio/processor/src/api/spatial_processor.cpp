// Spatial processor: configuration, stream admission, the per-frame calls, and the API's two
// free functions.
#include "spatial_processor.h"

#include "named_layouts.h"

#include <processor/control_factory.h>
#include <processor/processor_factory.h>

#include <cstring>

namespace vexoaudioprocessor {

int SpatialProcessorInit()
{
    // Success of the processor layer's own initialisation maps to Ok; anything else maps to
    // ErrorInit.
    return vrprocessor::VRProcessorInit() ? Ok : ErrorInit;
}

ISpatialProcessor* CreateProcessor()
{
    // The object frees itself through DestroyProcessor, which deletes this.
    return new spatialprocessorint::SpatialProcessor;
}

} // namespace vexoaudioprocessor

namespace spatialprocessorint {

using namespace vexoaudioprocessor;

namespace {

// Device identifiers the processors know by name.
const char* processorDeviceName(const StreamConfig& stream)
{
    // Two fixed identifiers are swapped for names the processors know; any other device name
    // passes through unchanged.
    if (stream.DeviceNameMatches("7C1D5E90-3A6B-4F27-8D41-B2E6F0A9C358"))
        return "tarvik";
    if (stream.DeviceNameMatches("E5A09F13-6C74-4B8E-A2D0-91F7C3B6E42D"))
        return "tarvik10";
    return stream.GetDeviceName();
}

bool layoutPositionsReachInputs(const LoudspeakerConfig& layout)
{
    // Input positions are used only for a named layout flagged for them; an unnamed layout gives
    // false.
    const NamedLayout* named = findNamedLayout(layout.Layout());
    return named && named->inputPositions;
}

} // namespace

vrprocessor::ProcessorConfig buildProcessorConfig(
    const SpatialProcessorConfig& config, const StreamConfig& stream)
{
    vrprocessor::ProcessorConfig p;
    p.inputChannelCount = stream.channelCount;
    p.outputChannelCount = config.outputChannelCount;
    // The format is fixed at 1 and reserved at 0; the binaural processor's validation accepts only
    // these values.
    p.format = 1;
    p.reserved = 0;
    p.frameSize = config.frameSize;
    p.sampleRate = config.sampleRate;
    p.deviceName = processorDeviceName(stream);
    // The layout starts with one default loudspeaker per output. Its own positions replace the
    // defaults only for loudspeaker playback with a named layout marked OwnPositions.
    p.layout = vrprocessor::LoudspeakerConfig(config.outputChannelCount);
    const NamedLayout* output = findNamedLayout(config.outputLayout.Layout());
    if (config.playbackMode == PlaybackLoudspeakers && output && output->output == OutputUse::OwnPositions) {
        for (int i = 0; i < config.outputChannelCount; ++i) {
            double azimuth = 0, elevation = 0;
            // A loudspeaker whose position the layout cannot give keeps its default. For example,
            // with five outputs and four known positions, the fifth keeps the default.
            if (config.outputLayout.LoudspeakerPosition(i, azimuth, elevation) == Ok)
                p.layout.SetLoudspeakerPosition(i, azimuth, elevation);
        }
    }
    return p;
}

SpatialProcessor::~SpatialProcessor()
{
    // Controls and stream point at the processor: they go first.
    m_agcControl.reset();
    m_listenerControl.reset();
    m_outputChannelControl.reset();
    m_stream.reset();
    // The processor is released last, after everything that points at it.
    m_processor.reset();
}

void SpatialProcessor::DestroyProcessor()
{
    // The object must not be used after this call; the destructor releases the controls, the
    // stream and the processor.
    delete this;
}

int SpatialProcessor::Init(const SpatialProcessorConfig& config)
{
    // A refused configuration leaves both the policy and m_config as they were, so the two keep
    // matching.
    const int result = m_policy.SetPlaybackPolicy(config);
    if (result == Ok)
        m_config = config;
    return result;
}

void SpatialProcessor::UnInit()
{
    m_agcControl.reset();
    m_listenerControl.reset();
    m_outputChannelControl.reset();
    replaceProcessor(nullptr);
    // With the flags cleared, each Create*Control call returns null until a new stream is
    // admitted.
    m_supportsListener = m_supportsOutputChannel = m_supportsAgc = false;
    m_stream.reset();
}

IStream* SpatialProcessor::CreateStream()
{
    // Only one stream may exist at a time; a second request gets null until DestroyStream.
    if (m_stream)
        return nullptr;
    m_stream = std::make_unique<Stream>();
    // The stream needs its owner so that its Init can ask for admission through AddStream.
    m_stream->SetProcessor(this);
    return m_stream.get();
}

int SpatialProcessor::DestroyStream(const IStream& stream)
{
    // Only the stream this processor handed out is accepted; any other reference gets
    // ErrorForeignStream.
    if (!m_stream || static_cast<const IStream*>(m_stream.get()) != &stream)
        return ErrorForeignStream;
    // The processor keeps running without input: Process refuses until a new stream is admitted.
    m_stream.reset();
    return Ok;
}

void SpatialProcessor::SetOutputBuffer(const void** outputs)
{
    // The array is ignored while no processor runs. Because replaceProcessor clears m_outputs, the
    // output array must be set again after each admitted stream.
    if (!m_processor)
        return;
    m_outputs = outputs;
    m_processor->SetOutputBuffer(outputs);
}

int SpatialProcessor::Process()
{
    // With nothing to render, Ok is returned so that calls made before admission are not reported
    // as errors.
    if (!m_processor)
        return Ok;
    const void** inputs = m_stream ? m_stream->RenderInput() : nullptr;
    // Rendering needs an admitted stream's input array and an output array whose first entry is
    // set.
    if (!inputs || !m_outputs || !m_outputs[0])
        return ErrorProcessor;
    m_processor->SetInputBuffer(inputs);
    return m_processor->Process() == 0 ? Ok : ErrorProcessor;
}

vexoaudioprocessor::IListenerControl* SpatialProcessor::CreateListenerControl()
{
    if (!m_supportsListener)
        return nullptr;
    m_listenerControl = std::make_unique<ListenerControl>(this);
    return m_listenerControl.get();
}

vexoaudioprocessor::IChannelControl* SpatialProcessor::CreateOutputChannelControl()
{
    if (!m_supportsOutputChannel)
        return nullptr;
    m_outputChannelControl = std::make_unique<OutputChannelControl>(this);
    return m_outputChannelControl.get();
}

vexoaudioprocessor::IAutomaticGainControl* SpatialProcessor::CreateAutomaticGainControl()
{
    if (!m_supportsAgc)
        return nullptr;
    m_agcControl = std::make_unique<AutomaticGainControl>(this);
    return m_agcControl.get();
}

int SpatialProcessor::AddStream(const StreamConfig& config)
{
    if (const int refused = m_policy.ValidateStreamConfig(config))
        return refused;
    const vrprocessor::ProcessorConfig processorConfig = buildProcessorConfig(m_config, config);
    vrprocessor::IProcessor* created
        = vrprocessor::ProcessorFactory().CreateProcessor(vrprocessor::ProcessorType(m_policy.ChosenType()));
    if (!created)
        return ErrorProcessor;
    // The previous processor goes here, before the new one's Init runs, so a failed Init leaves no
    // processor at all.
    replaceProcessor(created);
    if (m_processor->Init(processorConfig) != 0) {
        // Nothing may run a processor without state.
        replaceProcessor(nullptr);
        return ErrorProcessor;
    }
    // This runs after Init because the base Init is what rebuilds the processor's input controls.
    setInitialChannels(config);
    vrprocessor::ControlFactory controls;
    const vrprocessor::IProcessor* p = m_processor.get();
    m_supportsOutputChannel = controls.SupportControl<vrprocessor::IOutputChannelControl>(p);
    // The listener control is offered only for tracked headphones, even when the processor
    // supports it.
    m_supportsListener = controls.SupportControl<vrprocessor::IListenerControl>(p)
        && m_config.playbackMode == PlaybackHeadphonesTracked;
    m_supportsAgc = controls.SupportControl<vrprocessor::IAgcControl>(p);
    return Ok;
}

void SpatialProcessor::setInitialChannels(const StreamConfig& config)
{
    vrprocessor::IInputSpatialControl* spatial
        = vrprocessor::ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(m_processor.get());
    if (!spatial)
        return;
    // Each object channel starts straight ahead at distance 1, with distance in use. Loudspeaker
    // channels take direction only.
    if (config.inputType == InputObjects) {
        for (int i = 0; i < config.channelCount; ++i) {
            spatial->SetChannelMetadata(i, vrprocessor::ChannelMetadataPositionWithDistance);
            spatial->SetChannelPosition(i, 0.0, 0.0, 1.0);
        }
    } else if (config.inputType == InputLoudspeakers) {
        for (int i = 0; i < config.channelCount; ++i)
            spatial->SetChannelMetadata(i, vrprocessor::ChannelMetadataDirectionOnly);
        // Without a named layout flagged for inputs, the channels keep the processor's default
        // directions.
        if (!layoutPositionsReachInputs(config.layout))
            return;
        for (int i = 0; i < config.channelCount; ++i) {
            double azimuth = 0, elevation = 0;
            if (config.layout.LoudspeakerPosition(i, azimuth, elevation) == Ok)
                spatial->SetChannelPosition(i, azimuth, elevation, 1.0);
        }
    }
}

void SpatialProcessor::replaceProcessor(vrprocessor::IProcessor* processor)
{
    // The new one is stored before the old one goes; neither keeps the old output array.
    std::unique_ptr<vrprocessor::IProcessor> old(m_processor.release());
    m_processor.reset(processor);
    // Clearing the array makes Process refuse until SetOutputBuffer hands an array to the new
    // processor.
    m_outputs = nullptr;
}

bool SpatialProcessor::AllowsAgcMode3() const
{
    const bool headphones
        = m_config.playbackMode == PlaybackHeadphones || m_config.playbackMode == PlaybackHeadphonesTracked;
    return headphones && m_stream && m_stream->GetConfig().inputType == InputMicrophoneArray
        && m_stream->GetConfig().channelCount == 8;
}

} // namespace spatialprocessorint
