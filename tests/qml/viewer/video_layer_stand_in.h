// Stand-in for the viewer's overlay graphics in the viewer's Qt Quick Tests: the real item's
// QML interface, painting plain white over its whole area, so what the overlay makes of it
// shows in grabbed pixels.
#pragma once

#include <QQuickPaintedItem>

class VideoLayerStandIn : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double viewYaw READ viewYaw WRITE setViewYaw NOTIFY viewYawChanged)
    Q_PROPERTY(double viewPitch READ viewPitch WRITE setViewPitch NOTIFY viewPitchChanged)

public:
    explicit VideoLayerStandIn(QQuickItem* parent = nullptr);

    double viewYaw() const { return m_viewYaw; }
    double viewPitch() const { return m_viewPitch; }
    void paint(QPainter* painter) override;

signals:
    void viewYawChanged();
    void viewPitchChanged();

public slots:
    void setViewYaw(double v);
    void setViewPitch(double v);

private:
    double m_viewYaw = 0;
    double m_viewPitch = 0;
};
