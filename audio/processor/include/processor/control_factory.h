// How callers outside a processor ask for its controls: no state; a null processor offers none.
#pragma once

#include <processor/base_processor.h>

namespace vrprocessor {

class ControlFactory {
public:
    // For IListenerControl, IInputChannelControl, IOutputChannelControl, IInputSpatialControl
    // and IAgcControl.
    template <typename T> bool SupportControl(const IProcessor* processor) const
    {
        return processor && detail::ControlKind<T>::supported(*processor);
    }
    // The same five and ISynthesisMetadataControl; null when not offered.
    template <typename T> T* GetControl(const IProcessor* processor) const
    {
        return processor ? detail::ControlKind<T>::get(*const_cast<IProcessor*>(processor)) : nullptr;
    }
};

} // namespace vrprocessor
