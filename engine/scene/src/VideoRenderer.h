// Base of the scene renderers: each draws one image source's current frame onto a mesh around the
// viewer. The rendering manager owns them, hands them the per-frame matrices, texture and source
// rectangle through the setters, and asks for the opaque and translucent faces. Render thread only.
#pragma once

#include "ShaderSource.h"

#include <kvr/EyeSurface.h>
#include <kvr/GenericHandle.h>
#include <kvr/ImageSourceTexture.h>
#include <kvr/Matrix44.h>
#include <kvr/RenderStates.h>
#include <kvr/VideoMetadataContainer.h>

#include <cstdint>

namespace KVR {

struct Color3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// x, y, width, height as fractions of the texture; y counts from the texture's bottom.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The fixed-function part every scene draw sets: no fill modes but solid, scissor on or off.
RasterizerState makeRasterizerState(CullMode::Enum cull, FrontFace::Enum front, bool scissor);

class VideoRenderer {
public:
    // Also the rendering manager's choices; the watermark reports CubeMap.
    enum Type : int32_t { Equirectangular = 0, Lambert = 1, Camera = 2, CubeMap = 3, Identity = 4 };

    VideoRenderer();
    virtual ~VideoRenderer();
    VideoRenderer(const VideoRenderer&) = delete;
    VideoRenderer& operator=(const VideoRenderer&) = delete;

    virtual int32_t getType() const = 0;
    virtual bool hasTranslucentFaces() const = 0;
    // Draws into whatever target is bound, under the render states the caller set.
    virtual void render(const EyeSurface& surface) = 0;
    virtual void renderTranslucent() = 0;

    virtual void setViewProjectionMatrix(const Matrix44& matrix);
    virtual void setModelMatrix(const Matrix44& matrix);
    virtual void setSTMatrix(const Matrix44& matrix);
    virtual void setBlendColor(const Color3& color);
    virtual void setBlendFactor(float factor);
    virtual void setOpacity(float opacity);
    virtual void setTexture(const ImageSourceTexture& texture);
    virtual void setTextureSourceRect(const Rect& rect);

    // Makes the meshes (and some shaders) from the container; marks the renderer created whatever
    // that made.
    void create(const VideoMetadataContainer& container);
    // Frees the render resources when created; idempotent.
    void destroy();
    bool isCreated() const { return m_created; }

    // Test access to the per-frame state.
    const Matrix44& getModelMatrix() const { return m_modelMatrix; }
    const Rect& getTextureSourceRect() const { return m_textureSourceRect; }
    const ImageSourceTexture& getTexture() const { return m_texture; }

protected:
    virtual void createImpl(const VideoMetadataContainer& container) = 0;
    virtual void destroyImpl() = 0;

    // Binds the frame's planes to units 0.. by format and returns the first unit left free
    // (0 when the format binds nothing).
    uint16_t bindPlanes() const;
    // Sets the sampler constants of the bound program shader for the frame's format.
    void setPlaneSamplers(ShaderID shader, const PlaneSamplers& samplers) const;
    // viewProjection times model.
    Matrix44 getModelViewProjection() const;
    // Sets the source rectangle, view-projection times model and the ST matrix on the bound program.
    void setFrameConstants(
        ShaderID shader, ShaderConstantID textureRect, ShaderConstantID mvp, ShaderConstantID st) const;

    Matrix44 m_viewProjectionMatrix = Matrix44Identity;
    Matrix44 m_modelMatrix = Matrix44Identity;
    Matrix44 m_stMatrix = Matrix44Identity;
    Color3 m_blendColor;
    float m_blendFactor = 0.0f;
    ImageSourceTexture m_texture;
    Rect m_textureSourceRect { 0.0f, 0.0f, 1.0f, 1.0f };
    float m_opacity = 1.0f;

private:
    bool m_created = false;
};

} // namespace KVR
