/*
 * Owns the off-screen frame buffer that one eye is rendered into and the scene-graph texture that
 * displays it. initialize builds and clears the buffer, hands its name to the player and fills the
 * eye surface; sgTexture wraps the same texture once per initialize; cleanupNativeRenderTarget and
 * release separately undo the player registration and the GL objects.
 */
#include "PlayRenderTarget.h"

#include <vexo/IVexoPlayer.h>

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGTexture>

#include <algorithm>

PlayRenderTarget::PlayRenderTarget() = default;

PlayRenderTarget::~PlayRenderTarget() = default;

void PlayRenderTarget::initialize(QSize size, VEXO::IVexoPlayer& player)
{
    m_framebuffer = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::CombinedDepthStencil);
    // Nothing is drawn into it before the first frame of a movie: show black until then.
    if (m_framebuffer->bind()) {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        m_framebuffer->release();
    }
    GLuint name = m_framebuffer->handle();
    // Reset first so that no field from an earlier initialize survives.
    m_eyeSurface = VEXO::HMDEyeSurface();
    m_eyeSurface.renderTarget = player.createNativeRenderTarget(&name, uint16_t(size.width()), uint16_t(size.height()));
    m_eyeSurface.width = uint16_t(size.width());
    m_eyeSurface.height = uint16_t(size.height());
    m_eyeSurface.eye = 0;

    QMatrix4x4 projection;
    projection.perspective(75.0f, float(size.width()) / float(size.height()), 0.2f, 10000.0f);
    // QMatrix4x4 stores its 16 floats column-major, and they are copied in that order.
    std::copy_n(projection.constData(), 16, m_eyeSurface.projectionMatrix);
    QMatrix4x4 view;
    view.translate(-0.032f, 0.0f, 0.0f);
    std::copy_n(view.constData(), 16, m_eyeSurface.eyeOffsetMatrix);
}

unsigned PlayRenderTarget::texture() const
{
    return m_framebuffer ? m_framebuffer->texture() : 0;
}

QSGTexture* PlayRenderTarget::sgTexture(QQuickWindow* window)
{
    // After release both pointers are null, so the first call after a new initialize wraps the new
    // texture.
    if (!m_sgTexture && m_framebuffer && window) {
        // Read as the texture name's width by the window; the upper bytes stay zero.
        const quint64 name = m_framebuffer->texture();
        m_sgTexture.reset(window->createTextureFromNativeObject(
            QQuickWindow::NativeObjectTexture, &name, 0, m_framebuffer->size()));
    }
    return m_sgTexture.get();
}

void PlayRenderTarget::cleanupNativeRenderTarget(VEXO::IVexoPlayer& player)
{
    player.destroyNativeRenderTarget(m_eyeSurface.renderTarget);
    // Zeroed so that the eye surface no longer carries the destroyed handle.
    m_eyeSurface.renderTarget = 0;
}

void PlayRenderTarget::release()
{
    // The wrapper goes before the frame buffer whose texture it names.
    m_sgTexture.reset();
    m_framebuffer.reset();
}
