#include "frame_provider.h"

#include <cmath>

FrameProvider::FrameProvider(QObject* parent)
    : QObject(parent)
{
    useCoordinates();
}

QImage FrameProvider::coordinatePicture(int sourceId)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    const int blue = coordinateBlue(sourceId);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int green = int(std::lround(255.0 * (y + 0.5) / kSide));
        for (int x = 0; x < kSide; ++x)
            line[x] = qRgb(int(std::lround(255.0 * (x + 0.5) / kSide)), green, blue);
    }
    return image;
}

void FrameProvider::useCoordinates()
{
    m_frames.clear();
    for (int i = 0; i < kCameraCount; ++i)
        m_frames.append(coordinatePicture(i));
    emit framesChanged();
}

void FrameProvider::setColor(int sourceId, const QColor& colour)
{
    if (sourceId < 0 || sourceId >= kCameraCount)
        return;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    m_frames[sourceId] = image;
    emit framesChanged();
}

bool FrameProvider::setImageFile(int sourceId, const QString& path)
{
    if (sourceId < 0 || sourceId >= kCameraCount)
        return false;
    const QImage image(path);
    if (image.isNull())
        return false;
    m_frames[sourceId] = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    emit framesChanged();
    return true;
}

QImage FrameProvider::frame(int sourceId) const
{
    return sourceId >= 0 && sourceId < kCameraCount ? m_frames[sourceId] : QImage();
}
