// Stand-in for the application frame's "windowProperties" context property: the full
// geometry of the screen a window lies on. A test may script the answer to put the parent
// window on a screen that does not start at (0, 0).
#pragma once

#include <QObject>
#include <QRect>

class QWindow;

class WindowPropertiesStandIn : public QObject {
    Q_OBJECT

public:
    explicit WindowPropertiesStandIn(QObject* parent = nullptr);

    // An empty rectangle at (0, 0) for a null window.
    Q_INVOKABLE QRect getScreenGeometry(QWindow* window) const;

    // Every later answer for a window is this rectangle, until clearScript().
    Q_INVOKABLE void scriptScreen(const QRect& geometry);
    Q_INVOKABLE void clearScript();
    Q_INVOKABLE int callCount() const { return m_calls; }

private:
    QRect m_scripted;
    bool m_hasScript = false;
    mutable int m_calls = 0;
};
