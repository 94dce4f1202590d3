/*
 * Gives QML a window's screen geometry, or an empty rectangle.
 */
#include <frame/TembraWindowProperties.h>

#include <QQuickWindow>
#include <QScreen>

QRect TembraWindowProperties::getScreenGeometry(QQuickWindow* window) const
{
    if (!window || !window->screen())
        return QRect();
    return window->screen()->geometry();
}
