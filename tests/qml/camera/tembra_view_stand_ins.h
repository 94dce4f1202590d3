// Stand-ins of the camera-control host's module TembraView 1.0, for tests only: the immersive
// picture item, the headset device, the headset window and the health-and-safety picture.
// Readings a real device would make are writable here, so tests can play the device.
#pragma once

#include "call_recorder.h"

#include <QQuickPaintedItem>
#include <QQuickWindow>

class TembraView : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QObject* tembraProvider MEMBER m_tembraProvider NOTIFY changed)
    Q_PROPERTY(QObject* ovr MEMBER m_ovr NOTIFY changed)
    Q_PROPERTY(bool preview MEMBER m_preview NOTIFY changed)
    Q_PROPERTY(bool headTracking MEMBER m_headTracking NOTIFY changed)
    Q_PROPERTY(bool invertTracker MEMBER m_invertTracker NOTIFY changed)
    Q_PROPERTY(QQuickItem* overlay MEMBER m_overlay NOTIFY changed)
    Q_PROPERTY(qreal overlayDisparity MEMBER m_overlayDisparity NOTIFY changed)
    Q_PROPERTY(qreal yaw MEMBER m_yaw NOTIFY yawChanged)
    Q_PROPERTY(qreal pitch MEMBER m_pitch NOTIFY pitchChanged)
    Q_PROPERTY(qreal roll MEMBER m_roll NOTIFY rollChanged)
    Q_PROPERTY(bool hmdMirroringEnabled MEMBER m_hmdMirroringEnabled NOTIFY hmdMirroringEnabledChanged)

public:
    using QQuickItem::QQuickItem;

signals:
    void changed();
    void yawChanged();
    void pitchChanged();
    void rollChanged();
    void hmdMirroringEnabledChanged();

private:
    QObject* m_tembraProvider = nullptr;
    QObject* m_ovr = nullptr;
    bool m_preview = false;
    bool m_headTracking = false;
    bool m_invertTracker = false;
    QQuickItem* m_overlay = nullptr;
    qreal m_overlayDisparity = 30;
    qreal m_yaw = 0;
    qreal m_pitch = 0;
    qreal m_roll = 0;
    bool m_hmdMirroringEnabled = false;
};

class OVRDevice : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool deviceFound MEMBER m_deviceFound NOTIFY deviceFoundChanged)
    Q_PROPERTY(bool hswShouldBeDisplayed MEMBER m_hswShouldBeDisplayed NOTIFY hswShouldBeDisplayedChanged)
    Q_PROPERTY(qreal yaw MEMBER m_yaw NOTIFY poseChanged)
    Q_PROPERTY(qreal pitch MEMBER m_pitch NOTIFY poseChanged)
    Q_PROPERTY(qreal roll MEMBER m_roll NOTIFY poseChanged)
    Q_PROPERTY(bool mirroredMode MEMBER m_mirroredMode NOTIFY poseChanged)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    QVariantList calls() const { return m_calls.calls(); }

    Q_INVOKABLE void recenterPose();
    Q_INVOKABLE void dismissHSWDisplay();
    Q_INVOKABLE bool isInMirroredMode() const { return m_mirroredMode; }

signals:
    void deviceFoundChanged();
    void hswShouldBeDisplayedChanged();
    void poseChanged();
    void callsChanged();
    void hmdDisconnected();
    void lidClosed();
    void lidOpened();

private:
    bool m_deviceFound = false;
    bool m_hswShouldBeDisplayed = false;
    qreal m_yaw = 0;
    qreal m_pitch = 0;
    qreal m_roll = 0;
    bool m_mirroredMode = false;
    CallRecorder m_calls;
};

// The headset's window: "moving to the headset" just shows it where it is.
class HMDWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(int moveCount READ moveCount NOTIFY moveCountChanged)

public:
    explicit HMDWindow(QWindow* parent = nullptr);

    int moveCount() const { return m_moveCount; }
    Q_INVOKABLE void moveToHmd();

signals:
    void moveCountChanged();

private:
    int m_moveCount = 0;
};

// A plain framed card with a caption, 640 by 580 units, in place of the device's warning.
class OculusHSWItem : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit OculusHSWItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// Registers the types above under TembraView 1.0.
void registerTembraViewStandIns();
