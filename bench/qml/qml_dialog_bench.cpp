// The library's message dialog and about window against Qt's own counterparts, one run,
// same process:
//  - show() to the first swapped frame: a TembraMessageDialog (text, informative text, two
//    buttons) beside QtQuick.Dialogs' MessageDialog with the same texts; a TembraAboutWindow
//    holding about 500 KB of Debian's common licence texts beside a Controls 1 TextArea
//    holding the same text; medians, the kinds taking turns;
//  - resident memory growth over 100 open/close cycles of one instance of each kind,
//    measured in a process per kind after 20 warm-up cycles.
// Prints the figures and the ratios ours / Qt's (<= 1 means ours is as quick or as lean).
// Run on a display: e.g. xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic ...
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include "common_licences.h"
#include "resident_memory.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using vexobench::settledResidentKiB;

const char* const kDialogText = "The file format you tried to open is not supported.";
const char* const kInformativeText = "Only MP4 movies with H.264 video can be opened.";

struct Kind {
    const char* name;
    const char* source;
};

// Each document's root is shown with open() (dialogs) or show() (windows) by showAndWait().
const Kind kKinds[] = {
    { "dialog", R"(import QtQuick 2.5
        import "qrc:/"
        TembraMessageDialog {
            text: "%1"; informativeText: "%2"
            buttons: [{ type: rejectButton, label: "Cancel", defaultReject: true },
                      { type: acceptButton, label: "OK", default: true, defaultAccept: true }]
        })" },
    { "stockDialog", R"(import QtQuick 2.5
        import QtQuick.Dialogs 1.2
        MessageDialog {
            text: "%1"; informativeText: "%2"
            standardButtons: StandardButton.Ok | StandardButton.Cancel
        })" },
    { "about", R"(import QtQuick 2.5
        import "qrc:/"
        TembraAboutWindow { title: "Kelto VEXO Vistel"; version: "Release 1.3.0"; contentHeight: 360
                            externalText: legalText })" },
    { "stockText", R"(import QtQuick 2.5
        import QtQuick.Controls 1.4
        ApplicationWindow { width: 540; height: 470
            TextArea { anchors.fill: parent; readOnly: true; text: legalText } })" },
};

QSet<QQuickWindow*> shownWindows()
{
    QSet<QQuickWindow*> shown;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible())
            shown.insert(q);
    }
    return shown;
}

// Shows the object (a window, or a dialog that makes its window when opened) and returns
// the milliseconds to the first frame of the window that appeared, or -1.
double showAndWait(QObject* object)
{
    const QSet<QQuickWindow*> before = shownWindows();
    QElapsedTimer timer;
    timer.start();
    const bool opens = object->metaObject()->indexOfMethod("open()") >= 0;
    QMetaObject::invokeMethod(object, opens ? "open" : "show");
    QQuickWindow* window = nullptr;
    for (QQuickWindow* w : shownWindows()) {
        if (!before.contains(w))
            window = w;
    }
    if (!window)
        return -1;
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return timer.nsecsElapsed() / 1e6;
}

void hide(QObject* object)
{
    if (object->metaObject()->indexOfMethod("close()") >= 0)
        QMetaObject::invokeMethod(object, "close");
    else
        object->setProperty("visible", false);
    QCoreApplication::processEvents();
}

double showOnce(QQmlComponent& component)
{
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        return -1;
    const double ms = showAndWait(object.get());
    hide(object.get());
    object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Medians of count shows of two kinds, taking turns so that both see the same load.
bool compareShows(QQmlComponent& ours, QQmlComponent& stock, int count, double* oursMs, double* stockMs)
{
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < count; ++i) {
        a.push_back(showOnce(ours));
        b.push_back(showOnce(stock));
    }
    *oursMs = median(a);
    *stockMs = median(b);
    return *std::min_element(a.begin(), a.end()) >= 0 && *std::min_element(b.begin(), b.end()) >= 0;
}

// One instance opened and closed again and again, in a process of its own.
int memoryRun(QQmlComponent& component)
{
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        return 1;
    auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            if (showAndWait(object.get()) < 0)
                return false;
            hide(object.get());
        }
        return true;
    };
    if (!cycles(20))
        return 1;
    component.engine()->collectGarbage();
    const long before = settledResidentKiB();
    if (!cycles(100))
        return 1;
    component.engine()->collectGarbage();
    std::printf("%ld %ld\n", before, settledResidentKiB());
    return 0;
}

bool childMemory(const char* kind, long* before, long* after)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(), { QStringLiteral("--memory"), QString::fromLatin1(kind) });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QStringList parts = QString::fromLatin1(child.readAllStandardOutput()).simplified().split(' ');
    if (parts.size() != 2)
        return false;
    *before = parts[0].toLong();
    *after = parts[1].toLong();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(
        QStringLiteral("legalText"), vexotest::commonLicences(500 * 1024));
    std::vector<std::unique_ptr<QQmlComponent>> components;
    for (const Kind& kind : kKinds) {
        auto component = std::make_unique<QQmlComponent>(&engine);
        QString source = QString::fromUtf8(kind.source);
        if (source.contains(QLatin1String("%1")))
            source = source.arg(QString::fromUtf8(kDialogText), QString::fromUtf8(kInformativeText));
        component->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/bench/%1.qml").arg(kind.name)));
        if (component->isError()) {
            std::fprintf(stderr, "%s\n", qPrintable(component->errorString()));
            return 1;
        }
        components.push_back(std::move(component));
    }
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--memory")) {
        for (size_t i = 0; i < std::size(kKinds); ++i) {
            if (args[2] == QLatin1String(kKinds[i].name))
                return memoryRun(*components[i]);
        }
        return 1;
    }

    struct Pair {
        size_t ours;
        size_t stock;
        int count;
        const char* label;
    };
    const Pair pairs[] = { { 0, 1, 30, "message dialog / MessageDialog" },
        { 2, 3, 9, "about window, 500 KB / TextArea, 500 KB" } };
    for (const Pair& pair : pairs) {
        double oursMs = 0;
        double stockMs = 0;
        // Warm-up: first-use costs (type loading, shaders, glyphs) for both.
        compareShows(*components[pair.ours], *components[pair.stock], 2, &oursMs, &stockMs);
        if (!compareShows(*components[pair.ours], *components[pair.stock], pair.count, &oursMs, &stockMs)) {
            std::fprintf(stderr, "a window did not show\n");
            return 1;
        }
        std::printf("show() to first frame, %s, median of %d: ours %.2f ms, Qt's %.2f ms, ratio %.2f\n",
            pair.label, pair.count, oursMs, stockMs, oursMs / stockMs);
    }
    for (const Pair& pair : pairs) {
        long oursBefore = 0;
        long oursAfter = 0;
        long stockBefore = 0;
        long stockAfter = 0;
        if (!childMemory(kKinds[pair.ours].name, &oursBefore, &oursAfter)
            || !childMemory(kKinds[pair.stock].name, &stockBefore, &stockAfter)) {
            std::fprintf(stderr, "a memory run failed\n");
            return 1;
        }
        std::printf(
            "RSS after 100 open/close cycles, %s: ours %ld KiB (%+ld), Qt's %ld KiB (%+ld), ratio %.2f\n",
            pair.label, oursAfter, oursAfter - oursBefore, stockAfter, stockAfter - stockBefore,
            double(oursAfter) / stockAfter);
    }
    return 0;
}
