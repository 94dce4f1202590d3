#include <player/VideoLayerPaintedItem.h>

#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Whole turns taken off into (-180, 180] (an angle above 180 that is an odd number of half turns
// gives -180). fmod in double: a yaw dragged without bound fits no int.
float wrapDegrees(float v)
{
    if (v > 180.0f)
        return float(std::fmod(double(v) + 180.0, 360.0) - 180.0);
    if (v <= -180.0f)
        return float(180.0 - std::fmod(180.0 - double(v), 360.0));
    return v;
}

// The yaw as the overlay draws it; false when it has no single-precision value.
bool drawableYaw(double yaw)
{
    return std::isfinite(yaw) && std::fabs(yaw) <= double(FLT_MAX);
}

bool differs(double a, double b)
{
    return !(a == b); // NaN differs from everything
}

} // namespace

VideoLayerPaintedItem::VideoLayerPaintedItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::Image);
    setAntialiasing(true);
}

void VideoLayerPaintedItem::setViewYaw(double v)
{
    if (!differs(v, m_viewYaw))
        return;
    m_viewYaw = v;
    emit viewYawChanged();
    update();
}

void VideoLayerPaintedItem::setViewPitch(double v)
{
    if (!differs(v, m_viewPitch))
        return;
    m_viewPitch = v;
    emit viewPitchChanged();
    update();
}

QPen VideoLayerPaintedItem::pen(const char* color) const
{
    return QPen(QBrush(QColor(QLatin1String(color))), m_lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

void VideoLayerPaintedItem::paint(QPainter* painter)
{
    const float w = float(width());
    const float h = float(height());
    m_lineWidth = std::max(w * 0.004f, 1.0f);
    m_fontSize = w * 0.05f;
    m_smallFontSize = m_fontSize * 0.7f;

    painter->setRenderHint(QPainter::Antialiasing, true);

    // The centre mark with a gap around the middle, then its shadow.
    const QLineF lower(w * 0.5f, h * 0.54f, w * 0.5f, h * 0.9f);
    const QLineF upper(w * 0.5f, h * 0.46f, w * 0.5f, h * 0.1f);
    painter->setPen(pen("#80FFFFFF"));
    painter->drawLine(lower);
    painter->drawLine(upper);
    painter->setPen(pen("#80000000"));
    painter->drawLine(lower.translated(m_lineWidth, 0));
    painter->drawLine(upper.translated(m_lineWidth, 0));

    painter->fillRect(QRect(0, int(h * 0.45f), int(w), int(h * 0.2f)), QColor(QStringLiteral("#90000000")));

    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(int(m_fontSize));
    painter->setFont(font);
    painter->setPen(pen("#FFFFFF"));
    // No number and no scale for an angle that is none.
    if (!drawableYaw(m_viewYaw))
        return;
    const QString yaw = QString::number(wrapDegrees(float(m_viewYaw)), 'f', 1) + QChar(0x00B0);
    painter->drawText(QRectF(w * 0.5f - 80.0f, h * 0.5f - 80.0f, 160.0f, 160.0f), Qt::AlignCenter, yaw);

    drawDegreesBar(painter, 0.0f, h * 0.55f, w, h * 0.08f);
}

void VideoLayerPaintedItem::drawDegreesBar(QPainter* painter, float x, float y, float width, float height)
{
    const float c = wrapDegrees(-float(m_viewYaw));
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(int(m_smallFontSize));
    painter->setFont(font);
    painter->setPen(pen("#FFFFFF"));

    for (int i = int(c - 46.0f); float(i) < c + 46.0f; ++i) {
        float px = x + (float(i) - (c - 46.0f)) / 92.0f * width;
        // Ticks spread outward with the square of their distance from the centre.
        const float d = (c - float(i)) / 92.0f * width * 0.026f;
        px += c > float(i) ? -d * d : d * d;
        float tick;
        if (i % 10 == 0) {
            tick = height * 0.5f;
            const QString label = QString::number(wrapDegrees(float(-i)), 'g', 6) + QChar(0x00B0);
            painter->drawText(QRectF(px - 50.0f, y + height * 0.8f - 50.0f, 100.0f, 100.0f), Qt::AlignCenter, label);
        } else {
            tick = i % 5 == 0 ? height * 0.3f : height * 0.2f;
        }
        painter->drawLine(QPointF(px, y), QPointF(px, y + tick));
    }
}
