// The renderers' shared state and the plane bindings by texture format.
#include "VideoRenderer.h"

#include <kvr/RenderBackend.h>

namespace KVR {

VideoRenderer::VideoRenderer() = default;

VideoRenderer::~VideoRenderer() = default;

void VideoRenderer::setViewProjectionMatrix(const Matrix44& matrix)
{
    m_viewProjectionMatrix = matrix;
}
void VideoRenderer::setModelMatrix(const Matrix44& matrix)
{
    m_modelMatrix = matrix;
}
void VideoRenderer::setSTMatrix(const Matrix44& matrix)
{
    m_stMatrix = matrix;
}
void VideoRenderer::setBlendColor(const Color3& color)
{
    m_blendColor = color;
}
void VideoRenderer::setBlendFactor(float factor)
{
    m_blendFactor = factor;
}
void VideoRenderer::setOpacity(float opacity)
{
    m_opacity = opacity;
}
void VideoRenderer::setTexture(const ImageSourceTexture& texture)
{
    m_texture = texture;
}
void VideoRenderer::setTextureSourceRect(const Rect& rect)
{
    m_textureSourceRect = rect;
}

// created is set even when createImpl made nothing, so destroy will still call destroyImpl, which
// must then cope with Invalid handles.
void VideoRenderer::create(const VideoMetadataContainer& container)
{
    createImpl(container);
    m_created = true;
}

void VideoRenderer::destroy()
{
    // The flag makes repeated calls, or a call before create, skip destroyImpl, so nothing is
    // freed twice.
    if (m_created)
        destroyImpl();
    m_created = false;
}

uint16_t VideoRenderer::bindPlanes() const
{
    // Packed formats use plane 0 only. YUV420 takes planes 1 to 3 on units 0 to 2, NV12 takes
    // planes 1 and 2 on units 0 and 1, and plane 0 goes unused for both.
    switch (m_texture.format) {
    case ImageSourceTexture::RGB:
    case ImageSourceTexture::RGBA:
    case ImageSourceTexture::YUV422:
        RenderBackend::bindTexture(m_texture.planes[0], 0);
        return 1;
    case ImageSourceTexture::YUV420:
        for (uint16_t unit = 0; unit < 3; ++unit)
            RenderBackend::bindTexture(m_texture.planes[unit + 1], unit);
        return 3;
    case ImageSourceTexture::NV12:
        RenderBackend::bindTexture(m_texture.planes[1], 0);
        RenderBackend::bindTexture(m_texture.planes[2], 1);
        return 2;
    default:
        return 0;
    }
}

void VideoRenderer::setPlaneSamplers(ShaderID shader, const PlaneSamplers& samplers) const
{
    // Static so the pointers handed to setShaderConstant always point at the unit numbers 0, 1 and
    // 2. The assignments must match bindPlanes: Y on unit 0, then U and V, or the NV12 UV plane,
    // on unit 1 and beyond.
    static const int32_t units[3] = { 0, 1, 2 };
    switch (m_texture.format) {
    case ImageSourceTexture::RGB:
    case ImageSourceTexture::RGBA:
    case ImageSourceTexture::YUV422:
        RenderBackend::setShaderConstant(shader, samplers.source, &units[0], 1);
        break;
    case ImageSourceTexture::YUV420:
        RenderBackend::setShaderConstant(shader, samplers.y, &units[0], 1);
        RenderBackend::setShaderConstant(shader, samplers.u, &units[1], 1);
        RenderBackend::setShaderConstant(shader, samplers.v, &units[2], 1);
        break;
    case ImageSourceTexture::NV12:
        RenderBackend::setShaderConstant(shader, samplers.y, &units[0], 1);
        RenderBackend::setShaderConstant(shader, samplers.uv, &units[1], 1);
        break;
    default:
        break;
    }
}

Matrix44 VideoRenderer::getModelViewProjection() const
{
    Matrix44 mvp;
    Multiply(mvp, m_viewProjectionMatrix, m_modelMatrix);
    return mvp;
}

void VideoRenderer::setFrameConstants(
    ShaderID shader, ShaderConstantID textureRect, ShaderConstantID mvp, ShaderConstantID st) const
{
    // Packed in the order of a vec4: x, y, width, height.
    const float rect[4] = { m_textureSourceRect.x, m_textureSourceRect.y, m_textureSourceRect.width,
        m_textureSourceRect.height };
    RenderBackend::setShaderConstant(shader, textureRect, rect, 1);
    const Matrix44 modelViewProjection = getModelViewProjection();
    RenderBackend::setShaderConstant(shader, mvp, modelViewProjection.m, 1);
    RenderBackend::setShaderConstant(shader, st, m_stMatrix.m, 1);
}

RasterizerState makeRasterizerState(CullMode::Enum cull, FrontFace::Enum front, bool scissor)
{
    // Fields not set here keep RasterizerState's own defaults.
    RasterizerState state;
    state.cullMode = cull;
    state.fillMode = FillMode::Solid;
    state.frontFace = front;
    state.scissorTestEnabled = scissor;
    return state;
}

} // namespace KVR
