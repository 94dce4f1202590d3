// The panorama renderers' shared draw set-up.
#include "PanoramaRenderer.h"

#include <kvr/RenderBackend.h>

namespace KVR {

void PanoramaRenderer::applyShader()
{
    // The flag is cleared before the build, so the program is built at most once until something
    // sets the flag again, even when the build fails.
    if (m_shaderDirty) {
        m_shaderDirty = false;
        m_shader.create(m_texture.format, m_wrapSourceRect);
    }
    bindPlanes();
    RenderBackend::bindShader(m_shader.program);
    setPlaneSamplers(m_shader.program, m_shader.samplers);
    setFrameConstants(m_shader.program, m_shader.textureRect, m_shader.mvp, m_shader.st);
}

} // namespace KVR
