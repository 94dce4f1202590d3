// The frames of the eight cameras that the live-image stand-in draws: by default each camera
// shows its own texture coordinate in red and green and its number in blue; a test can give a
// camera a fixed colour or a picture file instead.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QVector>

class FrameProvider : public QObject {
    Q_OBJECT

public:
    static constexpr int kCameraCount = 8;
    static constexpr int kSide = 1024;

    explicit FrameProvider(QObject* parent = nullptr);

    // The coordinate picture of every camera again.
    Q_INVOKABLE void useCoordinates();
    Q_INVOKABLE void setColor(int sourceId, const QColor& colour);
    // False (and nothing changes) when the file cannot be read.
    Q_INVOKABLE bool setImageFile(int sourceId, const QString& path);

    // Blue of camera sourceId in the coordinate picture.
    static int coordinateBlue(int sourceId) { return 32 * sourceId + 16; }
    static QImage coordinatePicture(int sourceId);

    // The camera's current frame; a null image for a camera number out of range.
    QImage frame(int sourceId) const;

signals:
    void framesChanged();

private:
    QVector<QImage> m_frames;
};
