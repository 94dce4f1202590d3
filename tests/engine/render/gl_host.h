// The host side of OpenGL tests: a surfaceless EGL 3.2 core context with the host's own frame
// buffer (RGBA8 colour, DEPTH24_STENCIL8) recorded as the engine's default one, the engine's entry
// points loaded through the call counter and the engine's memory system up.
#pragma once

#include "egl_context.h"

#include <GL/glcorearb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kvrtest {

class GLHost {
public:
    static constexpr int Width = 64;
    static constexpr int Height = 32;

    GLHost();
    ~GLHost();
    GLHost(const GLHost&) = delete;
    GLHost& operator=(const GLHost&) = delete;

    // Empty when everything is ready, else what failed.
    const std::string& error() const { return m_error; }
    GLuint framebuffer() const { return m_framebuffer; }

    // Every error OpenGL has collected, as text ("" for none); clears them.
    static std::string takeErrors();

private:
    vexotest::EglContext m_egl;
    GLuint m_framebuffer = 0;
    GLuint m_color = 0;
    GLuint m_depthStencil = 0;
    std::string m_error;
};

// RGBA bytes of a rectangle of the bound read frame buffer, bottom row first.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);
// A current binding or other integer state.
GLint glInteger(GLenum name);

// A one-colour program over a 2D position "aPosition" in clip space, colour from "uColor".
extern const char* const kFlatVertexShader;
extern const char* const kFlatFragmentShader;

} // namespace kvrtest
