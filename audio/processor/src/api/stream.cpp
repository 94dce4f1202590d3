// Input stream: admission through the owner and the input controls.
#include "stream.h"

#include "spatial_processor.h"

#include <processor/control_factory.h>

namespace spatialprocessorint {

using namespace vexoaudioprocessor;

Stream::~Stream() = default;

int Stream::Init(const StreamConfig& config)
{
    m_config = config;
    // The flag is cleared before asking, so RenderInput gives null if admission is refused.
    m_admitted = false;
    const int result = m_owner ? m_owner->AddStream(m_config) : ErrorProcessor;
    // A refusal can leave the previous processor running, but this stream's inputs are then never
    // rendered.
    m_admitted = result == Ok;
    vrprocessor::ControlFactory controls;
    const vrprocessor::IProcessor* p = m_owner ? m_owner->Processor() : nullptr;
    // Channel control is offered only for object or loudspeaker input, and position control only
    // for objects. Both are judged against whatever processor the owner runs after AddStream:
    // after a refusal that may be the previous one, or none.
    m_supportsChannelControl = (config.inputType == InputObjects || config.inputType == InputLoudspeakers)
        && controls.SupportControl<vrprocessor::IInputChannelControl>(p);
    m_supportsPositionControl
        = config.inputType == InputObjects && controls.SupportControl<vrprocessor::IInputSpatialControl>(p);
    return result;
}

IChannelControl* Stream::CreateInputChannelControl()
{
    if (!m_supportsChannelControl)
        return nullptr;
    // Each call replaces the earlier control object, so a pointer returned by an earlier call no
    // longer points at a live control.
    m_channelControl = std::make_unique<InputChannelControl>(m_owner);
    return m_channelControl.get();
}

IPositionControl* Stream::CreateInputPositionControl()
{
    if (!m_supportsPositionControl)
        return nullptr;
    m_positionControl = std::make_unique<InputPositionControl>(m_owner);
    return m_positionControl.get();
}

} // namespace spatialprocessorint
