#include "qml_test_setup.h"

#include "capture_device_stand_in.h"
#include "common_licences.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QScreen>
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
    , m_guideHelper(new GuideHelperSpy(this))
{
    bool ok = false;
    const double scale = qEnvironmentVariable("VEXO_TEST_TIME_SCALE").toDouble(&ok);
    if (ok && scale > 1 && scale <= 100)
        m_timeScale = scale;
}

namespace {
QString openedUrlLog()
{
    return qEnvironmentVariable("VEXO_QML_SHOTS", QDir::tempPath()) + QStringLiteral("/xdg-open.log");
}
} // namespace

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
    // The real pointer waits in the screen's far corner: windows of tests that run at the same
    // time on one display would otherwise pass under it, and its crossing events change hover.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    // Qt hands web addresses to the first xdg-open on PATH: ours records them.
    QDir().mkpath(shotDir());
    qputenv("VEXO_XDG_OPEN_LOG", QFile::encodeName(openedUrlLog()));
    qputenv("PATH", QByteArray(VEXO_QML_FAKE_BIN) + ':' + qgetenv("PATH"));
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

int QmlTestSetup::incubatingObjects() const
{
    QQmlIncubationController* controller = m_engine ? m_engine->incubationController() : nullptr;
    return controller ? controller->incubatingObjectCount() : 0;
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
    // The bound only stops a hung grab: a loaded machine may take seconds to draw the frame.
    QTimer::singleShot(int(30000 * m_timeScale), &loop, &QEventLoop::quit);
    loop.exec();
    const QImage image = result->image().convertToFormat(QImage::Format_ARGB32);
    return image.valid(x, y) ? image.pixelColor(x, y) : QColor();
}

QVariantMap QmlTestSetup::run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // As above: a bound for a hung tool, not a time the tool must keep.
    const bool finished = process.waitForFinished(int(60000 * m_timeScale));
    QVariantMap result;
    result.insert(QStringLiteral("exitCode"), finished ? process.exitCode() : -1);
    result.insert(QStringLiteral("output"), QString::fromLocal8Bit(process.readAllStandardOutput()));
    return result;
}

void QmlTestSetup::publishGuideHelper(const QString& how)
{
    if (!m_engine)
        return;
    m_engine->rootContext()->setContextProperty(QStringLiteral("guideHelper"),
        QVariant::fromValue<QObject*>(how == QLatin1String("spy") ? m_guideHelper : nullptr));
}

QStringList QmlTestSetup::openedUrls() const
{
    QFile log(openedUrlLog());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void QmlTestSetup::clearOpenedUrls()
{
    QFile::remove(openedUrlLog());
}

bool QmlTestSetup::sendKey(QQuickItem* item, int key, bool press, bool autoRepeat)
{
    for (QQuickItem* target = item; target; target = target->parentItem()) {
        QKeyEvent event(
            press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        event.setAccepted(false);
        QCoreApplication::sendEvent(target, &event);
        if (event.isAccepted())
            return true;
    }
    return false;
}

bool QmlTestSetup::saveWindow(QQuickWindow* window, const QString& path) const
{
    if (!window || !window->isVisible())
        return false;
    const QImage grabbed = window->grabWindow();
    if (grabbed.isNull())
        return false;
    QImage flat(grabbed.size(), QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    QPainter painter(&flat);
    painter.drawImage(0, 0, grabbed);
    painter.end();
    return flat.save(path, "PNG");
}

QStringList QmlTestSetup::imagePixels(const QString& path, int x, int y, int width, int height) const
{
    const QImage image(path);
    QStringList colours;
    if (image.isNull())
        return colours;
    for (int row = y; row < y + height; ++row) {
        for (int column = x; column < x + width; ++column)
            colours.append(image.valid(column, row) ? image.pixelColor(column, row).name() : QString());
    }
    return colours;
}

QString QmlTestSetup::licenceText(int minimumBytes) const
{
    return vexotest::commonLicences(minimumBytes);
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
    const bool finished = process.waitForFinished(int(60000 * m_timeScale));
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    bool ok = false;
    const double pixels = output.toDouble(&ok);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1 || !ok) {
        qWarning("compare %s %s: %s, exit %d: %s", qPrintable(first), qPrintable(second),
            finished ? "ended" : "did not end", process.exitCode(), qPrintable(output));
        return -1;
    }
    return int(pixels);
}

void QmlTestSetup::cleanupTestCase()
{
    dl_iterate_phdr(&pinGraphicsModule, nullptr);
}
