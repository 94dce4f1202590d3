#include "qml_test_setup.h"

#include "capture_device_stand_in.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {
// Takes one more reference on Mesa's driver and its LLVM, so they stay mapped until the
// leak check at exit: the allocations that LLVM keeps to the end are then reported under
// its name, which the sanitizer suppressions know, instead of an unknown module.
int pinGraphicsModule(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "libLLVM") || std::strstr(name, "_dri.so")))
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
} // namespace

QmlTestSetup::QmlTestSetup(QObject* parent)
    : QObject(parent)
    , m_glFormat(qEnvironmentVariable("VEXO_GL_FORMAT", QStringLiteral("default")))
    , m_windowProperties(new WindowPropertiesStandIn(this))
{
}

QString QmlTestSetup::shotDir() const
{
    const QString dir = qEnvironmentVariable("VEXO_QML_SHOTS", QDir::tempPath());
    QDir().mkpath(dir);
    return dir;
}

void QmlTestSetup::applicationAvailable()
{
    // Settings of Qt's own dialogs need a home; XDG_CONFIG_HOME is the run's own folder.
    QCoreApplication::setOrganizationName(QStringLiteral("VEXO"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("vexo.invalid"));
    // Windows take the default format when they are created, after this.
    if (m_glFormat == QLatin1String("core32")) {
        QSurfaceFormat format = QSurfaceFormat::defaultFormat();
        format.setVersion(3, 2);
        format.setProfile(QSurfaceFormat::CoreProfile);
        QSurfaceFormat::setDefaultFormat(format);
    }
    CaptureDeviceStandIn::registerModule();
}

void QmlTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    m_console = ConsoleRecorder::instance();
    m_console->clear();
    m_engine = engine;
    engine->rootContext()->setContextProperty(QStringLiteral("qmlTest"), this);
    publishWindowProperties(true);
}

void QmlTestSetup::publishWindowProperties(bool published)
{
    if (!m_engine)
        return;
    // An invalid variant reads as undefined in QML, as when the host publishes nothing.
    m_engine->rootContext()->setContextProperty(QStringLiteral("windowProperties"),
        published ? QVariant::fromValue<QObject*>(m_windowProperties) : QVariant());
}

double QmlTestSetup::windowId(QWindow* window) const
{
    return window ? double(window->winId()) : 0;
}

QColor QmlTestSetup::grabPixel(QQuickItem* item, int x, int y) const
{
    if (!item)
        return QColor();
    const QSharedPointer<QQuickItemGrabResult> result = item->grabToImage();
    if (!result)
        return QColor();
    QEventLoop loop;
    connect(result.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    const QImage image = result->image().convertToFormat(QImage::Format_ARGB32);
    return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
}

QVariantMap QmlTestSetup::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    QVariantMap result;
    result.insert(QStringLiteral("exitCode"), finished ? process.exitCode() : -1);
    result.insert(QStringLiteral("output"), QString::fromLocal8Bit(process.readAllStandardOutput()));
    return result;
}

bool QmlTestSetup::sendWheel(QQuickItem* item, qreal x, qreal y, const QPointF& pixelDelta,
    const QPointF& angleDelta, int buttons) const
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    const QPointF scene = item->mapToScene(QPointF(x, y));
    QWheelEvent event(scene, window->mapToGlobal(scene.toPoint()), pixelDelta.toPoint(), angleDelta.toPoint(),
        Qt::MouseButtons(buttons), Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    return event.isAccepted();
}

bool QmlTestSetup::saveItemShot(QQuickItem* item, const QString& path) const
{
    QQuickWindow* window = item ? item->window() : nullptr;
    if (!window)
        return false;
    const QImage shot = window->grabWindow();
    const QRect rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return shot.copy(rect.intersected(shot.rect())).save(path);
}

int QmlTestSetup::imageDifference(const QString& first, const QString& second, double fuzzPercent) const
{
    QProcess process;
    // compare writes its figure to the error channel and exits 1 when the pictures differ.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("compare"),
        { QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
            QString::number(fuzzPercent) + QLatin1Char('%'), first, second, QStringLiteral("null:") });
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() > 1)
        return -1;
    bool ok = false;
    const double pixels = QString::fromLocal8Bit(process.readAll()).trimmed().toDouble(&ok);
    return ok ? int(pixels) : -1;
}

void QmlTestSetup::cleanupTestCase()
{
    dl_iterate_phdr(&pinGraphicsModule, nullptr);
}
