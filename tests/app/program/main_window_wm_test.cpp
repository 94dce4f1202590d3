// The main window's geometry under a window manager (openbox, which frames and places windows):
// three restarts, each ended by SIGTERM, neither move nor grow it, and its minimum size holds.
#include "main_window_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

using namespace programtest;

QRect stored(const Viewer& viewer)
{
    QSettings settings(viewer.settingsFile(), QSettings::IniFormat);
    settings.beginGroup("commonSettings");
    return QRect(settings.value("x").toInt(), settings.value("y").toInt(), settings.value("width").toInt(),
        settings.value("height").toInt());
}

// The window's geometry once it has held still for half a second (the manager frames and places a
// new window in steps), or the last one seen after 10 s.
QRect settledGeometry(const Viewer& viewer, const QString& window)
{
    QRect last;
    QElapsedTimer still;
    viewer.waitFor([&] {
        const QRect now = Viewer::geometry(window);
        if (!still.isValid() || now != last) {
            last = now;
            still.start();
        }
        return still.elapsed() >= 500;
    }, 10000);
    return last;
}

TEST(MainWindowUnderAWindowManager, NoCreepOverRestartsAndTheMinimumHolds)
{
    qputenv("LC_ALL", "C.UTF-8");
    static int argc = 1;
    static char name[] = "app_main_window_wm_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);

    QByteArray settings = "[commonSettings]\nx=100\ny=50\nwidth=1024\nheight=600\n";
    QRect shown;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Viewer viewer;
        viewer.seedSettings(settings);
        viewer.start();
        const QString window = viewer.window();
        ASSERT_FALSE(window.isEmpty());
        // Placed by the manager: the first geometry it settles on, then the same every run.
        if (run == 0)
            shown = settledGeometry(viewer, window);
        viewer.waitFor([&] { return Viewer::geometry(window) == shown; }, 10000);
        const QRect now = settledGeometry(viewer, window);
        EXPECT_EQ(now, shown);
        EXPECT_EQ(now.size(), QSize(1024, 600));
        EXPECT_EQ(viewer.terminate(), 0);
        EXPECT_EQ(stored(viewer), QRect(100, 50, 1024, 600));
        settings = readFile(viewer.settingsFile());
    }

    Viewer viewer;
    viewer.seedSettings(settings);
    viewer.start();
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    // Managed before it is sized, and the program told of the size it got.
    settledGeometry(viewer, window);
    xdotool({ "windowsize", "--sync", window, "300", "200" });
    const QRect small = settledGeometry(viewer, window);
    viewer.waitFor([&] { return viewer.knownGeometry().size() == small.size(); }, 5000);
    EXPECT_GE(small.width(), 600);
    EXPECT_GE(small.height(), 320);
    EXPECT_EQ(viewer.terminate(), 0);
    EXPECT_GE(stored(viewer).width(), 600);
    EXPECT_GE(stored(viewer).height(), 320);
}

} // namespace
