// The viewer's information overlay over the movie: a vertical centre mark, a dark band, the view
// yaw in degrees in the middle and a degree scale of +-46 degrees around the view direction.
#pragma once

#include <QQuickPaintedItem>

#include <atomic>

class VideoLayerPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(double viewYaw READ viewYaw WRITE setViewYaw NOTIFY viewYawChanged)
    Q_PROPERTY(double viewPitch READ viewPitch WRITE setViewPitch NOTIFY viewPitchChanged)
public:
    explicit VideoLayerPaintedItem(QQuickItem* parent = nullptr);

    double viewYaw() const { return m_viewYaw; }
    double viewPitch() const { return m_viewPitch; }

    // Sizes follow the item's width; nothing drawn depends on the pitch.
    void paint(QPainter* painter) override;
    // The degree scale in the given rectangle (item coordinates).
    void drawDegreesBar(QPainter* painter, float x, float y, float width, float height);

signals:
    void viewYawChanged();
    void viewPitchChanged();

public slots:
    // GUI thread. A changed value (NaN always differs) repaints the whole item.
    void setViewYaw(double v);
    void setViewPitch(double v);

private:
    QPen pen(const char* color) const;

    // Set on the GUI thread, painted on the render thread.
    std::atomic<double> m_viewYaw { 0.0 };
    std::atomic<double> m_viewPitch { 0.0 };
    float m_lineWidth = 1.0f;
    float m_fontSize = 0.0f;
    float m_smallFontSize = 0.0f;
};
