/*
 * Builds an OpenGL 3.2 core context on Mesa's surfaceless EGL platform, with no window or config,
 * and records the first failing step in m_error. The constructor checks the client extensions,
 * resolves eglGetPlatformDisplayEXT, initialises the display, binds desktop OpenGL, creates the
 * context and makes it current. m_display is set before m_context, so the destructor and
 * doneCurrent can still release the current context when a later step failed.
 */
#include "egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace vexotest {

namespace {
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name)) {
        // Accepts only a whole space-separated token, so an extension whose name merely starts
        // with `name` is not taken for it.
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    }
    return false;
}
} // namespace

EglContext::EglContext()
{
    // Client extensions are asked of EGL_NO_DISPLAY, before any display exists.
    const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
        m_error = "EGL_MESA_platform_surfaceless is not available";
        return;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        m_error = "eglGetPlatformDisplayEXT is missing";
        return;
    }
    EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        m_error = "eglInitialize failed";
        return;
    }
    m_display = dpy;
    // eglCreateContext makes a context of the bound API, so desktop OpenGL must be bound first.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_error = "eglBindAPI(EGL_OPENGL_API) failed";
        return;
    }
    const EGLint attribs[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    // No config is passed: the context never gets a surface.
    EGLContext ctx = eglCreateContext(dpy, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        m_error = "eglCreateContext for OpenGL 3.2 core failed";
        return;
    }
    m_context = ctx;
    if (!makeCurrent()) {
        m_error = "eglMakeCurrent failed";
    }
}

EglContext::~EglContext()
{
    if (m_display) {
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_context)
            eglDestroyContext(m_display, m_context);
        // The display stays initialised for the process: terminating it unloads Mesa's driver,
        // whose blocks still in use (its shader compiler's) then look leaked to LeakSanitizer.
    }
}

bool EglContext::makeCurrent()
{
    // False before a context exists; draw and read surfaces are both none.
    return m_context && eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
}

void EglContext::doneCurrent()
{
    if (m_display)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace vexotest
