/*
 * Keeps one QImage per camera in m_frames. The constructor and useCoordinates fill it with
 * coordinate pictures, and setColor or setImageFile replace single cameras. Every change emits
 * framesChanged so that consumers read frame() again. Coordinate pictures for cameras 0 to 7 are
 * drawn only once.
 */
#include "frame_provider.h"

#include <cmath>

FrameProvider::FrameProvider(QObject* parent)
    : QObject(parent)
{
    useCoordinates();
}

namespace {
// Red and green are sampled at pixel centres: column 0 gives lround(0.12) = 0 and column 1023
// gives lround(254.88) = 255. Blue is constant: 16 for camera 0 and 240 for camera 7.
QImage drawCoordinates(int sourceId)
{
    QImage image(FrameProvider::kSide, FrameProvider::kSide, QImage::Format_ARGB32);
    const int side = FrameProvider::kSide;
    const int blue = FrameProvider::coordinateBlue(sourceId);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int green = int(std::lround(255.0 * (y + 0.5) / side));
        for (int x = 0; x < side; ++x)
            line[x] = qRgb(int(std::lround(255.0 * (x + 0.5) / side)), green, blue);
    }
    return image;
}
} // namespace

QImage FrameProvider::coordinatePicture(int sourceId)
{
    // Drawn once per process and shared (a QImage copies its pixels only when written): eight
    // megapixels for every view made were most of a test's time under ThreadSanitizer.
    static const QVector<QImage> pictures = [] {
        QVector<QImage> drawn;
        for (int i = 0; i < kCameraCount; ++i)
            drawn.append(drawCoordinates(i));
        return drawn;
    }();
    // A number outside 0..7 gets a fresh picture drawn on every call.
    return sourceId >= 0 && sourceId < kCameraCount ? pictures[sourceId] : drawCoordinates(sourceId);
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
    // Out-of-range numbers are ignored and emit nothing.
    if (sourceId < 0 || sourceId >= kCameraCount)
        return;
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    // The index is valid because the constructor filled all kCameraCount entries.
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
