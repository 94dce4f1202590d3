#include "camera_test_setup.h"

#include "frame_provider.h"
#include "stitch_reference.h"
#include "tembra_view_stand_ins.h"
#include "zur_stand_ins.h"

#include <QDir>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// A key that is missing keeps the Params default. A list copies at most `count` numbers, so
// seamMid [-90, -50] sets the first two and leaves the third at 55. backseamWidth, fov and
// direction are never read from the map.
stitchref::Params paramsFrom(const QVariantMap& map)
{
    stitchref::Params p;
    auto fill = [&map](const char* key, double* target, int count) {
        const QVariantList list = map.value(QLatin1String(key)).toList();
        for (int i = 0; i < count && i < list.size(); ++i)
            target[i] = list[i].toDouble();
    };
    fill("seamMid", p.seamMid, 3);
    fill("seamWidth", p.seamWidth, 3);
    fill("convergence", p.convergence, 4);
    // Overwritten only when the key is present, so leaving it out keeps the default of 1.
    if (map.contains(QStringLiteral("backseamConvergence")))
        p.backseamConvergence = map.value(QStringLiteral("backseamConvergence")).toDouble();
    return p;
}

// BT.709 weights applied to 0..255 channels, so pure white gives 255 and pure green gives about
// 182.4.
double luma(QRgb p)
{
    return 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
}
} // namespace

CameraTestSetup::CameraTestSetup(QObject* parent)
    : QmlTestSetup(parent)
    , m_videoComposer(new VideoComposer(this))
    , m_assetProvider(new QObject(this))
{
    m_assetProvider->setObjectName(QStringLiteral("assetProvider"));
    registerZurStandIns();
    registerTembraViewStandIns();
    registerHostContextStandIns();
}

QString CameraTestSetup::pictures() const
{
    // The folder is a string literal that the build defines as a macro.
    return QStringLiteral(VEXO_CAMERA_PICTURES);
}

void CameraTestSetup::applicationAvailable()
{
    QmlTestSetup::applicationAvailable();
    // Installed on the application, so the events of every window, including ones created later,
    // pass through eventFilter.
    qApp->installEventFilter(this);
}

// Qt's basic render loop, which the tests use, shares one OpenGL context among the windows, and
// destroying any window (here the headset window of every camera view a test closes) deletes
// that context's ShaderEffect material types, while the shaders the renderers compiled stay
// keyed by the types' addresses. An effect whose new type lands on a freed address then draws
// with another effect's program: the stitched image showed camera 1's picture stretched, from
// then on to the end of the run. So every window, before each frame, drops the compiled shaders
// once the types it knew were deleted, and they are made again for the types now in use.
bool CameraTestSetup::eventFilter(QObject* watched, QEvent* event)
{
    // These events come before a window renders, so each window is hooked before its first frame
    // is synchronized.
    if (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        // Marks the windows already connected, so each window gets exactly one connection.
        static const char watching[] = "_vexo_effect_types_watched";
        if (window && !window->property(watching).toBool()) {
            window->setProperty(watching, true);
            // A direct connection runs the check on the render thread during beforeSynchronizing,
            // where the window's OpenGL context is current.
            connect(window, &QQuickWindow::beforeSynchronizing, this,
                [this, window] { dropShadersOfDeletedEffects(window); }, Qt::DirectConnection);
        }
    }
    return QmlTestSetup::eventFilter(watched, event);
}

void CameraTestSetup::dropShadersOfDeletedEffects(QQuickWindow* window)
{
    // With no current context there is no table to look up, and the recorded state stays as it
    // was.
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return;
    // The table existed last frame and the QPointer is now null, so the table was deleted since
    // then; releaseResources makes the renderers compile their shaders again. The state is kept
    // once per setup rather than per window, matching the single shared context.
    if (m_hadEffectTypes && !m_effectTypes)
        window->releaseResources();
    // Looked up again on every frame, so a table made after a deletion is tracked from its first
    // appearance.
    m_effectTypes = context->findChild<QObject*>(
        QStringLiteral("__qt_ShaderEffectCache"), Qt::FindDirectChildrenOnly);
    m_hadEffectTypes = !m_effectTypes.isNull();
}

void CameraTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    QmlTestSetup::qmlEngineAvailable(engine);
    // Context properties are visible to every document loaded by this engine.
    engine->rootContext()->setContextProperty(QStringLiteral("cameraTest"), this);
    engine->rootContext()->setContextProperty(QStringLiteral("videoComposer"), m_videoComposer);
    engine->rootContext()->setContextProperty(QStringLiteral("assetProvider"), m_assetProvider);
}

void CameraTestSetup::cleanupTestCase()
{
    QmlTestSetup::cleanupTestCase();
}

bool CameraTestSetup::grab(QQuickItem* item, const QString& path) const
{
    // grabWindow needs a shown window, so a missing item, a missing window or a hidden window
    // gives false.
    if (!item || !item->window() || !item->window()->isVisible())
        return false;
    const QImage window = item->window()->grabWindow();
    // The item's top-left corner in window coordinates; the cut is the item's size from there.
    const QPointF origin = item->mapToScene(QPointF(0, 0));
    const QImage cut
        = window.copy(QRectF(origin, item->size()).toRect()).convertToFormat(QImage::Format_RGB32);
    // Creates the target folder first, so a path into a new folder can still be saved.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return cut.save(path, "PNG");
}

QVariantMap CameraTestSetup::compareImages(
    const QString& a, const QString& b, const QVariantMap& options) const
{
    // RGB32 makes every scanline readable as QRgb, with alpha ignored.
    const QImage first = QImage(a).convertToFormat(QImage::Format_RGB32);
    const QImage second = QImage(b).convertToFormat(QImage::Format_RGB32);
    // An empty map tells QML that the two pictures could not be compared.
    if (first.isNull() || second.isNull() || first.size() != second.size())
        return {};
    const int tolerance = options.value(QStringLiteral("tolerance"), 0).toInt();
    QRect rect = first.rect();
    const QVariantList r = options.value(QStringLiteral("rect")).toList();
    // The rect is intersected with the picture, so an out-of-range rect cannot read outside it. An
    // empty intersection gives total 0.
    if (r.size() == 4)
        rect = QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()) & first.rect();
    // Each pair is inclusive at both ends. Entries that are not two numbers are ignored.
    QVector<QPair<int, int>> excluded;
    for (const QVariant& range : options.value(QStringLiteral("excludeColumns")).toList()) {
        const QVariantList pair = range.toList();
        if (pair.size() == 2)
            excluded.append({ pair[0].toInt(), pair[1].toInt() });
    }

    qint64 total = 0;
    qint64 over = 0;
    int maxDiff = 0;
    double squared = 0;
    QPoint worst(-1, -1);
    // Both ends are inclusive because QRect's bottom() and right() are the last row and column.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (std::any_of(excluded.begin(), excluded.end(),
                    [x](const QPair<int, int>& e) { return x >= e.first && x <= e.second; }))
                continue;
            const int d[3] = { std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                std::abs(qBlue(p[x]) - qBlue(q[x])) };
            // The largest channel difference decides both `over` and maxDiff.
            const int m = std::max({ d[0], d[1], d[2] });
            squared += double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
            ++total;
            if (m > tolerance)
                ++over;
            // The strict comparison keeps the first position of the maximum in row order. `worst`
            // stays (-1, -1) when no pixel differs.
            if (m > maxDiff) {
                maxDiff = m;
                worst = QPoint(x, y);
            }
        }
    }
    // The mean is taken over channels. An MSE of 1 gives a PSNR of 10·log10(65025) ≈ 48.13.
    // Identical pixels, or no pixels at all, report 99.
    const double mse = total ? squared / (3.0 * total) : 0;
    return { { QStringLiteral("total"), total }, { QStringLiteral("over"), over },
        { QStringLiteral("maxDiff"), maxDiff },
        { QStringLiteral("psnr"), mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0 },
        { QStringLiteral("worst"), QVariantList { worst.x(), worst.y() } } };
}

QVariantMap CameraTestSetup::compareOffLimits(
    const QString& grabbed, const QString& expected, const QString& source, const QVariantList& limits) const
{
    const QImage a = QImage(grabbed).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(expected).convertToFormat(QImage::Format_RGB32);
    const QImage s = QImage(source).convertToFormat(QImage::Format_RGB32);
    // A null expected or source picture fails the size checks, because `a` is not null.
    if (a.isNull() || a.size() != b.size() || a.size() != s.size())
        return {};
    qint64 total = 0;
    qint64 over = 0;
    qint64 skipped = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb src = s.pixel(x, y);
            // The brightest channel and the luma are both tested, so a pixel is skipped if either
            // one sits near a limit.
            const double brightest = std::max({ qRed(src), qGreen(src), qBlue(src) });
            const bool nearLimit = std::any_of(limits.begin(), limits.end(), [&](const QVariant& limit) {
                // A limit of 0.5 gives level 127.5, so a source pixel whose brightest channel is
                // 127 or 128 is skipped.
                const double level = limit.toDouble() * 255;
                return std::abs(brightest - level) <= 1 || std::abs(luma(src) - level) <= 1;
            });
            if (nearLimit) {
                ++skipped;
                continue;
            }
            ++total;
            // Exact equality, meaning tolerance 0. `first` keeps the first differing pixel in row
            // order.
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (!over)
                    first = QPoint(x, y);
                ++over;
            }
        }
    }
    return { { QStringLiteral("total"), total }, { QStringLiteral("over"), over },
        { QStringLiteral("skipped"), skipped },
        { QStringLiteral("first"), QVariantList { first.x(), first.y() } } };
}

bool CameraTestSetup::stitchReference(
    const QStringList& cameras, int width, int height, const QVariantMap& params, const QString& out) const
{
    // The reference stitches exactly four frames.
    if (cameras.size() != 4)
        return false;
    QImage frames[4];
    for (int n = 0; n < 4; ++n) {
        const QString& name = cameras[n];
        // The prefix "coordinates:" has twelve characters, so mid(12) is the camera number. Text
        // that is not a number gives camera 0.
        if (name.startsWith(QLatin1String("coordinates:")))
            frames[n] = FrameProvider::coordinatePicture(name.mid(12).toInt());
        else
            frames[n] = QImage(name).convertToFormat(QImage::Format_ARGB32);
        if (frames[n].isNull())
            return false;
    }
    // The result is whether the PNG could be saved.
    return stitchref::stitch(frames, width, height, paramsFrom(params)).save(out, "PNG");
}

QVariantMap CameraTestSetup::stitchWeights(double s, double t, const QVariantMap& params) const
{
    const stitchref::Weights w = stitchref::stitchWeights(s, t, paramsFrom(params));
    QVariantList weights;
    QVariantList at;
    for (int n = 0; n < 4; ++n) {
        weights.append(w.w[n]);
        // Each `at` is an [x, y] texture coordinate; (-1, -1) means the point is outside that
        // camera's field.
        at.append(QVariant(QVariantList { w.at[n].x(), w.at[n].y() }));
    }
    return { { QStringLiteral("weights"), weights }, { QStringLiteral("at"), at } };
}

double CameraTestSetup::lensRadius(double degreesOffAxis, double convergence) const
{
    // QML passes degrees; the reference works in radians.
    return stitchref::lensRadius(degreesOffAxis * M_PI / 180, convergence);
}

QStringList CameraTestSetup::fisheyeViews(const QString& equirect, const QString& folder) const
{
    const QImage picture(equirect);
    if (picture.isNull())
        return {};
    QDir().mkpath(folder);
    // The same directions as the Params defaults, so the views match cameras 0 to 3 of the
    // reference.
    static const double directions[4] = { -90, -30, 30, 90 };
    QStringList paths;
    for (int n = 0; n < 4; ++n) {
        const QString path = folder + QStringLiteral("/fisheye%1.png").arg(n);
        // Any failed save returns an empty list, even though earlier views may already have been
        // written.
        if (!stitchref::fisheyeFromEquirect(picture, directions[n]).save(path, "PNG"))
            return {};
        paths.append(path);
    }
    return paths;
}
