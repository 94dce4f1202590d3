#include "tembra_view_stand_ins.h"

#include <QPainter>
#include <QQmlEngine>

void OVRDevice::recenterPose()
{
    m_calls.record(QStringLiteral("recenterPose"));
    emit callsChanged();
}

void OVRDevice::dismissHSWDisplay()
{
    m_calls.record(QStringLiteral("dismissHSWDisplay"));
    emit callsChanged();
}

HMDWindow::HMDWindow(QWindow* parent)
    : QQuickWindow(parent)
{
}

void HMDWindow::moveToHmd()
{
    ++m_moveCount;
    emit moveCountChanged();
    show();
}

OculusHSWItem::OculusHSWItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    // Implicit and actual size both start at 640 by 580, so the card has a size even when nothing
    // in QML sizes it.
    setImplicitSize(640, 580);
    setWidth(640);
    setHeight(580);
}

void OculusHSWItem::paint(QPainter* painter)
{
    // The frame is inset by 4 on each side, so 640 by 580 gives a 632 by 572 frame, keeping the
    // 4-wide pen inside the item.
    const QRectF frame = boundingRect().adjusted(4, 4, -4, -4);
    painter->fillRect(boundingRect(), QColor(40, 40, 40));
    painter->setPen(QPen(Qt::white, 4));
    painter->drawRect(frame);
    painter->drawText(frame, Qt::AlignCenter, QStringLiteral("HEALTH & SAFETY WARNING"));
}

void registerTembraViewStandIns()
{
    qmlRegisterType<TembraView>("TembraView", 1, 0, "TembraView");
    qmlRegisterType<OVRDevice>("TembraView", 1, 0, "OVRDevice");
    qmlRegisterType<HMDWindow>("TembraView", 1, 0, "HMDWindow");
    qmlRegisterType<OculusHSWItem>("TembraView", 1, 0, "OculusHSWItem");
}
