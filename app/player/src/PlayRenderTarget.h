// The player item's off-screen target: a frame buffer with a combined depth and stencil buffer,
// registered with the facade as a native render target, and the scene-graph texture that shows it.
// Render thread only, with the window's OpenGL context current.
#pragma once

#include <vexo/HMDTypes.h>

#include <QSize>

#include <memory>

class QOpenGLFramebufferObject;
class QQuickWindow;
class QSGTexture;

namespace VEXO {
class IVexoPlayer;
}

class PlayRenderTarget {
public:
    PlayRenderTarget();
    ~PlayRenderTarget();
    PlayRenderTarget(const PlayRenderTarget&) = delete;
    PlayRenderTarget& operator=(const PlayRenderTarget&) = delete;

    // Makes the frame buffer (cleared to black) and registers it; the eye surface then holds the
    // facade's handle (0 when refused), the size, and a 75-degree vertical perspective.
    void initialize(QSize size, VEXO::IVexoPlayer& player);
    bool initialized() const { return m_framebuffer != nullptr; }
    // The frame buffer's texture name; 0 before initialize.
    unsigned texture() const;
    // Made by the window on the first call, the same object afterwards; null before initialize.
    QSGTexture* sgTexture(QQuickWindow* window);
    const VEXO::HMDEyeSurface& eyeSurface() const { return m_eyeSurface; }
    // Releases the facade's render target (before the facade goes).
    void cleanupNativeRenderTarget(VEXO::IVexoPlayer& player);
    // Deletes the frame buffer and the scene-graph texture.
    void release();

private:
    VEXO::HMDEyeSurface m_eyeSurface;
    std::unique_ptr<QOpenGLFramebufferObject> m_framebuffer;
    std::unique_ptr<QSGTexture> m_sgTexture;
};
