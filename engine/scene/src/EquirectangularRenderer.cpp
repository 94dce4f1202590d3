// Equirectangular frames on a 64 x 32 sphere.
#include "EquirectangularRenderer.h"

#include <kvr/RenderBackend.h>

namespace KVR {

EquirectangularRenderer::EquirectangularRenderer()
    : PanoramaRenderer(false)
{
}

EquirectangularRenderer::~EquirectangularRenderer()
{
    destroy();
}

void EquirectangularRenderer::createImpl(const VideoMetadataContainer&)
{
    m_mesh.create(Columns, Rows);
    // The program is marked for rebuilding, since a new container may bring a different texture
    // format.
    m_shaderDirty = true;
}

void EquirectangularRenderer::destroyImpl()
{
    m_mesh.destroy();
    m_shader.destroy();
}

void EquirectangularRenderer::render(const EyeSurface&)
{
    RenderBackend::pushDebugMarker("EquirectangularPanoramaRenderer::render");
    applyShader();
    m_mesh.bind();
    // The index count includes the degenerate joining indices, which draw nothing.
    RenderBackend::drawIndexed(PrimitiveType::TriangleStrip, 0, m_mesh.getIndexCount());
    RenderBackend::popDebugMarker();
}

} // namespace KVR
