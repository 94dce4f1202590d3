// The library's controls against stock Qt Quick Controls 2 showing the same values, one
// scene of each per set of controls, the values changing on every frame:
//  - mean frame time over 600 frames, each frame rendered and swapped before the next
//    change, the two kinds taking turns in blocks of 100;
//  - resident memory after 100 and after 1,000 changes, each kind in a process of its own.
// Controls that change at a pace of their own (blinking lights, notifications every 300 ms)
// keep it in the timed run and change at every step in the memory run (`paced` false).
// Prints the figures, the ratio ours / stock and both growths. A later set of controls
// joins by a row in kScenes. Run on a display, e.g.
//   xvfb-run -a -s "-screen 0 1920x1080x24" env QSG_RENDER_LOOP=basic qml_controls_bench
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <unistd.h>

namespace {

// Each side of a scene is a grid of controls in a window; every control offers step(i),
// which changes each value it shows for frame i. The window `scene` tells whether the run is
// paced.
struct Side {
    const char* imports;
    const char* controls;
};

struct Scene {
    const char* name;
    Side ours;
    Side stock;
};

QByteArray sceneDocument(const Side& side)
{
    return QByteArray("import QtQuick 2.5\nimport QtQuick.Window 2.2\n") + side.imports + R"(
Window {
    id: scene
    property bool paced: true
    width: 1300; height: 760; color: "#202020"
    function step(i) {
        for (var k = 0; k < grid.children.length; ++k) {
            var c = grid.children[k]
            if (c.step) c.step(i)
        }
    }
    Grid {
        id: grid
        columns: 10; spacing: 8
)" + side.controls
        + "\n    }\n}\n";
}

// 17 circle bars, 17 battery bars and 16 sliders; the stock side shows the same values in
// 34 progress bars and 16 sliders.
const char* const kSlidersAndGaugesOurs = R"(
        Repeater {
            model: 17
            TembraCircleBar {
                valueTransitionEnabled: false; valueWarningLevel: 0.2; valueCriticalLevel: 0.1
                function step(i) { value = ((i * 3 + index * 7) % 101) / 100 }
            }
        }
        Repeater {
            model: 17
            TembraBatteryBar {
                valueTransitionEnabled: false; timeMode: index % 2 === 0
                function step(i) { value = ((i * 3 + index * 11) % 101) / 100 }
            }
        }
        Repeater {
            model: 16
            TembraSlider {
                width: 120; stepSize: index % 2 ? 0 : 5
                function step(i) { value = (i * 3 + index * 13) % 101 }
            }
        })";

const char* const kSlidersAndGaugesStock = R"(
        Repeater {
            model: 17
            ProgressBar { width: 120; function step(i) { value = ((i * 3 + index * 7) % 101) / 100 } }
        }
        Repeater {
            model: 17
            ProgressBar { width: 120; function step(i) { value = ((i * 3 + index * 11) % 101) / 100 } }
        }
        Repeater {
            model: 16
            Slider {
                width: 120; from: 0; to: 100; stepSize: index % 2 ? 0 : 5
                function step(i) { value = (i * 3 + index * 13) % 101 }
            }
        })";

// 50 buttons blinking in style 2 (150 ms lit, 150 ms dark) and a modal notification changed
// every 300 ms; the stock side toggles 50 checkable buttons every 150 ms and opens or closes
// a popup of the same content every 300 ms. Unpaced, every step restarts each blink (or
// toggles each button) and changes the notification (or the popup).
const char* const kOkWidgetsOurs = R"(
        Repeater {
            model: 50
            OkButton {
                width: 120; text: "Cam " + index; isToggle: true
                Component.onCompleted: blink(2, 0)
                function step(i) { if (!scene.paced) blink(2, 0) }
            }
        }
        OkSystemNotification {
            width: 400; isModal: true; isOpen: true
            property real last: 0
            function step(i) {
                if (scene.paced && Date.now() - last < 300) return
                last = Date.now()
                change("Take " + i, icon, "Camera " + (i % 8) + " is recording", false, false, 0)
            }
        })";

const char* const kOkWidgetsStock = R"(
        Repeater {
            model: 50
            Button {
                width: 120; text: "Cam " + index; checkable: true
                property real last: 0
                function step(i) {
                    if (scene.paced && Date.now() - last < 150) return
                    last = Date.now()
                    checked = !checked
                }
            }
        }
        Item {
            width: 400; height: 224
            property real last: 0
            function step(i) {
                if (scene.paced && Date.now() - last < 300) return
                last = Date.now()
                title.text = "Take " + i
                subtitle.text = "Camera " + (i % 8) + " is recording"
                if (popup.opened) popup.close(); else popup.open()
            }
            Popup {
                id: popup
                width: 400; height: 224
                Column {
                    anchors.centerIn: parent; spacing: 10
                    Label { id: title; anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 18 }
                    Image { anchors.horizontalCenter: parent.horizontalCenter; source: "qrc:/images/icon-notification-warning.png" }
                    Label { id: subtitle; anchors.horizontalCenter: parent.horizontalCenter; font.pixelSize: 12 }
                }
            }
        })";

const Scene kScenes[] = {
    { "sliders-gauges", { "import \"qrc:/\"\n", kSlidersAndGaugesOurs },
        { "import QtQuick.Controls 2.15\n", kSlidersAndGaugesStock } },
    { "ok-widgets", { "import \"qrc:/\"\n", kOkWidgetsOurs },
        { "import QtQuick.Controls 2.15\n", kOkWidgetsStock } },
};

long residentKiB()
{
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// One shown scene window, driven one value change per swapped frame.
class Driver {
public:
    Driver(QQmlEngine& engine, const Side& side)
    {
        QQmlComponent component(&engine);
        component.setData(sceneDocument(side), QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        if (component.isError())
            std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!m_window)
            return;
        m_window->show();
        QObject::connect(m_window.get(), &QQuickWindow::frameSwapped, [this] { swapped(); });
    }

    bool ok() const { return m_window != nullptr; }

    void setPaced(bool paced) { m_window->setProperty("paced", paced); }

    // Runs frames until `count` more changes have been swapped; returns the milliseconds.
    double run(int count)
    {
        m_left = count;
        QElapsedTimer timer;
        timer.start();
        change();
        m_loop.exec();
        return timer.nsecsElapsed() / 1e6;
    }

private:
    void change()
    {
        QMetaObject::invokeMethod(m_window.get(), "step", Q_ARG(QVariant, m_step++));
        m_window->update();
    }

    void swapped()
    {
        if (m_left <= 0)
            return;
        if (--m_left == 0)
            m_loop.quit();
        else
            change();
    }

    std::unique_ptr<QQuickWindow> m_window;
    QEventLoop m_loop;
    int m_step = 0;
    int m_left = 0;
};

const Scene* findScene(const QString& name)
{
    for (const Scene& scene : kScenes) {
        if (name == QLatin1String(scene.name))
            return &scene;
    }
    return nullptr;
}

// Child process: resident memory after 100 and after 1,000 changes of one kind.
int memoryRun(const Scene& scene, bool ours)
{
    QQmlEngine engine;
    Driver driver(engine, ours ? scene.ours : scene.stock);
    if (!driver.ok())
        return 1;
    driver.setPaced(false);
    driver.run(100);
    engine.collectGarbage();
    const long at100 = residentKiB();
    driver.run(900);
    engine.collectGarbage();
    std::printf("%ld %ld\n", at100, residentKiB());
    return 0;
}

bool childMemory(const Scene& scene, const char* kind, long* at100, long* at1000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--memory"), QString::fromLatin1(scene.name), QString::fromLatin1(kind) });
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).split(' ');
    if (fields.size() != 2)
        return false;
    *at100 = fields[0].trimmed().toLong();
    *at1000 = fields[1].trimmed().toLong();
    return true;
}

int benchScene(const Scene& scene)
{
    QQmlEngine engine;
    Driver ours(engine, scene.ours);
    Driver stock(engine, scene.stock);
    if (!ours.ok() || !stock.ok())
        return 1;
    // Warm-up: type loading, shaders, glyphs.
    ours.run(60);
    stock.run(60);
    double oursMs = 0;
    double stockMs = 0;
    for (int block = 0; block < 6; ++block) {
        oursMs += ours.run(100);
        stockMs += stock.run(100);
    }
    oursMs /= 600;
    stockMs /= 600;
    std::printf("%s: mean frame time over 600 frames: ours %.2f ms, stock %.2f ms, ratio %.2f\n", scene.name,
        oursMs, stockMs, oursMs / stockMs);

    long ours100 = 0, ours1000 = 0, stock100 = 0, stock1000 = 0;
    if (!childMemory(scene, "ours", &ours100, &ours1000)
        || !childMemory(scene, "stock", &stock100, &stock1000)) {
        std::fprintf(stderr, "%s: a memory run failed\n", scene.name);
        return 1;
    }
    std::printf("%s: RSS after 100 and 1,000 changes: ours %ld and %ld KiB (growth %ld KiB), "
                "stock %ld and %ld KiB (growth %ld KiB)\n",
        scene.name, ours100, ours1000, ours1000 - ours100, stock100, stock1000, stock1000 - stock100);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The older buttons log every blink they start: 50 lines a step would swamp the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("qml.debug=false"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--memory")) {
        const Scene* scene = findScene(args[2]);
        return scene ? memoryRun(*scene, args[3] == QLatin1String("ours")) : 1;
    }
    if (args.size() == 2) {
        const Scene* scene = findScene(args[1]);
        if (!scene) {
            std::fprintf(stderr, "no scene %s\n", qPrintable(args[1]));
            return 1;
        }
        return benchScene(*scene);
    }
    int status = 0;
    for (const Scene& scene : kScenes)
        status |= benchScene(scene);
    return status;
}
