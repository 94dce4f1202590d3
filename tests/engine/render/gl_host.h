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

// A decoded picture's planes as the video decoder makes them (rectangle textures, luma R8 of
// width x height, chroma RG8 of half that), and an eye-sized frame buffer (RGBA8 colour,
// DEPTH24_STENCIL8) to draw it into. Restores the frame-buffer binding it found.
struct VideoPlanes {
    VideoPlanes(int width, int height);
    ~VideoPlanes();
    VideoPlanes(const VideoPlanes&) = delete;
    VideoPlanes& operator=(const VideoPlanes&) = delete;

    // Replaces both planes from one NV12 picture (luma rows, then interleaved chroma rows).
    void upload(const uint8_t* nv12) const;

    const int width;
    const int height;
    GLuint planes[2] = {}; // luma, chroma
    GLuint eye = 0;
    GLuint eyeBuffers[2] = {};
};

// RGBA bytes of a rectangle of the bound read frame buffer, bottom row first.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);
// A current binding or other integer state.
GLint glInteger(GLenum name);

// A one-colour program over a 2D position "aPosition" in clip space, colour from "uColor".
extern const char* const kFlatVertexShader;
extern const char* const kFlatFragmentShader;

} // namespace kvrtest
