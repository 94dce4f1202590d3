// TembraApplicationWindow (a dialog with 440 x 200 content) against a stock Qt Quick
// Controls 1 ApplicationWindow holding the same content, one run, same process:
//  - show() to the first swapped frame, median of 30 windows each, the kinds taking turns;
//  - resident memory growth over 200 create/show/destroy cycles each, measured in a child
//    process per kind (median of three blocks, after a warm-up).
// Prints both figures and the ratios ours / stock (<= 1 means ours is as quick or as lean).
// Run on a display: e.g. xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic ...
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include "resident_memory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using vexobench::settledResidentKiB;

const char* const kContent = R"(
    Column {
        spacing: 12
        Text { text: "Loudspeaker layout"; font.pixelSize: 20 }
        Text { width: 440; wrapMode: Text.WordWrap; text: "The movie carries spatial audio for a five-channel layout. Choose how it plays." }
        Rectangle { width: 440; height: 60; color: "#5D8F3A"; radius: 4 }
        Row { spacing: 12; Rectangle { width: 200; height: 34 } Rectangle { width: 200; height: 34 } }
    }
)";

QByteArray ours()
{
    return QByteArray("import QtQuick 2.5\nimport \"qrc:/\"\n"
                      "TembraApplicationWindow { title: \"Bench\"; contentWidth: 440; contentHeight: 200\n")
        + kContent + "}\n";
}

QByteArray stock()
{
    return QByteArray("import QtQuick 2.5\nimport QtQuick.Controls 1.4\n"
                      "ApplicationWindow { title: \"Bench\"; width: 440; height: 200\n")
        + kContent + "}\n";
}

// Creates a window, shows it and waits for its first swapped frame; returns the
// milliseconds from show() to that frame, or -1 on failure. The window is destroyed.
double showOnce(QQmlComponent& component)
{
    std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (!window)
        return -1;
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    window->show();
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    window->hide();
    object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

// Medians of count windows of each kind, taking turns so that both see the same load.
void medianShows(QQmlComponent& ours, QQmlComponent& stock, int count, double* oursMs, double* stockMs)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < count; ++i) {
        a.push_back(showOnce(ours));
        b.push_back(showOnce(stock));
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    *oursMs = a[a.size() / 2];
    *stockMs = b[b.size() / 2];
}

long growthKiB(QQmlComponent& component, int cycles)
{
    component.engine()->collectGarbage();
    const long before = settledResidentKiB();
    for (int i = 0; i < cycles; ++i)
        showOnce(component);
    component.engine()->collectGarbage();
    return settledResidentKiB() - before;
}

// Memory of one kind of window, measured in a process of its own so that the two kinds
// do not share an allocator: the median growth of three blocks of 200 cycles, after 50.
int memoryRun(QQmlComponent& component)
{
    growthKiB(component, 50);
    std::vector<long> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.push_back(growthKiB(component, 200));
    std::sort(blocks.begin(), blocks.end());
    std::printf("%ld\n", blocks[1]);
    return 0;
}

long childGrowthKiB(const char* kind)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--memory"), QString::fromLatin1(kind) });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return LONG_MIN;
    bool ok = false;
    const long kib = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong(&ok);
    return ok ? kib : LONG_MIN;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent oursComponent(&engine);
    oursComponent.setData(ours(), QUrl("qrc:/bench/Ours.qml"));
    QQmlComponent stockComponent(&engine);
    stockComponent.setData(stock(), QUrl("qrc:/bench/Stock.qml"));
    for (QQmlComponent* c : { &oursComponent, &stockComponent }) {
        if (c->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(c->errorString()));
            return 1;
        }
    }
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--memory"))
        return memoryRun(args[2] == QLatin1String("ours") ? oursComponent : stockComponent);

    // Warm-up: first-use costs (type loading, shader compilation, fonts) for both.
    double oursMs = 0;
    double stockMs = 0;
    medianShows(oursComponent, stockComponent, 5, &oursMs, &stockMs);
    medianShows(oursComponent, stockComponent, 30, &oursMs, &stockMs);
    if (oursMs < 0 || stockMs < 0) {
        std::fprintf(stderr, "a window did not show\n");
        return 1;
    }
    std::printf("show() to first frame, median of 30: ours %.2f ms, stock %.2f ms, ratio %.2f\n", oursMs,
        stockMs, oursMs / stockMs);

    const long oursGrowth = childGrowthKiB("ours");
    const long stockGrowth = childGrowthKiB("stock");
    if (oursGrowth == LONG_MIN || stockGrowth == LONG_MIN) {
        std::fprintf(stderr, "a memory run failed\n");
        return 1;
    }
    // Growth below one page is noise: the ratio counts at least a page on either side.
    const long page = sysconf(_SC_PAGESIZE) / 1024;
    std::printf("RSS growth over 200 create/destroy cycles, median of 3 blocks: ours %ld KiB, stock %ld KiB, "
                "ratio %.2f\n",
        oursGrowth, stockGrowth, double(std::max(oursGrowth, page)) / std::max(stockGrowth, page));
    return 0;
}
