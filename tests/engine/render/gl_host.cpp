// Host context and frame buffer for the OpenGL tests.
#include "gl_host.h"

#include "gl_call_counter.h"

#include <kvr/GLContext.h>
#include <kvr/MemorySystem.h>

#include <cstdio>

namespace kvrtest {

// Passes aPosition through as a clip-space position with z 0 and w 1.
const char* const kFlatVertexShader = "#version 150\n"
                                      "in vec2 aPosition;\n"
                                      "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
// Every fragment gets uColor unchanged.
const char* const kFlatFragmentShader = "#version 150\n"
                                        "uniform vec4 uColor;\n"
                                        "out vec4 fragColor;\n"
                                        "void main() { fragColor = uColor; }\n";

// Each step needs the ones before it: no OpenGL call is made without a valid EGL context. On the
// first failure m_error is set and construction stops, so the later steps never run. When
// construction succeeds, the host frame buffer is left bound.
GLHost::GLHost()
{
    if (!m_egl.isValid()) {
        m_error = m_egl.error();
        return;
    }
    // Colour storage only (null data). The texture and renderbuffer bindings are put back to 0
    // afterwards.
    glGenTextures(1, &m_color);
    glBindTexture(GL_TEXTURE_2D, m_color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Width, Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenRenderbuffers(1, &m_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, Width, Height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    // A frame buffer that is not complete is reported before any engine state is set up.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        m_error = "host frame buffer incomplete";
        return;
    }
    glViewport(0, 0, Width, Height);
    // From here on, the engine's entry points are the counting wrappers.
    if (!GLCallCounter::install()) {
        m_error = "an OpenGL entry point is missing";
        return;
    }
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    // The engine's default size is read back from OpenGL's viewport state, here 64 by 32.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    KVR::GLContext::createInternal(uint32_t(viewport[2]), uint32_t(viewport[3]));
}

// The memory system is destroyed whatever the construction reached. The OpenGL objects are deleted
// only when the EGL context is valid, with the host frame buffer unbound first.
GLHost::~GLHost()
{
    KVR::MemorySystem::Destroy();
    if (!m_egl.isValid())
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_depthStencil);
    glDeleteTextures(1, &m_color);
}

std::string GLHost::takeErrors()
{
    std::string errors;
    // glGetError reports one error flag per call, so the loop repeats until GL_NO_ERROR. Each code
    // becomes at least four hex digits and a space, so GL_INVALID_ENUM gives "0x0500 ".
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        char text[16];
        std::snprintf(text, sizeof(text), "0x%04x ", e);
        errors += text;
    }
    return errors;
}

VideoPlanes::VideoPlanes(int w, int h)
    : width(w)
    , height(h)
{
    // The chroma size comes from integer halving: 64x32 gives a 32x16 chroma plane. Both planes
    // get storage only.
    glGenTextures(2, planes);
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[0]);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[1]);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RG8, width / 2, height / 2, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);

    glGenRenderbuffers(2, eyeBuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, eyeBuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, eyeBuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The frame buffer bound on entry is noted and bound again once the eye frame buffer is built.
    const GLint host = glInteger(GL_FRAMEBUFFER_BINDING);
    glGenFramebuffers(1, &eye);
    glBindFramebuffer(GL_FRAMEBUFFER, eye);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, eyeBuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, eyeBuffers[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(host));
}

VideoPlanes::~VideoPlanes()
{
    glDeleteTextures(2, planes);
    glDeleteFramebuffers(1, &eye);
    glDeleteRenderbuffers(2, eyeBuffers);
}

void VideoPlanes::upload(const uint8_t* nv12) const
{
    // Luma rows are width bytes long and need not be a multiple of 4, so the unpack alignment is
    // set to 1 and the value found is restored afterwards.
    const GLint alignment = glInteger(GL_UNPACK_ALIGNMENT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[0]);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, nv12);
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[1]);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width / 2, height / 2, GL_RG, GL_UNSIGNED_BYTE,
        nv12 + size_t(width) * size_t(height));
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height)
{
    // 4 bytes per pixel, rows packed tightly because the pack alignment is set to 1. That setting
    // is left in place after the call.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

GLint glInteger(GLenum name)
{
    // Starts at 0, so a name OpenGL rejects returns 0 and leaves an error for takeErrors.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace kvrtest
