// The main window in the whole program (its test copy) on a display of its own, driven through the
// X server: the first start against a reference picture and its size hints, a movie chosen in the
// file dialog, stored shortcuts, the geometry kept across Ctrl+W and SIGTERM, drops from a real
// drag source, the headset view over the fake headset runtime and the warning without one.
#include "main_window_support.h"
#include "time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace programtest;

// An item's rect once laid out inside the window's area: a loaded machine can first report it where
// it stood before its layout.
bool placed(const QRectF& rect, const QRectF& area)
{
    return !rect.isEmpty() && area.contains(rect);
}

// The window's area in scene coordinates (asked once: each ask runs xdotool).
QRectF areaOf(const QString& window)
{
    return QRectF(QPointF(0, 0), QSizeF(Viewer::geometry(window).size()));
}

class MainWindowProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Names are UTF-8 on both sides of the command line.
        qputenv("LC_ALL", "C.UTF-8");
        static int argc = 1;
        static char name[] = "app_main_window_program_test";
        static char* argv[] = { name, nullptr };
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        Q_UNUSED(app);
    }
    void SetUp() override
    {
        // The pointer waits in the far corner, off every window.
        xdotool({ "mousemove", "2500", "1400" });
    }
    // A failed test leaves its screenshots.
    void TearDown() override
    {
        if (HasFailure()) {
            m_folder.setAutoRemove(false);
            std::printf("screenshots kept in %s\n", qPrintable(m_folder.path()));
        }
    }

    // A copy of a test movie under another name in the test's folder.
    QString movieNamed(const QString& name, const QString& from = "still_2048x1024.mp4")
    {
        const QString path = m_folder.path() + '/' + name;
        QFile::remove(path);
        return QFile::copy(media(from), path) ? path : QString();
    }

    QTemporaryDir m_folder;
};

// First start: 800 x 480 at the corner, as the reference picture, with its minimum size in the
// size hints; Ctrl+O, a path typed into the dialog and Return open that movie, "#", "%" and "?" in
// its name included.
TEST_F(MainWindowProgram, FirstStartAndAMovieTypedIntoTheFileDialog)
{
    Viewer viewer;
    viewer.scriptMovies();
    viewer.start();
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(viewer.waitFor([&] { return Viewer::geometry(window) == QRect(0, 0, 800, 480); }))
        << Viewer::geometry(window).width() << 'x' << Viewer::geometry(window).height();
    EXPECT_TRUE(output("xprop", { "-id", window, "WM_NORMAL_HINTS" }).contains("program specified minimum size: 600 by 320"));

    // The bar's disabled look fades in, and a loaded machine may draw the first frame late: shot
    // again until it matches.
    ::usleep(1500000);
    const QString reference = qEnvironmentVariable("VEXO_SOURCE_DIR") + "/tests/app/program/references/first_start.png";
    QImage first;
    int differing = -1;
    viewer.waitFor([&] {
        first = shot(window, m_folder.path() + "/first_start.png");
        differing = differingPixels(first, QImage(reference));
        return differing >= 0 && differing < first.width() * first.height() / 200;
    }, 30000);
    if (qEnvironmentVariable("VEXO_UPDATE_SHOTS") == "1")
        first.save(reference);
    std::printf("[ picture  ] first start: %d of %d pixels differ from the reference\n", differing,
        first.width() * first.height());
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, first.width() * first.height() / 200) << "see " << m_folder.path().toStdString();

    const QString movie = movieNamed("clip #1 100% ?.mp4");
    ASSERT_FALSE(movie.isEmpty());
    key(window, "ctrl+o");
    QString dialog;
    ASSERT_TRUE(viewer.waitFor([&] { return !(dialog = otherWindow(viewer, window)).isEmpty(); })) << "no file dialog";
    ::usleep(300000);
    xdotool({ "windowfocus", "--sync", dialog });
    xdotool({ "type", "--delay", "20", movie });
    // The completer may take the first Return.
    for (int i = 0; i < 3 && windowsOf(viewer).size() > 1; ++i) {
        key(dialog, "Return");
        viewer.waitFor([&] { return windowsOf(viewer).size() == 1; }, 1000);
    }
    EXPECT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
    EXPECT_EQ(viewer.sources(), QStringList { "file://" + movie });
    EXPECT_EQ(viewer.terminate(), 0);
}

// A stored shortcut replaces its default (K loops, L no longer does); a stored key no property
// matches is gone after the run.
TEST_F(MainWindowProgram, StoredShortcutsReplaceTheDefaults)
{
    Viewer viewer;
    viewer.scriptMovies();
    viewer.seedSettings("[shortcuts]\nloop=K\nzoom=Z\n");
    Watch watch(viewer, { "mainWindow.loopVideo", "loopButton.scene" });
    viewer.start({ media("still_2048x1024.mp4") });
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    const QRectF area = areaOf(window);
    ASSERT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty() && placed(watch.rect("loopButton"), area); }));
    ::usleep(1000000);
    const QRect button = watch.rect("loopButton").toAlignedRect();
    const QImage before = shot(window, m_folder.path() + "/before.png").copy(button);
    EXPECT_EQ(watch.value("mainWindow.loopVideo"), "false");

    key(window, "k");
    EXPECT_TRUE(viewer.waitFor([&] { return watch.value("mainWindow.loopVideo") == "true"; }));
    QImage looping;
    viewer.waitFor([&] {
        looping = shot(window, m_folder.path() + "/looping.png").copy(button);
        return differingPixels(before, looping) > 20;
    }, 5000);
    EXPECT_GT(differingPixels(before, looping), 20) << "the loop button's picture did not change";

    key(window, "l");
    EXPECT_FALSE(viewer.waitFor([&] { return watch.value("mainWindow.loopVideo") == "false"; }, 1000));
    EXPECT_EQ(viewer.terminate(), 0);
    const QString stored = QString::fromUtf8(readFile(viewer.settingsFile()));
    EXPECT_TRUE(stored.contains("loop=K")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("zoom")) << stored.toStdString();
}

// Moved and sized by the X server, closed with Ctrl+W: the next start takes that geometry, and a
// SIGTERM stores it again.
TEST_F(MainWindowProgram, KeepsItsGeometryAcrossCtrlWAndSigterm)
{
    Viewer first;
    first.start();
    const QString window = first.window();
    ASSERT_FALSE(window.isEmpty());
    xdotool({ "windowmove", window, "100", "50" });
    xdotool({ "windowsize", window, "1024", "600" });
    ASSERT_TRUE(first.waitFor([&] { return first.knownGeometry() == QRect(100, 50, 1024, 600); }));
    key(window, "ctrl+w");
    EXPECT_EQ(first.finished(), 0);
    const QByteArray stored = readFile(first.settingsFile());
    for (const char* line : { "x=100", "y=50", "width=1024", "height=600" })
        EXPECT_TRUE(stored.contains(line)) << line << " in\n" << stored.toStdString();

    Viewer second;
    second.seedSettings(stored);
    second.start();
    const QString again = second.window();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(second.waitFor([&] { return Viewer::geometry(again) == QRect(100, 50, 1024, 600); }))
        << Viewer::geometry(again).x() << ',' << Viewer::geometry(again).y();
    EXPECT_EQ(second.terminate(), 0);
    EXPECT_EQ(readFile(second.settingsFile()), stored);
}

// The drag source's lines ("ready", "answer ACTION", "dropped ACTION"), read as they come.
class DragSource {
public:
    explicit DragSource(const QString& file)
    {
        m_process.start(QStringLiteral(VEXO_DRAG_SOURCE), { "1000", "100", file });
    }
    // Ended only when asked: the target reads the dragged data from the source after the drop.
    ~DragSource()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(testtime::ms(5000)))
            m_process.kill();
    }
    // Waits for a line for which accept holds; false after timeoutMs (stretched).
    template <typename F> bool waitForLine(F accept, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines << line;
                if (accept(line))
                    return true;
            }
            const int left = testtime::ms(timeoutMs) - int(timer.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left))
                return false;
        }
    }
    QString lines() const { return m_lines.join(" | "); }
    // Closes its input and waits for its end (LeakSanitizer's check at exit may take seconds).
    bool end()
    {
        m_process.closeWriteChannel();
        QElapsedTimer timer;
        timer.start();
        const bool ended = m_process.waitForFinished(testtime::ms(20000));
        std::printf("[ drag     ] source ended %lld ms after its input closed, status %d: %s\n", timer.elapsed(),
            m_process.exitCode(), m_process.readAllStandardError().left(300).constData());
        return ended;
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

// A real XDND drag from a program of ours: a movie opens (its name as it is on disk), a text
// file changes nothing.
TEST_F(MainWindowProgram, OpensADroppedMovieAndNothingElse)
{
    Viewer viewer;
    viewer.scriptMovies();
    viewer.start();
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    const QString movie = movieNamed("dropped #2 50%.mp4");
    const QString text = m_folder.path() + "/notes.txt";
    ASSERT_TRUE(writeFile(text, "not a movie"));

    for (const QString& file : { movie, text }) {
        SCOPED_TRACE(file.toStdString());
        DragSource source(file);
        // Shown on the screen: the press lands on the source.
        ASSERT_TRUE(source.waitForLine([](const QString& l) { return l == "ready"; }, 15000)) << source.lines().toStdString();
        xdotool({ "mousemove", "--sync", "1100", "200" });
        xdotool({ "mousedown", "1" });
        for (int step = 1; step <= 10; ++step)
            xdotool({ "mousemove", "--sync", QString::number(1100 - step * 70), QString::number(200 + step * 5) });
        // Released before the window answered, the drag would be cancelled. The window takes both
        // while hovering: only what opens tells.
        ASSERT_TRUE(source.waitForLine([](const QString& l) { return l.startsWith("answer ") && l != "answer 0"; }, 10000))
            << source.lines().toStdString();
        xdotool({ "mouseup", "1" });
        ASSERT_TRUE(source.waitForLine([](const QString& l) { return l.startsWith("dropped "); }, 10000))
            << "the drag never ended: " << source.lines().toStdString();
        if (file == movie)
            EXPECT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
        else
            EXPECT_FALSE(viewer.waitFor([&] { return viewer.sources().size() > 1; }, 1500));
        EXPECT_TRUE(source.end());
        xdotool({ "mousemove", "2500", "1400" });
    }
    EXPECT_EQ(viewer.sources(), QStringList { "file://" + movie });
    EXPECT_EQ(viewer.terminate(), 0);
}

// With the fake headset runtime: View in HMD is offered within 3 s; H turns the window into the
// opaque information screen over a bar without its seek bar; at the movie's end "Play it again"
// starts it over; with the headset unplugged, H still returns to the window view.
TEST_F(MainWindowProgram, HeadsetViewWithTheFakeRuntime)
{
    const QString script = m_folder.path() + "/headset";
    // No second screen: the headset window has nowhere to go and covers nothing.
    ASSERT_TRUE(writeFile(script, "count 1\ndisplay 1\ndraw 0\n"));
    Viewer viewer;
    viewer.environment().insert("VEXO_HMD_RUNTIME", VEXO_FAKE_HMD);
    viewer.environment().insert("VEXO_FAKE_HMD_SCRIPT", script);
    Watch watch(viewer, { "hmdItem.enabled", "player.viewInHMD", "playItem.deviceFound", "playItAgain.opacity",
                            "playItAgain.scene", "seeker.scene", "infoView.visible" });
    viewer.start({ media("still_2048x1024.mp4") });
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(viewer.waitFor([&] { return watch.value("hmdItem.enabled") == "true"; }, 6000));
    const qint64 offered = watch.firstTime("hmdItem.enabled", "true");
    std::printf("[ headset  ] View in HMD enabled %lld ms after the window appeared\n", offered);
    EXPECT_LE(offered, testtime::ms(3500));
    ASSERT_TRUE(viewer.waitFor([&] { return !viewer.playback().isEmpty() && viewer.playback().last().startsWith("1 "); }));
    // Pixels unlike the first of the picture.
    const auto unlike = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += picture.pixelColor(x, y) != picture.pixelColor(0, 0);
        return count;
    };
    // Each picture is shot again until it shows what it should: a frame reaches the X server some
    // time after the change that asks for it.
    const QRectF area = areaOf(window);
    ASSERT_TRUE(viewer.waitFor([&] { return placed(watch.rect("seeker"), area); }));
    const QRect seeker = watch.rect("seeker").toAlignedRect();
    QImage windowView;
    EXPECT_TRUE(viewer.waitFor([&] {
        windowView = shot(window, m_folder.path() + "/window_view.png");
        return unlike(windowView.copy(seeker)) > 50;
    })) << "no seek bar in the window view";

    key(window, "h");
    ASSERT_TRUE(viewer.waitFor([&] { return watch.value("infoView.visible") == "true"; }));
    // Opaque: the picture's pixels give way to the screen's green; the seek bar's place is bare.
    const QColor green(0x5E, 0x8E, 0x3F);
    QImage headsetView;
    viewer.waitFor([&] {
        headsetView = shot(window, m_folder.path() + "/headset_view.png");
        return headsetView.pixelColor(60, 120) == green && unlike(headsetView.copy(seeker)) == 0;
    });
    EXPECT_EQ(headsetView.pixelColor(60, 120), green);
    EXPECT_GT(differingPixels(windowView.copy(seeker), headsetView.copy(seeker)), 50);
    EXPECT_EQ(unlike(headsetView.copy(seeker)), 0) << "the seek bar shows in the headset view";

    // Played to its end: the end screen, whose button starts the movie over.
    key(window, "space");
    ASSERT_TRUE(viewer.waitFor([&] {
        const QStringList lines = viewer.playback();
        return watch.value("playItAgain.opacity") == "1" && lines.last().section(' ', 2, 2) == "0";
    }, 15000));
    const QRect button = watch.rect("playItAgain").toAlignedRect();
    QImage ended;
    EXPECT_TRUE(viewer.waitFor([&] {
        ended = shot(window, m_folder.path() + "/end_of_movie.png").copy(button);
        return unlike(ended) > 200;
    })) << "no button at the end";
    const int played = viewer.playback().size();
    click(originOf(window) + button.center());
    EXPECT_TRUE(viewer.waitFor([&] {
        const QStringList lines = viewer.playback().mid(played);
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) {
            return l.section(' ', 1, 1).toLongLong() < 1000 && l.section(' ', 2, 2) == "1";
        });
    })) << viewer.playback().mid(played).join(" | ").toStdString();
    EXPECT_TRUE(viewer.waitFor([&] { return watch.value("playItAgain.opacity") == "0"; }));
    // The button's place: its frame and label at the end, bare once the movie plays again.
    QImage again;
    viewer.waitFor([&] {
        again = shot(window, m_folder.path() + "/played_again.png").copy(button);
        return differingPixels(ended, again) > 200;
    });
    EXPECT_GT(differingPixels(ended, again), 200);

    // Unplugged: the device goes, the headset view can still be left.
    ASSERT_TRUE(writeFile(script, "count 0\ndisplay 1\ndraw 0\n"));
    ASSERT_TRUE(viewer.waitFor([&] { return watch.value("playItem.deviceFound") == "false"; }, 8000));
    EXPECT_EQ(watch.value("hmdItem.enabled"), "true");
    key(window, "h");
    EXPECT_TRUE(viewer.waitFor([&] { return watch.value("player.viewInHMD") == "false"; }));
    EXPECT_EQ(viewer.terminate(), 0);
}

// Without a headset runtime the bar's HMD button opens the warning, whose "Setup guide" hands the
// guide's headset section to the desktop's opener (a fake xdg-open first on PATH).
TEST_F(MainWindowProgram, WithoutARuntimeTheHeadsetButtonWarns)
{
    Viewer viewer;
    viewer.scriptMovies();
    viewer.environment().insert("VEXO_HMD_RUNTIME", m_folder.path() + "/no-runtime.so");
    const QString record = m_folder.path() + "/xdg-open.args";
    viewer.environment().insert("VEXO_XDG_RECORD", record);
    viewer.environment().insert("PATH", QStringLiteral(VEXO_FAKE_LAUNCHER_DIR) + ':' + qEnvironmentVariable("PATH"));
    Watch watch(viewer, { "hmdButton.scene", "hmdNotActiveDialog.active", "hmdNotActiveDialog/buttonRow.scene",
                            "playbackControl.opacity" });
    viewer.start({ media("still_2048x1024.mp4") });
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    const QRectF area = areaOf(window);
    ASSERT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty() && placed(watch.rect("hmdButton"), area); }))
        << "button at " << watch.rect("hmdButton").x() << ',' << watch.rect("hmdButton").y();
    ::usleep(1000000);
    // Active before the click, as the window a user works in is: without a window manager, the
    // Window menu would otherwise raise the window it activates over the warning.
    xdotool({ "windowfocus", "--sync", window });
    // A hidden bar takes no clicks: the pointer over it shows it first.
    const QPoint button = originOf(window) + watch.rect("hmdButton").center().toPoint();
    xdotool({ "mousemove", "--sync", QString::number(button.x()), QString::number(button.y()) });
    ASSERT_TRUE(viewer.waitFor([&] { return watch.value("playbackControl.opacity") == "1"; }));
    click(button);
    ASSERT_TRUE(viewer.waitFor([&] { return watch.value("hmdNotActiveDialog.active") == "true"; }))
        << "clicked at " << button.x() << ',' << button.y() << ", button now at "
        << watch.rect("hmdButton").center().x() << ',' << watch.rect("hmdButton").center().y()
        << " in the window, bar " << watch.value("playbackControl.opacity").toStdString();
    QString dialog;
    ASSERT_TRUE(viewer.waitFor([&] {
        dialog = otherWindow(viewer, window);
        return !dialog.isEmpty() && !watch.rect("hmdNotActiveDialog/buttonRow").isEmpty();
    })) << "no warning";
    ::usleep(500000);
    shot(dialog, m_folder.path() + "/warning.png");
    // "Setup guide" is the first of the row's two buttons, 200 px wide.
    const QRectF row = watch.rect("hmdNotActiveDialog/buttonRow");
    click(originOf(dialog) + QPoint(int(row.x()) + 100, int(row.center().y())));
    ASSERT_TRUE(viewer.waitFor([&] { return QFileInfo::exists(record); }))
        << "clicked at " << originOf(dialog).x() << ',' << originOf(dialog).y() << " + " << row.x() << ','
        << row.y() << "; warning active " << watch.value("hmdNotActiveDialog.active").toStdString();
    const QList<QByteArray> args = readFile(record).split('\0');
    ASSERT_EQ(args.size(), 2) << readFile(record).toStdString();
    const QUrl url(QString::fromUtf8(args[0]));
    EXPECT_EQ(url.fragment(), "oculus");
    EXPECT_EQ(QFileInfo(url.toLocalFile()).canonicalFilePath(),
        QFileInfo(QFileInfo(QStringLiteral(VEXO_VIEWER_TEST_COPY)).path() + "/../Resources/index.html").canonicalFilePath());
    EXPECT_TRUE(viewer.waitFor([&] { return watch.value("hmdNotActiveDialog.active") == "false"; }));
    EXPECT_EQ(viewer.terminate(), 0);
}

} // namespace
