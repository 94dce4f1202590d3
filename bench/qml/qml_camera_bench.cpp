// The camera views against plain Qt Quick showing the same 1024 x 1024 pictures, in the test
// stand-in of the camera view with stand-ins of the camera-control host (never a program's):
//  - frame time (mean, p95) of the grid of eight viewfinders with every exposure aid and the
//    grid overlay on, beside a grid of eight Image items; both windows drawn every frame and
//    the live pictures drawn again each frame, as a running rig would;
//  - the stitched preview (aids, grid, seams) beside four Image items over the same area;
//  - the cost of each layer pass, from variants that leave one pass out;
//  - the worst frame of a 400 ms cross-fade from the grid to the stitched preview;
//  - resident memory over 50 create/destroy cycles, each kind in a process of its own.
// The two kinds take turns in blocks of 100 frames. Run on a display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic qml_camera_bench
#include "resident_memory.h"
#include "tembra_view_stand_ins.h"
#include "zur_stand_ins.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kCells = 8;
constexpr int kBlock = 100;
constexpr int kBlocks = 3;

// A fisheye-like picture per camera: a disc of colour waves on black.
QString makePictures(const QString& folder)
{
    for (int n = 0; n < kCells; ++n) {
        QImage image(1024, 1024, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QRadialGradient gradient(QPointF(512, 512), 495);
        for (int stop = 0; stop <= 10; ++stop)
            gradient.setColorAt(
                stop / 10.0, QColor::fromHsv((n * 45 + stop * 31) % 360, 200, 255 - stop * 20));
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(512, 512), 495, 495);
        painter.end();
        image.save(QStringLiteral("%1/camera%2.png").arg(folder).arg(n));
    }
    return folder;
}

struct Variant {
    const char* name;
    const char* body;
};

// The camera view stand-in, filled with the host's frames; `redraw` draws the live pictures
// again every frame.
const char* const kHostDocument = R"(
import QtQuick 2.5
import QtQuick.Window 2.2
import ZUR 1.0
import "."
Window {
    id: window
    property string pictures
    property bool redraw: true
    width: 1300; height: 720; color: "black"
    function step(i) {
        if (redraw) {
            for (var k = 0; k < 8; ++k) {
                var item = manager.cameraView(k)
                if (item) item.redraw()
            }
        }
    }
    MultiCameraViewManager { id: manager }
    CameraViewHost {
        id: host
        anchors.fill: parent
        multiCameraViewManager: manager
        %1
    }
    Component.onCompleted: {
        for (var k = 0; k < 8; ++k)
            manager.provider.setImageFile(k, pictures + "/camera" + k + ".png")
    }
}
)";

// Plain Image items showing the cameras' pictures: `count` cells of `cellHeight` (325 wide)
// in four columns, centred.
QByteArray plainDocument(int count, int cellHeight)
{
    return QStringLiteral(R"(
import QtQuick 2.5
import QtQuick.Window 2.2
Window {
    property string pictures
    width: 1300; height: 720; color: "black"
    function step(i) {}
    Grid {
        columns: 4
        anchors.centerIn: parent
        Repeater {
            model: %1
            Image { width: 325; height: %2; source: "file://" + pictures + "/camera" + index + ".png" }
        }
    }
}
)")
        .arg(count)
        .arg(cellHeight)
        .toUtf8();
}

// One shown window, driven one step per swapped frame; keeps each frame's time.
class Driver {
public:
    Driver(QQmlEngine& engine, const QByteArray& document, const QString& pictures, const QString& hostDir)
    {
        QQmlComponent component(&engine);
        component.setData(document, QUrl::fromLocalFile(hostDir + QStringLiteral("/BenchScene.qml")));
        if (component.isError())
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({ { QStringLiteral("pictures"), pictures } })));
        if (!m_window)
            return;
        m_window->show();
        QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, [this] { swapped(); });
    }

    bool ok() const { return m_window != nullptr; }
    QQuickWindow* window() const { return m_window.get(); }

    // Runs `count` frames; their times (ms) are appended to `times`. `before` runs ahead of
    // each step with the milliseconds since the first.
    void run(int count, std::vector<double>* times, const std::function<void(double)>& before = {})
    {
        m_left = count;
        m_times = times;
        m_before = before;
        m_clock.start();
        m_last = 0;
        change();
        m_loop.exec();
    }

private:
    void change()
    {
        if (m_before)
            m_before(m_clock.nsecsElapsed() / 1e6);
        QMetaObject::invokeMethod(m_window.get(), "step", Q_ARG(QVariant, m_step++));
        m_window->update();
    }

    void swapped()
    {
        if (m_left <= 0)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        if (m_times)
            m_times->push_back((now - m_last) / 1e6);
        m_last = now;
        if (--m_left == 0)
            m_loop.quit();
        else
            change();
    }

    std::unique_ptr<QQuickWindow> m_window;
    QEventLoop m_loop;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double>* m_times = nullptr;
    std::function<void(double)> m_before;
    int m_step = 0;
    int m_left = 0;
};

struct Figures {
    double mean;
    double p95;
};

Figures figures(std::vector<double> times)
{
    if (times.empty())
        return { 0, 0 };
    double sum = 0;
    for (double t : times)
        sum += t;
    std::sort(times.begin(), times.end());
    return { sum / times.size(), times[std::min(times.size() - 1, times.size() * 95 / 100)] };
}

QByteArray hostScene(const char* properties)
{
    return QByteArray(kHostDocument).replace("%1", properties);
}

// Frames of two windows in turns; returns both figures.
std::pair<Figures, Figures> inTurns(Driver& a, Driver& b)
{
    std::vector<double> first;
    std::vector<double> second;
    a.run(30, nullptr);
    b.run(30, nullptr);
    for (int block = 0; block < kBlocks; ++block) {
        a.run(kBlock, &first);
        b.run(kBlock, &second);
    }
    return { figures(first), figures(second) };
}

Figures alone(Driver& driver, const std::function<void(double)>& before = {})
{
    std::vector<double> times;
    driver.run(30, nullptr, before);
    driver.run(kBlock * kBlocks, &times, before);
    return figures(times);
}

// Both windows in turns; prints their figures and returns ours.
Figures beside(
    const char* what, const char* peer, std::unique_ptr<Driver> ours, std::unique_ptr<Driver> plain)
{
    if (!ours->ok() || !plain->ok())
        return { 0, 0 };
    const auto both = inTurns(*ours, *plain);
    std::printf("%s: mean %.2f ms, p95 %.2f ms; %s: mean %.2f ms, p95 %.2f ms; ratio %.2f (p95 %.2f)\n", what,
        both.first.mean, both.first.p95, peer, both.second.mean, both.second.p95,
        both.first.mean / both.second.mean, both.first.p95 / both.second.p95);
    return both.first;
}

const char* const kAllOn = "enableGrid: true; underExposureToggled: true; overExposureToggled: true; "
                           "middleExposureToggled: true\n";

int bench(const QString& pictures, const QString& hostDir)
{
    QQmlEngine engine;
    auto make = [&](const QByteArray& document) {
        return std::make_unique<Driver>(engine, document, pictures, hostDir);
    };

    // The grid of viewfinders.
    const Figures grid = beside("viewfinders, every aid and the grid", "plain grid of Images",
        make(hostScene(kAllOn)), make(plainDocument(8, 325)));

    // Each pass left out in turn: the live layers (pictures not drawn again), the aids, the grid.
    const Variant passes[] = {
        { "pictures still", "enableGrid: false\n" },
        { "pictures live", "enableGrid: false\n" },
        { "+ aids", "underExposureToggled: true; overExposureToggled: true; middleExposureToggled: true\n" },
        { "+ aids + grid", kAllOn },
    };
    double mean[4] = {};
    for (int v = 0; v < 4; ++v) {
        auto driver = make(hostScene(passes[v].body));
        driver->window()->setProperty("redraw", v > 0);
        mean[v] = alone(*driver).mean;
    }
    std::printf("per viewfinder: live picture layer %.3f ms, exposure aids %.3f ms, grid pass %.3f ms "
                "(variants %.2f / %.2f / %.2f / %.2f ms)\n",
        (mean[1] - mean[0]) / kCells, (mean[2] - mean[1]) / kCells, (mean[3] - mean[2]) / kCells, mean[0],
        mean[1], mean[2], mean[3]);

    // The stitched preview.
    const char* stitched
        = "enableGrid: true; underExposureToggled: true; overExposureToggled: true; "
          "middleExposureToggled: true\n"
          "Component.onCompleted: { enableStitchPreview(); enableStitchPreviewHighlights() }\n";
    const Figures preview = beside("stitched preview, every aid, grid and seams", "four Images",
        make(hostScene(stitched)), make(plainDocument(4, 650)));

    double stitchMean[3] = {};
    for (int v = 0; v < 3; ++v) {
        auto driver = make(hostScene(stitched));
        driver->window()->setProperty("redraw", v == 2);
        // A changing input of the stitch draws its layer and the pan layer above it again.
        QObject* multiView = driver->window()->findChild<QObject*>(QStringLiteral("multiCameraView"));
        int frame = 0;
        stitchMean[v] = alone(*driver, [&](double) {
            if (v >= 1 && multiView)
                multiView->setProperty("stitchPreviewBackseamConvergence", 1 + (frame++ % 2) * 0.001);
        }).mean;
    }
    std::printf(
        "stitched: stitch and pan layers %.3f ms, live camera layers %.3f ms each (variants %.2f / %.2f / "
        "%.2f ms: still, stitch input changing, pictures live)\n",
        stitchMean[1] - stitchMean[0], (stitchMean[2] - stitchMean[1]) / kCells, stitchMean[0], stitchMean[1],
        stitchMean[2]);

    // The cross-fade, 400 ms, weighted by the time since it began.
    auto fade = make(hostScene(kAllOn));
    fade->run(30, nullptr);
    QObject* host = fade->window()->findChild<QObject*>(QStringLiteral("multiCameraView"));
    std::vector<double> times;
    fade->run(200, &times, [host](double ms) {
        if (host)
            host->setProperty("stitchPreviewEnabled", std::min(1.0, ms / 400.0));
    });
    std::vector<double> during;
    double elapsed = 0;
    for (double t : times) {
        if (elapsed <= 400)
            during.push_back(t);
        elapsed += t;
    }
    const Figures f = figures(during);
    std::printf("400 ms cross-fade: %zu frames, mean %.2f ms, worst %.2f ms (grid p95 %.2f ms, preview p95 "
                "%.2f ms)\n",
        during.size(), f.mean, *std::max_element(during.begin(), during.end()), grid.p95, preview.p95);
    return 0;
}

// Child process: resident memory after 10 and after 50 create/show/destroy cycles of one kind.
int memoryRun(bool ours, const QString& pictures, const QString& hostDir)
{
    QQmlEngine engine;
    long at10 = 0;
    for (int cycle = 1; cycle <= 50; ++cycle) {
        {
            Driver driver(engine, ours ? hostScene(kAllOn) : plainDocument(8, 325), pictures, hostDir);
            if (!driver.ok())
                return 1;
            driver.run(3, nullptr);
        }
        engine.collectGarbage();
        engine.trimComponentCache();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cycle == 10)
            at10 = vexobench::settledResidentKiB();
    }
    std::printf("%ld %ld\n", at10, vexobench::settledResidentKiB());
    return 0;
}

bool childMemory(const char* kind, const QString& pictures, long* at10, long* at50)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--memory"), QString::fromLatin1(kind), pictures });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    if (fields.size() != 2)
        return false;
    *at10 = fields[0].trimmed().toLong();
    *at50 = fields[1].trimmed().toLong();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    registerZurStandIns();
    registerTembraViewStandIns();
    const QString hostDir = QStringLiteral(VEXO_CAMERA_HOST_DIR);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--memory"))
        return memoryRun(args[2] == QLatin1String("ours"), args[3], hostDir);

    QTemporaryDir folder;
    const QString pictures = makePictures(folder.path());
    if (bench(pictures, hostDir) != 0)
        return 1;
    long ours10 = 0, ours50 = 0, plain10 = 0, plain50 = 0;
    if (!childMemory("ours", pictures, &ours10, &ours50)
        || !childMemory("plain", pictures, &plain10, &plain50)) {
        std::fprintf(stderr, "a memory run failed\n");
        return 1;
    }
    std::printf("RSS after 10 and 50 create/destroy cycles: viewfinders %ld and %ld KiB (growth %ld KiB), "
                "plain grid %ld and %ld KiB (growth %ld KiB)\n",
        ours10, ours50, ours50 - ours10, plain10, plain50, plain50 - plain10);
    return 0;
}
