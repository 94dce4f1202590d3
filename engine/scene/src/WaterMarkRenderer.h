// Draws the program's watermark picture on small quads below the viewer, blended over the scene.
// The rendering manager keeps one, made and destroyed with it, and does not draw it.
#pragma once

#include "ShaderSource.h"
#include "VideoRenderer.h"
#include "WaterMarkMesh.h"

namespace KVR {

class WaterMarkRenderer : public VideoRenderer {
public:
    static bool composeSources(ShaderText& vertex, ShaderText& fragment);

    WaterMarkRenderer();
    ~WaterMarkRenderer() override;

    int32_t getType() const override { return CubeMap; }
    bool hasTranslucentFaces() const override { return false; }
    // Sets its own states: no culling, premultiplied blending, no depth or stencil test.
    void render(const EyeSurface& surface) override;
    void renderTranslucent() override { }

    void setPosition(WaterMarkMesh::WaterMarkPosition position) { m_position = position; }
    // 0 x 0 when the picture cannot be read (nothing is drawn then).
    uint16_t getWidth() const { return m_width; }
    uint16_t getHeight() const { return m_height; }

protected:
    // Reads the embedded picture's size and builds the three meshes; the first draw decodes the
    // picture into a mipmapped RGBA texture.
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    void createTexture();

    TextureID m_texture;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    WaterMarkMesh::WaterMarkPosition m_position = WaterMarkMesh::Below;
    ShaderID m_program;
    ShaderConstantID m_source;
    ShaderConstantID m_mvp;
    WaterMarkMesh m_meshes[3];
    bool m_shaderDirty = true;
    bool m_textureTried = false;
};

} // namespace KVR
