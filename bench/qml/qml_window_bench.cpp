// TembraApplicationWindow (a dialog with 440 x 200 content) against a stock Qt Quick
// Controls 1 ApplicationWindow holding the same content, one run, same process:
//  - show() to the first swapped frame, median of 30 windows each;
//  - resident memory growth over 200 create/show/destroy cycles each (after a warm-up).
// Prints both figures and the ratios ours / stock (<= 1 means ours is as quick or as lean).
// Run on a display: e.g. xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic ...
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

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

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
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

double medianShow(QQmlComponent& component, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(showOnce(component));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

long growthKiB(QQmlComponent& component, int cycles)
{
    const long before = residentKiB();
    for (int i = 0; i < cycles; ++i)
        showOnce(component);
    return residentKiB() - before;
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
    // Warm-up: first-use costs (type loading, shader compilation, fonts) for both.
    medianShow(oursComponent, 5);
    medianShow(stockComponent, 5);

    const double oursMs = medianShow(oursComponent, 30);
    const double stockMs = medianShow(stockComponent, 30);
    if (oursMs < 0 || stockMs < 0) {
        std::fprintf(stderr, "a window did not show\n");
        return 1;
    }
    std::printf("show() to first frame, median of 30: ours %.2f ms, stock %.2f ms, ratio %.2f\n", oursMs, stockMs,
                oursMs / stockMs);

    growthKiB(oursComponent, 20);
    growthKiB(stockComponent, 20);
    const long oursGrowth = growthKiB(oursComponent, 200);
    const long stockGrowth = growthKiB(stockComponent, 200);
    std::printf("RSS growth over 200 create/destroy cycles: ours %ld KiB, stock %ld KiB, ratio %.2f\n", oursGrowth,
                stockGrowth, stockGrowth > 0 ? double(oursGrowth) / stockGrowth : (oursGrowth > 0 ? 99.0 : 1.0));
    std::printf("RSS at the end: %ld KiB\n", residentKiB());
    return 0;
}
