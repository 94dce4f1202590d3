// Shows a frame flat on a screen-aligned quad, as wide as the surface and as high as the frame's
// aspect makes it; the view direction is ignored. Optionally mixes a colour into the picture.
#pragma once

#include "ShaderSource.h"
#include "VideoRenderer.h"

namespace KVR {

class IdentityRenderer : public VideoRenderer {
public:
    struct Shader {
        enum Type : int32_t { Plain = 0, Blending = 1 };

        static bool composeSources(int32_t type, int32_t format, ShaderText& vertex, ShaderText& fragment);
        void create(int32_t type, int32_t format);
        void destroy();

        ShaderID program;
        ShaderConstantID source, ySource, uSource, vSource;
        ShaderConstantID textureRect, mvp, st, blendColor, blendFactor;
    };

    IdentityRenderer();
    ~IdentityRenderer() override;

    int32_t getType() const override { return Identity; }
    bool hasTranslucentFaces() const override { return false; }
    // The blending program when the blend factor is above 0, else the plain one.
    void render(const EyeSurface& surface) override;
    void renderTranslucent() override { }

protected:
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    Shader m_shader;
    Shader m_blendShader;
    bool m_shaderDirty = true;
    VertexBufferID m_vertexBuffer;
    uint64_t m_vertexCount = 0;
};

} // namespace KVR
