// Shared pieces of the player item tests: the application, QML test windows, waiting with the event
// loop running, and a scripted movie whose frame (an ffmpeg-made NV12 picture) is uploaded on the
// render thread the first time the engine prepares its textures.
#pragma once

#include "scripted_provider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>
#include <string>

class QGuiApplication;

namespace playertest {

// The process's application, made by the test's main with OpenGL 3.2 core as the default and the
// player's QML types registered.
std::unique_ptr<QGuiApplication> makeApp(int& argc, char** argv);
QGuiApplication& app();

// Runs the event loop until condition holds or timeoutMs pass; the condition's last answer.
// The default is long: a load under the whole suite's load and the sanitizers can take seconds,
// and a condition that holds ends the wait at once.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

// Path of a file made by tools/make_test_media.sh.
std::string media(const std::string& name);

// Every movie the engine loads from now on plays script with an NV12 frame as its image source 0,
// an equirectangular picture: the 2048 x 1024 test media file named, or the bytes given. Uninstalled
// by the destructor.
class ScriptedMovie {
public:
    explicit ScriptedMovie(const mediatest::Script& script = {}, const std::string& nv12 = "testsrc2_2048x1024.nv12");
    ScriptedMovie(const mediatest::Script& script, std::vector<uint8_t> nv12, int width, int height);
    ~ScriptedMovie();
    // Providers made since construction, and frames prepared by all of them.
    static int made();
    static int framesPrepared();
    // Called with each source a provider is given, on the thread that gives it (null: none).
    static void setSourceRecorder(void (*recorder)(const char* source));
};

// A window of the size given filled by a PlayItem named "player" playing source (empty: none) once
// loaded, with further QML lines for it.
QByteArray playerWindow(const QString& source, int width = 640, int height = 320, const char* more = "");
// The same with a Loader named "loader" in place of the item, its item made when it is made active.
QByteArray loaderWindow(const QString& source);
// The "file://" source of a movie of the test media (the scripted movies need only its name).
QString movie(const char* name = "plain.mp4");

// A window made from a QML document (the root must be a Window), shown at the screen's corner.
class TestWindow {
public:
    explicit TestWindow(const QByteArray& qml);
    ~TestWindow();
    QQuickWindow* window() const { return m_window.get(); }
    QString errors() const { return m_component.errorString(); }
    // The item of that objectName, or null.
    template <typename T = QQuickItem> T* find(const char* name) const
    {
        return m_window ? m_window->findChild<T*>(QLatin1String(name)) : nullptr;
    }
    // Destroys the window (its scene graph goes with it).
    void close();

private:
    QQmlEngine m_engine;
    QQmlComponent m_component;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace playertest
