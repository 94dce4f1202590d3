/*
 * Paints the overlay plain white over its full size, and repaints whenever a view angle setter
 * stores a value.
 */
#include "video_layer_stand_in.h"

#include <QPainter>

#include <cmath>

VideoLayerStandIn::VideoLayerStandIn(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void VideoLayerStandIn::paint(QPainter* painter)
{
    painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
}

void VideoLayerStandIn::setViewYaw(double v)
{
    // Equal non-NaN values return early; a NaN always signals and repaints.
    if (v == m_viewYaw && !std::isnan(v))
        return;
    m_viewYaw = v;
    emit viewYawChanged();
    update();
}

void VideoLayerStandIn::setViewPitch(double v)
{
    if (v == m_viewPitch && !std::isnan(v))
        return;
    m_viewPitch = v;
    emit viewPitchChanged();
    update();
}
