// Setup of the library's Qt Quick Test runner: chooses the OpenGL surface format of the
// run and publishes, in every test file's engine, the context properties "windowProperties"
// (a stand-in) and "qmlTest" (this object: console lines, X11 tools, the run's format).
#pragma once

#include "console_recorder.h"
#include "guide_helper_spy.h"
#include "window_properties_stand_in.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

class QmlTestSetup : public QObject {
    Q_OBJECT
    // "default" (Qt's default format), "core32" (OpenGL 3.2 core) or "legacy" (a 2.1 context
    // forced through MESA_GL_VERSION_OVERRIDE); from VEXO_GL_FORMAT.
    Q_PROPERTY(QString glFormat READ glFormat CONSTANT)
    Q_PROPERTY(ConsoleRecorder* console READ console CONSTANT)
    Q_PROPERTY(WindowPropertiesStandIn* windowPropertiesStandIn READ windowPropertiesStandIn CONSTANT)
    // Where tests leave their screenshots, inside the build tree (VEXO_QML_SHOTS).
    Q_PROPERTY(QString shotDir READ shotDir CONSTANT)
    Q_PROPERTY(GuideHelperSpy* guideHelperSpy READ guideHelperSpy CONSTANT)
    // How much slower than a plain test build this build runs (VEXO_TEST_TIME_SCALE, at least
    // 1; the ThreadSanitizer build sets it): waits for a condition take it as a factor.
    Q_PROPERTY(double timeScale READ timeScale CONSTANT)

public:
    explicit QmlTestSetup(QObject* parent = nullptr);

    QString glFormat() const { return m_glFormat; }
    ConsoleRecorder* console() const { return m_console; }
    WindowPropertiesStandIn* windowPropertiesStandIn() const { return m_windowProperties; }
    GuideHelperSpy* guideHelperSpy() const { return m_guideHelper; }
    double timeScale() const { return m_timeScale; }
    QString shotDir() const;

    // Publishes the stand-in as "windowProperties", or leaves the name undefined.
    Q_INVOKABLE void publishWindowProperties(bool published);
    // The X11 window id of a shown window, for xwininfo and xdotool.
    Q_INVOKABLE double windowId(QWindow* window) const;
    // One pixel of an item rendered on its own, alpha included (a window grab reads no alpha).
    Q_INVOKABLE QColor grabPixel(QQuickItem* item, int x, int y) const;
    // Runs a program (no shell) and returns { exitCode, output } with its standard output.
    Q_INVOKABLE QVariantMap run(const QString& program, const QStringList& arguments) const;
    // Sends a wheel event at (x, y) of the item, with a pixel distance as a touchpad gives it
    // and an angle in eighths of a degree as a wheel gives it (QtTest sends angles only).
    // Returns whether an item took it.
    Q_INVOKABLE bool sendWheel(QQuickItem* item, qreal x, qreal y, const QPointF& pixelDelta,
        const QPointF& angleDelta, int buttons = 0) const;
    // Saves what the window shows of the item (its bounding rectangle in the scene) as a
    // picture file; false when the item has no window or the file cannot be written.
    Q_INVOKABLE bool saveItemShot(QQuickItem* item, const QString& path) const;
    // ImageMagick's count of pixels differing by more than fuzzPercent between two
    // pictures of one size, or -1 when they cannot be compared.
    Q_INVOKABLE int imageDifference(const QString& first, const QString& second, double fuzzPercent) const;

    // Objects the engine is still making asynchronously (Qt's own documents incubate some, such
    // as the default file dialog's folder model); 0 without an incubation controller.
    Q_INVOKABLE int incubatingObjects() const;

    // Publishes "guideHelper" as the spy ("spy") or as null ("null"); a test file that never
    // calls this leaves the name unresolvable.
    Q_INVOKABLE void publishGuideHelper(const QString& how);
    // The addresses handed to the desktop's URL opener since the last clear, oldest first
    // (a fake xdg-open put first on PATH records them).
    Q_INVOKABLE QStringList openedUrls() const;
    Q_INVOKABLE void clearOpenedUrls();
    // A key event delivered to an item and on to its parents until one accepts it, as the
    // window does for its focus item, without the window having to be active.
    Q_INVOKABLE bool sendKey(QQuickItem* item, int key, bool press, bool autoRepeat = false);
    // Renders a shown window (Qt's own scene-graph grab) over mid grey and saves it as PNG;
    // false on failure. Windows with an alpha channel read black from Xvfb's screen.
    Q_INVOKABLE bool saveWindow(QQuickWindow* window, const QString& path) const;
    // Colours ("#rrggbb") of a rectangle of a picture file, row by row; empty if unreadable.
    Q_INVOKABLE QStringList imagePixels(const QString& path, int x, int y, int width, int height) const;
    // Debian's common licence texts, repeated or cut to about minimumBytes of UTF-8.
    Q_INVOKABLE QString licenceText(int minimumBytes) const;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    QString m_glFormat;
    double m_timeScale = 1;
    ConsoleRecorder* m_console = nullptr;
    WindowPropertiesStandIn* m_windowProperties = nullptr;
    GuideHelperSpy* m_guideHelper = nullptr;
    QPointer<QQmlEngine> m_engine;
};
