// The headset window, created and destroyed on the GUI thread, borrowed by the render thread.
#include "VexoHmdWindow.h"

#include <handoff/QtHandOff.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QScreen>
#include <QWindow>

#include <atomic>
#include <memory>

namespace {

// What the render thread and the GUI thread share about one window.
struct WindowLink {
    // Stored with release after show() and loaded with acquire, so the render thread sees a
    // finished window.
    std::atomic<QWindow*> window { nullptr }; // set by the GUI thread once shown
    // Written by the GUI thread on expose events; activation waits for true.
    std::atomic<bool> exposed { false };
    // Set by the render thread when the record closes; an open still queued then makes no window.
    std::atomic<bool> closed { false };
};

class HeadsetWindow : public QWindow {
public:
    // The link is shared with the record and the queued calls, so it outlives the record.
    HeadsetWindow(std::shared_ptr<WindowLink> link, QScreen* screen)
        : QWindow(screen)
        , m_link(std::move(link))
    {
    }

protected:
    void exposeEvent(QExposeEvent*) override { m_link->exposed = isExposed(); }

private:
    std::shared_ptr<WindowLink> m_link;
};

// GUI thread. A plain show() at the screen's geometry: without a window manager showFullScreen()
// leaves a small window.
void openWindow(const std::shared_ptr<WindowLink>& link, int displayId, QSurfaceFormat format)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The screen list is read again here, as it may have changed since the request was queued.
    if (link->closed || displayId >= screens.size())
        return;
    QScreen* screen = screens[displayId];
    auto* window = new HeadsetWindow(link, screen);
    window->setSurfaceType(QSurface::OpenGLSurface);
    format.setSwapInterval(1);
    window->setFormat(format);
    window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window->setTitle(QStringLiteral("Headset"));
    window->setGeometry(screen->geometry());
    window->show();
    link->window.store(window, std::memory_order_release);
}

void closeWindow(const std::shared_ptr<WindowLink>& link)
{
    // The exchange deletes a window at most once; with none shown it deletes null.
    delete link->window.exchange(nullptr);
}

} // namespace

struct VexoHmdWindow {
    std::shared_ptr<WindowLink> link;
    QOpenGLContext* context = nullptr; // current when the window was made
    QSurface* previous = nullptr; // the context's surface before the last activation
};

VexoHmdWindow* VexoGLWindowCreate(int displayId)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Any failure gives null, and every other function here accepts null.
    if (!app || !context || displayId < 0 || displayId >= QGuiApplication::screens().size())
        return nullptr;
    auto* record = new VexoHmdWindow;
    record->link = std::make_shared<WindowLink>();
    record->context = context;
    // The window is made on the GUI thread; this returns at once and the window appears later.
    handoff::invokeQueued(
        app, [link = record->link, displayId, format = context->format()] { openWindow(link, displayId, format); });
    return record;
}

bool VexoGLWindowActivate(VexoHmdWindow* record)
{
    // A record already active refuses a second activation.
    if (!record || record->previous)
        return false;
    QWindow* window = record->link->window.load(std::memory_order_acquire);
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!window || !record->link->exposed || context != record->context)
        return false;
    QSurface* previous = context->surface();
    // Pending commands for the current surface are flushed before switching.
    context->functions()->glFlush();
    if (!context->makeCurrent(window)) {
        // A failed switch goes back to the surface that was current.
        context->makeCurrent(previous);
        return false;
    }
    record->previous = previous;
    return true;
}

void VexoGLWindowDeactivate(VexoHmdWindow* record)
{
    if (!record || !record->previous)
        return;
    QSurface* previous = record->previous;
    record->previous = nullptr;
    record->context->functions()->glFlush();
    record->context->makeCurrent(previous);
    // static_cast is valid only for window surfaces; a Qt Quick window then has its OpenGL state
    // reset to what it expects.
    if (previous->surfaceClass() == QSurface::Window) {
        if (auto* quick = qobject_cast<QQuickWindow*>(static_cast<QWindow*>(previous)))
            quick->resetOpenGLState();
    }
}

void VexoGLWindowClose(VexoHmdWindow* record)
{
    if (!record)
        return;
    // Set before the close is queued, so a pending open does nothing.
    record->link->closed = true;
    if (QCoreApplication* app = QCoreApplication::instance())
        handoff::invokeQueued(app, [link = record->link] { closeWindow(link); });
    // The record goes now; the link lives on in the queued call.
    delete record;
}
