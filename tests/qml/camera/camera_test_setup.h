// Setup of the camera views' Qt Quick Test runner: the base runner's setup plus the camera-
// control host's stand-in modules (ZUR, TembraView, and CameraHostTest for the seams asset),
// the host's context objects "videoComposer" and "assetProvider", and "cameraTest": pictures
// made by ffmpeg, grabs, image comparisons and the CPU reference of the stitching program.
#pragma once

#include "host_context_stand_ins.h"
#include "qml_test_setup.h"

#include <QImage>
#include <QPointer>

class QQuickWindow;

class CameraTestSetup : public QmlTestSetup {
    Q_OBJECT
    // Folder of the pictures and references made by make_pictures.sh at build time.
    Q_PROPERTY(QString pictures READ pictures CONSTANT)
    Q_PROPERTY(VideoComposer* videoComposer READ videoComposer CONSTANT)

public:
    explicit CameraTestSetup(QObject* parent = nullptr);

    QString pictures() const;
    VideoComposer* videoComposer() const { return m_videoComposer; }

    // The item as the window shows it (a window grab, cut to the item), saved as PNG.
    Q_INVOKABLE bool grab(QQuickItem* item, const QString& path) const;
    // Per-channel comparison of two pictures of one size. Options: "tolerance" (levels, 0),
    // "rect" [x, y, w, h] to look at, "excludeColumns" [[x0, x1], ...] to leave out. Returns
    // { total, over (pixels beyond the tolerance), maxDiff, psnr, worst [x, y] } or {} when a
    // picture is missing or the sizes differ.
    Q_INVOKABLE QVariantMap compareImages(
        const QString& a, const QString& b, const QVariantMap& options = {}) const;
    // As compareImages with tolerance 0, leaving out pixels of `source` whose brightest channel
    // or BT.709 luma lies within one level of any limit given in `limits` (a list of 0..1).
    Q_INVOKABLE QVariantMap compareOffLimits(const QString& grabbed, const QString& expected,
        const QString& source, const QVariantList& limits) const;
    // CPU reference of the stitching program: camera frames given as files or as
    // "coordinates:N" (camera N's coordinate picture); params as the program's inputs
    // (seamMid, seamWidth: 3 numbers; convergence: 4; backseamConvergence).
    Q_INVOKABLE bool stitchReference(const QStringList& cameras, int width, int height,
        const QVariantMap& params, const QString& out) const;
    // { weights: [4], at: [[x, y] x 4] } of the reference at panorama coordinate (s, t).
    Q_INVOKABLE QVariantMap stitchWeights(double s, double t, const QVariantMap& params) const;
    Q_INVOKABLE double lensRadius(double degreesOffAxis, double convergence) const;
    // The four middle-ring fisheye views of an equirectangular picture, saved in `folder`.
    Q_INVOKABLE QStringList fisheyeViews(const QString& equirect, const QString& folder) const;

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    void dropShadersOfDeletedEffects(QQuickWindow* window);

    VideoComposer* m_videoComposer;
    QObject* m_assetProvider;
    // Qt's table of ShaderEffect material types, as the last frame found it.
    QPointer<QObject> m_effectTypes;
    bool m_hadEffectTypes = false;
};
