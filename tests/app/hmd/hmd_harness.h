// What the headset tests drive the device with: a Qt application on the test display with an
// OpenGL 3.2 core context, a facade that "renders" each eye surface by clearing its frame buffer to
// a colour naming the frame, the eye and the head's yaw, and the per-frame calls the player item
// makes (update, head transform, render each eye, submit).
#pragma once

#include "time_scale.h"

#include <hmd/HMDDeviceDK2.h>
#include <vexo/IVexoPlayer.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QThread>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace hmdtest {

inline QGuiApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "app_hmd_test";
    static char* argv[] = { name, nullptr };
    // No session bus: Qt would start one, and libdbus keeps a buffer to the end (a leak report).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Never destroyed: Qt's OpenGL thread storage is gone by the time statics are.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

inline QSurfaceFormat coreFormat()
{
    QSurfaceFormat format;
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

inline QOpenGLExtraFunctions& gl()
{
    return *QOpenGLContext::currentContext()->extraFunctions();
}

inline float yawOf(const VEXO::Quaternion& q)
{
    return 2.0f * std::atan2(q.y, q.w) * 180.0f / float(M_PI);
}

// The colour the facade paints: red counts frames, green names the eye, blue the head's yaw
// (0 at 0 degrees, 255 at 90).
inline uint32_t paintColour(unsigned frame, int eye, float yawDegrees)
{
    const uint32_t r = 16 + frame * 7 % 200;
    const uint32_t g = eye == 0 ? 100 : 200;
    const uint32_t b = uint32_t(std::lround(std::fmin(std::fmax(yawDegrees / 90.0f, 0.0f), 1.0f) * 255.0f));
    return r << 24 | g << 16 | b << 8 | 0xFF;
}

// The player facade as far as the device and the item's frame reach it.
class PaintingFacade : public VEXO::IVexoPlayer, public VEXO::IRenderer {
public:
    struct Paint {
        unsigned frame;
        int eye;
        GLuint texture; // the colour attachment painted
        uint32_t colour;
    };

    bool paint = true;
    unsigned frame = 0; // counted by prepareRenderFrame
    float yaw = 0.0f;
    std::vector<Paint> paints;
    unsigned emptySurfaces = 0; // renderFrame calls with render target 0
    std::map<uint32_t, GLuint> targets; // live native targets: handle -> frame buffer
    std::set<GLuint> framebuffersSeen;
    unsigned created = 0, destroyed = 0;

    VEXO::VersionNumber getVersionNumber() override { return {}; }
    VEXO::IAudio* getAudio() override { return nullptr; }
    VEXO::IPlaybackControls* getPlaybackControls() override { return nullptr; }
    VEXO::IRenderer* getRenderer() override { return this; }
    uint32_t createNativeRenderTarget(void* nativeHandle, uint16_t, uint16_t) override
    {
        const uint32_t handle = ++m_next;
        targets[handle] = *static_cast<GLuint*>(nativeHandle);
        framebuffersSeen.insert(targets[handle]);
        ++created;
        return handle;
    }
    void destroyNativeRenderTarget(uint32_t handle) override { destroyed += targets.erase(handle) ? 1 : 0; }
    void* getNativeRenderTargetHandle(uint32_t handle) override
    {
        auto it = targets.find(handle);
        return it == targets.end() ? nullptr : reinterpret_cast<void*>(uintptr_t(it->second));
    }

    void prepareRenderFrame(const VEXO::HMDHeadTransform& head) override
    {
        ++frame;
        yaw = yawOf(head.orientation);
    }
    void renderFrame(const VEXO::HMDEyeSurface& surface) override
    {
        auto it = targets.find(surface.renderTarget);
        if (surface.renderTarget == 0 || it == targets.end()) {
            ++emptySurfaces;
            return;
        }
        if (!paint)
            return;
        QOpenGLExtraFunctions& f = gl();
        f.glBindFramebuffer(GL_FRAMEBUFFER, it->second);
        GLint texture = 0;
        f.glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        const uint32_t c = paintColour(frame, surface.eye, yaw);
        f.glDisable(GL_SCISSOR_TEST);
        f.glClearColor((c >> 24) / 255.0f, (c >> 16 & 0xFF) / 255.0f, (c >> 8 & 0xFF) / 255.0f, 1.0f);
        f.glClear(GL_COLOR_BUFFER_BIT);
        f.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        paints.push_back({ frame, surface.eye, GLuint(texture), c });
    }
    void finishRenderFrame() override { }

private:
    uint32_t m_next = 0;
};

// One frame as the player item makes it.
inline void renderFrame(VEXO::IHMDDevice& device, VEXO::IRenderer& renderer)
{
    device.update();
    const VEXO::HMDHeadTransform head = device.getHeadTransform();
    renderer.prepareRenderFrame(head);
    for (unsigned eye = 0; eye < device.getEyeCount(); ++eye)
        renderer.renderFrame(*device.getEyeSurface(eye, 0));
    renderer.finishRenderFrame();
    device.submitFrame();
}

// The headset window, once the GUI thread made it.
inline QWindow* headsetWindow()
{
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->title() == QStringLiteral("Headset"))
            return w;
    return nullptr;
}

// Runs the GUI thread's events until done() or the time is up.
template <typename Done> bool processUntil(Done done, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    const int bound = testtime::ms(timeoutMs);
    while (!done()) {
        if (clock.elapsed() > bound)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// A current OpenGL context on an offscreen surface of the test display.
class GlContext {
public:
    GlContext()
    {
        m_context.setFormat(coreFormat());
        m_context.create();
        m_surface.setFormat(m_context.format());
        m_surface.create();
        m_current = m_context.makeCurrent(&m_surface);
    }
    ~GlContext() { m_context.doneCurrent(); }
    bool isCurrent() const { return m_current && QOpenGLContext::currentContext() == &m_context; }

private:
    QGuiApplication& m_app = guiApp(); // before the surface
    QOpenGLContext m_context;
    QOffscreenSurface m_surface;
    bool m_current = false;
};

// OpenGL objects alive among the first names, to show nothing is left behind.
inline std::set<std::pair<char, GLuint>> liveGlNames()
{
    std::set<std::pair<char, GLuint>> live;
    QOpenGLExtraFunctions& f = gl();
    for (GLuint n = 1; n < 256; ++n) {
        if (f.glIsTexture(n))
            live.insert({ 't', n });
        if (f.glIsFramebuffer(n))
            live.insert({ 'f', n });
        if (f.glIsRenderbuffer(n))
            live.insert({ 'r', n });
    }
    return live;
}

} // namespace hmdtest
