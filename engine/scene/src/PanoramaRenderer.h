// What the equirectangular and Lambert renderers share: the panorama program, built lazily for the
// frame's format, and its per-draw constants. They differ only in their mesh and states.
#pragma once

#include "PanoramaShader.h"
#include "VideoRenderer.h"

namespace KVR {

class PanoramaRenderer : public VideoRenderer {
public:
    bool hasTranslucentFaces() const override { return false; }
    void renderTranslucent() override { }

protected:
    explicit PanoramaRenderer(bool wrapSourceRect)
        : m_wrapSourceRect(wrapSourceRect)
    {
    }

    // Builds the program at the first draw after createImpl, binds the planes and the program and
    // sets the samplers, "uTextureRect", "uMVP" and "uST".
    void applyShader();

    PanoramaShader m_shader;
    bool m_shaderDirty = true;

private:
    bool m_wrapSourceRect;
};

} // namespace KVR
