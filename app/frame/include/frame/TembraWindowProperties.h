// Published to QML as "windowProperties" by the application object: lets the library's dialog
// windows stay on the screen of their parent window.
#pragma once

#include <QObject>
#include <QRect>

class QQuickWindow;

class TembraWindowProperties : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // GUI thread. Geometry of the screen the window is on; an empty rectangle for no window.
    Q_INVOKABLE QRect getScreenGeometry(QQuickWindow* window) const;
};
