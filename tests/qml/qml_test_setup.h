// Setup of the library's Qt Quick Test runner: chooses the OpenGL surface format of the
// run and publishes, in every test file's engine, the context properties "windowProperties"
// (a stand-in) and "qmlTest" (this object: console lines, X11 tools, the run's format).
#pragma once

#include "console_recorder.h"
#include "window_properties_stand_in.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class QQmlEngine;
class QQuickItem;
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

public:
    explicit QmlTestSetup(QObject* parent = nullptr);

    QString glFormat() const { return m_glFormat; }
    ConsoleRecorder* console() const { return m_console; }
    WindowPropertiesStandIn* windowPropertiesStandIn() const { return m_windowProperties; }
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

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    QString m_glFormat;
    ConsoleRecorder* m_console = nullptr;
    WindowPropertiesStandIn* m_windowProperties = nullptr;
    QPointer<QQmlEngine> m_engine;
};
