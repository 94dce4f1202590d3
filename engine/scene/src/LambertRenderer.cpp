// Equirectangular frames on a geodesic sphere. Its seam triangles reach past u = 1, which the
// panorama program wraps inside the source rectangle (rectangle textures do not repeat).
#include "LambertRenderer.h"

#include <kvr/RenderBackend.h>

namespace KVR {

LambertRenderer::LambertRenderer()
    : PanoramaRenderer(true)
{
}

LambertRenderer::~LambertRenderer()
{
    destroy();
}

void LambertRenderer::createImpl(const VideoMetadataContainer&)
{
    m_mesh.create(SubdivisionSteps);
    m_shaderDirty = true;
}

void LambertRenderer::destroyImpl()
{
    m_mesh.destroy();
    m_shader.destroy();
}

void LambertRenderer::render(const EyeSurface&)
{
    RenderBackend::pushDebugMarker("EquirectangularPanoramaRenderer::render");
    // Repeat on U and V lets the seam coordinates past 1 wrap around instead of clamping at the
    // edge.
    SamplerState sampler;
    sampler.addressU = TextureAddressMode::Repeat;
    sampler.addressV = TextureAddressMode::Repeat;
    sampler.addressW = TextureAddressMode::ClampToEdge;
    sampler.filter = TextureFilterMode::Linear;
    // The sampler goes on each texture the format samples: one plane for RGB, RGBA and YUV422,
    // planes 1 to 3 for YUV420 and 1 and 2 for NV12. Other formats keep their state.
    switch (m_texture.format) {
    case ImageSourceTexture::RGB:
    case ImageSourceTexture::RGBA:
    case ImageSourceTexture::YUV422:
        RenderBackend::setSamplerState(m_texture.planes[0], sampler);
        break;
    case ImageSourceTexture::YUV420:
        for (int plane = 1; plane <= 3; ++plane)
            RenderBackend::setSamplerState(m_texture.planes[plane], sampler);
        break;
    case ImageSourceTexture::NV12:
        RenderBackend::setSamplerState(m_texture.planes[1], sampler);
        RenderBackend::setSamplerState(m_texture.planes[2], sampler);
        break;
    default:
        break;
    }
    applyShader();

    // The faces are counter-clockwise seen from outside, so from the centre they appear clockwise;
    // clockwise as front keeps the inner side and culls the rest.
    RenderBackend::setRasterizerState(makeRasterizerState(CullMode::Back, FrontFace::Clockwise, true));
    m_mesh.bind();
    // A plain triangle list, three indices per triangle.
    RenderBackend::drawIndexed(PrimitiveType::Triangles, 0, m_mesh.getIndexCount());
    RenderBackend::popDebugMarker();
}

} // namespace KVR
