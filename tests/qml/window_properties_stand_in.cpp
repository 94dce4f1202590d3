/*
 * Answers screen-geometry queries from the window's screen, or with a scripted rectangle after
 * scriptScreen, and counts every query.
 */
#include "window_properties_stand_in.h"

#include <QScreen>
#include <QWindow>

WindowPropertiesStandIn::WindowPropertiesStandIn(QObject* parent)
    : QObject(parent)
{
}

QRect WindowPropertiesStandIn::getScreenGeometry(QWindow* window) const
{
    // Counted before the null check, so null-window queries count too.
    ++m_calls;
    if (!window)
        return QRect(0, 0, 0, 0);
    if (m_hasScript)
        return m_scripted;
    QScreen* screen = window->screen();
    return screen ? screen->geometry() : QRect(0, 0, 0, 0);
}

void WindowPropertiesStandIn::scriptScreen(const QRect& geometry)
{
    m_scripted = geometry;
    m_hasScript = true;
}

void WindowPropertiesStandIn::clearScript()
{
    m_hasScript = false;
}
