#include "tembra_view_stand_ins.h"

#include <QPainter>
#include <QQmlEngine>

#include <cmath>

TembraView::TembraView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    for (auto signal : { &TembraView::changed, &TembraView::yawChanged, &TembraView::pitchChanged,
             &TembraView::rollChanged })
        connect(this, signal, this, [this] { update(); });
}

void TembraView::paint(QPainter* painter)
{
    const int hue = (int(std::lround(m_yaw)) % 360 + 360) % 360;
    painter->fillRect(boundingRect(), QColor::fromHsv(hue, 160, 140));
    painter->setPen(Qt::white);
    QFont font = painter->font();
    font.setPixelSize(24);
    painter->setFont(font);
    painter->drawText(boundingRect(), Qt::AlignCenter,
        QStringLiteral("yaw %1 pitch %2 roll %3").arg(m_yaw).arg(m_pitch).arg(m_roll));
    if (m_overlay) {
        const QRectF band(0, height() * 0.75, width(), height() * 0.1);
        painter->fillRect(band, QColor(0, 0, 0, 180));
        painter->drawText(band, Qt::AlignCenter, m_overlay->objectName());
    }
}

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
    setGeometry(40, 40, 480, 270);
    show();
}

OculusHSWItem::OculusHSWItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(640, 580);
    setWidth(640);
    setHeight(580);
}

void OculusHSWItem::paint(QPainter* painter)
{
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
    qmlRegisterType<OVRDeviceWithoutLidOpened>("CameraHostTest", 1, 0, "OVRDeviceWithoutLidOpened");
}
