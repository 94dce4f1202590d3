// The panorama renderers' shared draw set-up.
#include "PanoramaRenderer.h"

#include <kvr/RenderBackend.h>

namespace KVR {

void PanoramaRenderer::applyShader()
{
    if (m_shaderDirty) {
        m_shaderDirty = false;
        m_shader.create(m_texture.format, m_wrapSourceRect);
    }
    bindPlanes();
    RenderBackend::bindShader(m_shader.program);
    setPlaneSamplers(m_shader.program, m_shader.getSamplers());
    const float rect[4]
        = { m_textureSourceRect.x, m_textureSourceRect.y, m_textureSourceRect.width, m_textureSourceRect.height };
    RenderBackend::setShaderConstant(m_shader.program, m_shader.textureRect, rect, 1);
    const Matrix44 mvp = getModelViewProjection();
    RenderBackend::setShaderConstant(m_shader.program, m_shader.mvp, mvp.m, 1);
    RenderBackend::setShaderConstant(m_shader.program, m_shader.st, m_stMatrix.m, 1);
}

} // namespace KVR
