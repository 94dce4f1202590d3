// The player screen (qml/Player.qml in a host window, as the main window holds it) and the whole
// main window (qml/main_osx.qml, the movie given through its openDocument signal) beside a bare
// window holding only the player item, all 2048 x 1024 on Xvfb with Qt's own render loop, the
// process kept on two processors. Ratios are screen / bare and main window / bare (below 1 the
// screen is quicker).
//  1. Open to first frame: from setting the source to the first swapped frame whose pixels (read
//     on the render thread after rendering, at a fifth of the width and height, off the start
//     view's content) show the movie's first colour; 20 runs taken in turns, medians.
//  2. Playing the minute of 3840 x 1920 frames with the bar's hide switched every second:
//     render-thread time per frame (beforeSynchronizing to frameSwapped), mean and 99th percentile,
//     and the frames the engine skipped.
//   viewer_player_screen_bench [FIRST_FRAME_MOVIE [PLAYING_MOVIE]]
//     defaults: seconds_10.mp4 and flash_beep_3840x1920.mp4 of $VEXO_TEST_MEDIA
//     (tools/make_test_media.sh [--bench] DIR)
#include "xvfb_session.h"

#include <aws/awsupdatechecker.h>
#include <frame/VexoSuite.h>
#include <player/PlayItem.h>
#include <player/VideoLayerPaintedItem.h>
#include <viewer/TembraSettings.h>
#include <viewer/TextFileLoader.h>

#if __has_include(<kvr/PlaybackStatistics.h>)
#include <kvr/PlaybackStatistics.h>
#define VEXO_BENCH_SKIPPED_FRAMES 1
#endif

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFirstFrameRuns = 20;
constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

// The two scenes; each names its player item "playItem".
const char* const kScreen = R"(
import QtQuick 2.4
import QtQuick.Window 2.2
import "qrc:/qml"
Window {
    id: mainWindow
    property bool loopVideo: false
    property bool muteAudio: false
    property bool showOverlay: false
    property bool mirrorHMD: false
    property bool enableMidiMTC: true
    property QtObject fileDialog: QtObject { function open() {} }
    property QtObject shortcuts: QtObject { property string hmdmode: "H" }
    width: 2048; height: 1024; color: "black"
    Player { id: player }
}
)";
const char* const kBare = R"(
import QtQuick 2.4
import QtQuick.Window 2.2
import PlayItem 1.0
Window {
    width: 2048; height: 1024; color: "black"
    PlayItem { objectName: "playItem"; anchors.fill: parent }
}
)";

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return 0;
    return values[size_t(std::ceil(0.99 * double(values.size()))) - 1];
}

double mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// The main window as the program loads it; its geometry comes from the settings.
const char* const kMainWindow = "qrc:/qml/main_osx.qml";

// One scene in a shown window of its own: a document's text, or the main window.
class Scene {
public:
    explicit Scene(const char* qml)
        : m_component(&m_engine)
    {
        if (qml == kMainWindow)
            m_component.loadUrl(QUrl(QString::fromLatin1(qml)));
        else
            m_component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(m_component.create()));
        if (!m_window) {
            std::fprintf(stderr, "%s\n", qPrintable(m_component.errorString()));
            return;
        }
        m_main = qml == kMainWindow;
        m_item = m_window->findChild<QQuickItem*>(QStringLiteral("playItem"));
        m_window->setPosition(0, 0);
        QObject::connect(
            m_window.get(), &QQuickWindow::frameSwapped, m_window.get(), [this] { ++m_frames; },
            Qt::DirectConnection);
        m_window->show();
        waitFor([this] { return m_frames > 0; }, 10000);
    }

    QQuickWindow* window() const { return m_window.get(); }
    PlayItem* item() const { return qobject_cast<PlayItem*>(m_item); }
    // As the program opens a movie: the main window through its signal, else the item itself.
    void open(const QString& movie)
    {
        if (m_main)
            QMetaObject::invokeMethod(m_window.get(), "openDocument", Q_ARG(QString, movie));
        else
            item()->setSource(movie);
    }
    QObject* find(const char* name) const { return m_window->findChild<QObject*>(QLatin1String(name)); }

private:
    QQmlEngine m_engine;
    QQmlComponent m_component;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem* m_item = nullptr;
    bool m_main = false;
    std::atomic<int> m_frames { 0 };
};

// Milliseconds from setting the source to the first swapped frame showing the movie's red first
// second; negative when none came or the movie was refused.
double openToFirstFrame(const char* qml, const QString& movie)
{
    Scene scene(qml);
    if (!scene.item())
        return -1;
    std::atomic<bool> shown { false };
    std::atomic<bool> done { false };
    Clock::time_point end;
    QQuickWindow* window = scene.window();
    QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [&] {
            uint8_t pixel[4] = {};
            QOpenGLContext::currentContext()->functions()->glReadPixels(
                kWidth / 5, kHeight - 1 - kHeight / 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            if (pixel[0] > 150 && pixel[1] < 80 && pixel[2] < 80)
                shown = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (shown && !done) {
                end = Clock::now();
                done = true;
            }
        },
        Qt::DirectConnection);
    bool refused = false;
    QObject::connect(scene.item(), &PlayItem::statusMessage, [&] { refused = true; });
    const Clock::time_point start = Clock::now();
    scene.open(movie);
    waitFor([&] { return done || refused; }, 20000);
    if (!done)
        return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

struct PlayingFigures {
    std::vector<double> frameMs;
    long long skipped = -1;
};

// Plays movie to its end (at most 70 s) with hide switched every second where the scene has a bar.
PlayingFigures play(const char* qml, const QString& movie)
{
    PlayingFigures figures;
    Scene scene(qml);
    if (!scene.item())
        return figures;
    QQuickWindow* window = scene.window();
    QMutex mutex;
    Clock::time_point syncStart;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window, [&] { syncStart = Clock::now(); },
        Qt::DirectConnection);
    std::atomic<bool> playing { false };
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            if (!playing)
                return;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - syncStart).count();
            QMutexLocker lock(&mutex);
            figures.frameMs.push_back(ms);
        },
        Qt::DirectConnection);
    PlayItem* item = scene.item();
    bool refused = false;
    QObject::connect(item, &PlayItem::statusMessage, [&] { refused = true; });
    scene.open(movie);
    if (!waitFor([&] { return item->loaded() || refused; }, 20000) || refused)
        return figures;
#ifdef VEXO_BENCH_SKIPPED_FRAMES
    const uint64_t skippedBefore = KVR::getPlaybackStatistics().framesSkipped;
#endif
    QTimer toggle;
    QObject* bar = scene.find("playbackControl");
    QObject::connect(&toggle, &QTimer::timeout, [bar] {
        if (bar)
            bar->setProperty("hide", !bar->property("hide").toBool());
    });
    toggle.start(1000);
    item->play();
    playing = true;
    const qulonglong duration = item->duration();
    waitFor([&] { return duration > 0 && item->elapsed() + 100 >= duration; }, 70000);
    playing = false;
    toggle.stop();
#ifdef VEXO_BENCH_SKIPPED_FRAMES
    figures.skipped = (long long)(KVR::getPlaybackStatistics().framesSkipped - skippedBefore);
#endif
    item->stop();
    QMutexLocker lock(&mutex);
    return figures;
}

// Keeps the process (and the threads it makes) on the first two processors it may use.
void useTwoProcessors()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    sched_setaffinity(0, sizeof two, &two);
}

} // namespace

int main(int argc, char** argv)
{
    useTwoProcessors();
    const char* media = std::getenv("VEXO_TEST_MEDIA");
    const std::string folder = std::string(media ? media : "build/test/media") + '/';
    const std::string firstMovie = argc > 1 ? argv[1] : folder + "seconds_10.mp4";
    const std::string playingMovie = argc > 2 ? argv[2] : folder + "flash_beep_3840x1920.mp4";
    viewerbench::XvfbSession xvfb;
    if (!xvfb.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QSurfaceFormat format;
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    qmlRegisterType<PlayItem>("PlayItem", 1, 0, "PlayItem");
    qmlRegisterType<VideoLayerPaintedItem>("VideoLayerItem", 1, 0, "VideoLayerItem");

    // The main window's settings: 2048 x 1024 at the corner, in a settings folder of the run's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QCoreApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
    QCoreApplication::setOrganizationDomain(QLatin1String(VexoSuite::organizationDomain));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("commonSettings"));
        settings.setValue(QStringLiteral("width"), kWidth);
        settings.setValue(QStringLiteral("height"), kHeight);
    }
    qmlRegisterType<TextFileLoader>("TextFileLoader", 1, 0, "TextFileLoader");
    qmlRegisterType<TembraSettings>("TembraSettings", 1, 0, "TembraSettings");
    qmlRegisterType<AWSUpdateChecker>("UpdateChecker", 1, 0, "UpdateChecker");

    std::printf("player screen and main window beside a bare player item, 2048 x 1024, two processors\n");
    if (!std::ifstream(firstMovie)) {
        std::fprintf(stderr, "%s is missing: tools/make_test_media.sh DIR makes it\n", firstMovie.c_str());
        return 1;
    }
    const QString first = QString::fromStdString(firstMovie);
    const char* const scenes[] = { kScreen, kMainWindow, kBare };
    std::vector<double> times[3];
    for (int run = 0; run < kFirstFrameRuns; ++run) {
        // Taken in turns, each scene first as often as the others.
        for (int k = 0; k < 3; ++k) {
            const int which = (run + k) % 3;
            const double ms = openToFirstFrame(scenes[which], first);
            if (ms < 0) {
                std::printf("  open to first frame: no picture of %s (does the engine load movies yet?)\n",
                    firstMovie.c_str());
                return 0;
            }
            times[which].push_back(ms);
        }
    }
    std::printf("  open to first frame, median of %d: screen %.1f ms, main window %.1f ms, bare %.1f ms,\n"
                "    ratios screen %.2f, main window %.2f (aim <= 1.1)\n",
        kFirstFrameRuns, median(times[0]), median(times[1]), median(times[2]), median(times[0]) / median(times[2]),
        median(times[1]) / median(times[2]));

    if (!std::ifstream(playingMovie)) {
        std::fprintf(
            stderr, "%s is missing: tools/make_test_media.sh --bench DIR makes it\n", playingMovie.c_str());
        return 1;
    }
    const QString playing = QString::fromStdString(playingMovie);
    const PlayingFigures figures[3] = { play(kScreen, playing), play(kMainWindow, playing), play(kBare, playing) };
    const char* const names[3] = { "screen:     ", "main window:", "bare:       " };
    if (figures[0].frameMs.empty() || figures[1].frameMs.empty() || figures[2].frameMs.empty()) {
        std::printf("  playing %s: no frames\n", playingMovie.c_str());
        return 0;
    }
    std::printf(
        "  playing %s, hide switched every second, render-thread ms per frame:\n", playingMovie.c_str());
    for (int k = 0; k < 3; ++k)
        std::printf("    %s mean %.2f, p99 %.2f over %zu frames, %lld skipped\n", names[k], mean(figures[k].frameMs),
            percentile99(figures[k].frameMs), figures[k].frameMs.size(), figures[k].skipped);
    for (int k = 0; k < 2; ++k)
        std::printf("    ratio %s mean %.2f, p99 %.2f (aim <= 1.1, none skipped; -1: not counted by this engine)\n",
            names[k], mean(figures[k].frameMs) / mean(figures[2].frameMs),
            percentile99(figures[k].frameMs) / percentile99(figures[2].frameMs));
    return 0;
}
