// The null context: every slot is inline in its header.
#include <kvr/RenderContextNull.h>

namespace KVR {

RenderContextNull::RenderContextNull(RendererType::Enum type, RenderBackendParameters& parameters)
    : IRenderContext(type, parameters)
{
    RenderContextNull::resetDefaults();
}

RenderContextNull::~RenderContextNull() = default;

} // namespace KVR
