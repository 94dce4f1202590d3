// One eye's ring of four render buffers.
#include "HMDDeviceDK2Private.h"

#include <vexo/IVexoPlayer.h>

#include <QDebug>
#include <QOpenGLContext>

#include <algorithm>
#include <cstring>
#include <limits>

namespace VEXO {

namespace {

constexpr float kNear = 0.1f;
constexpr float kFar = 1000.0f;

QOpenGLExtraFunctions* glFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Null without a current context: initialize() then fails and release() skips the OpenGL
    // deletions.
    return context ? context->extraFunctions() : nullptr;
}

// Runtime values are outside input: the size must fit the texture, the render buffer and the eye
// surface's 16-bit fields.
bool sizeFits(QOpenGLExtraFunctions& gl, ovrSizei size)
{
    GLint maxTexture = 0, maxRenderbuffer = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    // With a texture limit of 16384 and a render buffer limit of 8192, sizes up to 8192 pass; the
    // 65535 cap matters only above that.
    const int limit = std::min({ maxTexture, maxRenderbuffer, int(std::numeric_limits<uint16_t>::max()) });
    return size.w > 0 && size.h > 0 && size.w <= limit && size.h <= limit;
}

// The previous bindings, restored when the ring is made.
struct Bindings {
    // Saved on construction and restored when initialize() returns, on success or failure.
    explicit Bindings(QOpenGLExtraFunctions& gl)
        : m_gl(gl)
    {
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_draw);
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_read);
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        gl.glGetIntegerv(GL_RENDERBUFFER_BINDING, &m_renderbuffer);
    }
    ~Bindings()
    {
        m_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_draw));
        m_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_read));
        m_gl.glBindTexture(GL_TEXTURE_2D, GLuint(m_texture));
        m_gl.glBindRenderbuffer(GL_RENDERBUFFER, GLuint(m_renderbuffer));
    }
    QOpenGLExtraFunctions& m_gl;
    GLint m_draw = 0, m_read = 0, m_texture = 0, m_renderbuffer = 0;
};

} // namespace

bool HMDDeviceDK2::RenderTarget::initialize(OVRState& ovr, IVexoPlayer* facade, int eye)
{
    // A second call keeps the existing ring and succeeds.
    if (runtime)
        return true;
    QOpenGLExtraFunctions* gl = glFunctions();
    if (!gl)
        return false;
    const ovrFovPort fov = ovr.hmd->DefaultEyeFov[eye];
    const ovrSizei size = hmdruntime::Runtime::fovTextureSize(ovr.hmd, eye, fov, 1.0f);
    if (!sizeFits(*gl, size)) {
        qWarning("Headset eye texture of %d x %d refused", size.w, size.h);
        return false;
    }
    // Set before anything is generated, so release() on the failure path, which checks runtime,
    // deletes what was made.
    runtime = &ovr;
    player = facade;
    Bindings restore(*gl);
    gl->glGenTextures(kBuffers, textures);
    gl->glGenRenderbuffers(kBuffers, renderbuffers);
    gl->glGenFramebuffers(kBuffers, framebuffers);
    // Scissor and write masks limit glClear; these settings let it fill every buffer, and Bindings
    // does not put them back.
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl->glDepthMask(GL_TRUE);
    gl->glStencilMask(0xFF);
    bool complete = true;
    for (int i = 0; i < kBuffers; ++i) {
        gl->glBindTexture(GL_TEXTURE_2D, textures[i]);
        // Storage is allocated without data; the clear below gives it content.
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.w, size.h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[i]);
        gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.w, size.h);
        // Binding GL_FRAMEBUFFER sets both the draw and read bindings, which is why Bindings saves
        // both.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        gl->glFramebufferRenderbuffer(
            GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[i]);
        // Earlier buffers may already have native render targets; release() below destroys them
        // with the rest.
        if (gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            complete = false;
            break;
        }
        // i of 0, 1, 2, 3 gives 0, 0.25, 0.5, 0.75, in red for eye 0 and in green otherwise.
        const float shade = float(i) * 0.25f;
        gl->glClearColor(eye == 0 ? shade : 0.0f, eye == 0 ? 0.0f : shade, 0.0f, 1.0f);
        gl->glClearDepthf(1.0f);
        gl->glClearStencil(0);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl->glFlush();
        // Without a player the handles stay 0, and so does the eye surface's render target.
        if (player)
            nativeHandles[i]
                = player->createNativeRenderTarget(&framebuffers[i], uint16_t(size.w), uint16_t(size.h));
    }
    if (!complete) {
        qWarning("Headset eye frame buffer of %d x %d incomplete", size.w, size.h);
        release();
        return false;
    }

    // Column-major for the engine: the runtime's row-major projection transposed.
    const ovrMatrix4f projection = hmdruntime::Runtime::projection(
        fov, kNear, kFar, ovrProjection_RightHanded | ovrProjection_ClipRangeOpenGL);
    // Row 0, column 3 of the runtime matrix lands at index 12.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            eyeSurface.projectionMatrix[column * 4 + row] = projection.M[row][column];
    const ovrVector3f offset = ovr.eyeRenderDesc[eye].HmdToEyeViewOffset;
    std::memset(eyeSurface.eyeOffsetMatrix, 0, sizeof eyeSurface.eyeOffsetMatrix);
    // Identity on indices 0, 5, 10 and 15, then the negated eye offset as column-major
    // translation: an offset x of 0.032 puts -0.032 at index 12.
    for (int i = 0; i < 4; ++i)
        eyeSurface.eyeOffsetMatrix[i * 5] = 1.0f;
    eyeSurface.eyeOffsetMatrix[12] = -offset.x;
    eyeSurface.eyeOffsetMatrix[13] = -offset.y;
    eyeSurface.eyeOffsetMatrix[14] = -offset.z;
    eyeSurface.width = uint16_t(size.w);
    eyeSurface.height = uint16_t(size.h);
    eyeSurface.x = 0;
    eyeSurface.y = 0;
    eyeSurface.eye = eye;
    // Buffer 0 is the first one rendered.
    point(0);
    return true;
}

void HMDDeviceDK2::RenderTarget::release()
{
    if (!runtime)
        return;
    // Without a context the names are left, but native targets are destroyed and every field
    // reset.
    if (QOpenGLExtraFunctions* gl = glFunctions()) {
        gl->glDeleteFramebuffers(kBuffers, framebuffers);
        gl->glDeleteTextures(kBuffers, textures);
        gl->glDeleteRenderbuffers(kBuffers, renderbuffers);
    }
    for (uint32_t handle : nativeHandles) {
        // Handle 0 is a buffer without a native render target.
        if (player && handle != 0)
            player->destroyNativeRenderTarget(handle);
    }
    *this = RenderTarget();
}

void HMDDeviceDK2::RenderTarget::advance()
{
    // Index 3 wraps to 0, so each buffer comes back every fourth frame.
    point((index + 1) % kBuffers);
}

ovrTexture HMDDeviceDK2::RenderTarget::runtimeTexture() const
{
    ovrTexture t {};
    t.Header.API = ovrRenderAPI_OpenGL;
    t.Header.TextureSize = { eyeSurface.width, eyeSurface.height };
    t.Header.RenderViewport = { { eyeSurface.x, eyeSurface.y }, { eyeSurface.width, eyeSurface.height } };
    // The first platform slot carries the OpenGL texture name.
    t.PlatformData[0] = texture;
    return t;
}

void HMDDeviceDK2::RenderTarget::point(unsigned bufferIndex)
{
    index = bufferIndex;
    // The surface, texture and frame buffer always name the same ring buffer.
    eyeSurface.renderTarget = nativeHandles[index];
    texture = textures[index];
    framebuffer = framebuffers[index];
}

} // namespace VEXO
