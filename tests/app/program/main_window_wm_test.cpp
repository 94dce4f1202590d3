// The main window's geometry under a window manager (openbox, which frames and places windows):
// three restarts, each ended by SIGTERM, neither move nor grow it, and its minimum size holds.
#include "main_window_support.h"

#include <QCoreApplication>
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
        ::usleep(1000000);
        const QRect now = Viewer::geometry(window);
        if (run == 0)
            shown = now;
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
    ::usleep(500000);
    xdotool({ "windowsize", "--sync", window, "300", "200" });
    ::usleep(500000);
    const QRect small = Viewer::geometry(window);
    EXPECT_GE(small.width(), 600);
    EXPECT_GE(small.height(), 320);
    EXPECT_EQ(viewer.terminate(), 0);
    EXPECT_GE(stored(viewer).width(), 600);
    EXPECT_GE(stored(viewer).height(), 320);
}

} // namespace
