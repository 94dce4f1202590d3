// The player screen in the whole program (its test copy) on a display of its own, driven through the
// X server with xdotool: the ten-second movie of one colour a second (one pixel tells the second
// shown) is started, played with Space, paused with the bar's button, sought by dragging the seek
// handle, and the bar hides when the pointer leaves; a text file named x.mp4 shows the error dialog,
// which Escape closes. The window is 2048 x 1024 at the screen's corner: the picture fills it below
// the menu bar, the bar its bottom 72 rows. Tests that need movies to play skip while the engine
// refuses to load them.
#include "main_window_support.h"
#include "time_scale.h"
#include "viewer_process.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using programtest::output;
using programtest::Viewer;

constexpr int kWidth = 2048;
constexpr int kHeight = 1024;
// A pixel of the picture clear of the start view, the bar and the overlay.
constexpr int kPictureX = 400;
constexpr int kPictureY = 250;

// The movie's colour in each second.
const QColor kSeconds[] = { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0),
    QColor(0, 255, 255), QColor(255, 0, 255), QColor(255, 255, 255), QColor(128, 128, 128),
    QColor(255, 165, 0), QColor(128, 0, 128) };

QImage screenshot(const QString& window)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/shot.png";
    output("import", { "-window", window, file });
    return QImage(file);
}

// The second whose colour is nearest to the pixel's; -1 for none within reach.
int secondOf(QColor pixel)
{
    int best = -1;
    int bestDistance = 60 * 60 * 3;
    for (int i = 0; i < 10; ++i) {
        const int dr = pixel.red() - kSeconds[i].red();
        const int dg = pixel.green() - kSeconds[i].green();
        const int db = pixel.blue() - kSeconds[i].blue();
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// The picture's pixel in the last screenshot, named when a check fails.
QString lastPixel;

// -2 when no screenshot could be taken: a failed one is taken again a few times first.
int secondShown(const QString& window)
{
    QImage shot = screenshot(window);
    for (int again = 0; shot.isNull() && again < 4; ++again)
        shot = screenshot(window);
    if (shot.isNull())
        return -2;
    const QColor pixel = shot.pixelColor(kPictureX, kPictureY);
    lastPixel = pixel.name();
    return secondOf(pixel);
}

// The bar shows: its strip is darker than the picture just above it.
bool barShown(const QString& window)
{
    const QImage shot = screenshot(window);
    if (shot.isNull())
        return false;
    const QColor above = shot.pixelColor(1400, kHeight - 120);
    const QColor bar = shot.pixelColor(1400, kHeight - 10);
    return bar.lightness() < above.lightness() / 2;
}

struct State {
    bool loaded = false;
    qulonglong elapsed = 0;
    bool playing = false;
    bool paused = false;
};

State stateOf(const Viewer& viewer)
{
    const QStringList lines = viewer.playback();
    if (lines.isEmpty())
        return {};
    const QStringList f = lines.last().split(' ');
    if (f.size() != 4)
        return {};
    return { f[0] == "1", f[1].toULongLong(), f[2] == "1", f[3] == "1" };
}

void xdotool(const QStringList& args)
{
    output("xdotool", args);
}

void key(const QString& window, const QString& name)
{
    // No window manager gives the focus: it is taken before each key.
    xdotool({ "windowfocus", "--sync", window });
    xdotool({ "key", "--window", window, name });
}

// Starts the viewer on movie in a 2048 x 1024 window at the screen's corner; the window, or an
// empty text when none appeared.
QString start(Viewer& viewer, const QString& movie, const QString& folder = QString())
{
    viewer.seedSettings("[commonSettings]\nx=0\ny=0\nwidth=2048\nheight=1024\n");
    viewer.start({ movie }, folder);
    return viewer.window();
}

bool engineLoadsMovies()
{
    Viewer viewer;
    if (start(viewer, programtest::media("seconds_10.mp4")).isEmpty())
        return false;
    const bool loaded
        = viewer.waitFor([&] { return stateOf(viewer).loaded || !viewer.statuses().isEmpty(); }, 8000)
        && viewer.statuses().isEmpty();
    viewer.terminate();
    return loaded;
}

#define SKIP_UNLESS_THE_ENGINE_PLAYS()                                                                       \
    do {                                                                                                     \
        static const bool plays = engineLoadsMovies();                                                       \
        if (!plays)                                                                                          \
            GTEST_SKIP() << "the engine does not load movies yet";                                           \
    } while (false)

class PlayerScreenProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("LC_ALL", "C.UTF-8");
        // The pointer starts away from the window.
        xdotool({ "mousemove", "2500", "1400" });
    }

    // Starts the movie and waits until it is loaded; false when it was not.
    bool startMovie(Viewer& viewer, QString& window)
    {
        window = start(viewer, programtest::media("seconds_10.mp4"));
        return !window.isEmpty() && viewer.waitFor([&] { return stateOf(viewer).loaded; });
    }
};

TEST_F(PlayerScreenProgram, StartsAtTheFirstSecondPlaysWithSpaceAndPausesWithTheButton)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    Viewer viewer;
    programtest::Watch watch(viewer, { "playbackControl.opacity" });
    QString window;
    ASSERT_TRUE(startMovie(viewer, window));
    // The start view fades out in 200 ms, and a frame reaches the X server some time after it is
    // drawn: each picture is shot again until it shows what it should.
    int shown = -1;
    viewer.waitFor([&] { return (shown = secondShown(window)) == 0; });
    EXPECT_EQ(shown, 0) << "pixel " << lastPixel.toStdString();
    EXPECT_FALSE(stateOf(viewer).playing);

    // Paused by the program's clock a second or more in, well before the movie's end: a screenshot
    // can take seconds on a loaded machine.
    key(window, "space");
    EXPECT_TRUE(viewer.waitFor([&] { return stateOf(viewer).playing; }, 3000));
    EXPECT_TRUE(viewer.waitFor([&] { return stateOf(viewer).elapsed >= 1000; }, 5000));
    // The play/pause button: 12 + 50 + 12 px in, the bar's middle, once the bar shows.
    xdotool({ "mousemove", "--window", window, "99", QString::number(kHeight - 36) });
    EXPECT_TRUE(viewer.waitFor([&] { return watch.value("playbackControl.opacity") == "1"; }, 3000));
    xdotool({ "click", "1" });
    EXPECT_TRUE(viewer.waitFor([&] { return stateOf(viewer).paused; }, 3000));
    // Shot once the picture shows the second it paused in (a second or later: it played), then
    // again after a while.
    const int at = int(stateOf(viewer).elapsed / 1000);
    int paused = -1;
    viewer.waitFor([&] { return (paused = secondShown(window)) == at; }, 5000);
    ::usleep(1500000);
    const int held = secondShown(window);
    std::printf("[ player   ] paused by the button: second %d, 1.5 s later second %d\n", paused, held);
    EXPECT_GE(paused, 1);
    EXPECT_EQ(held, paused);
    EXPECT_TRUE(stateOf(viewer).paused);
    EXPECT_EQ(viewer.statuses(), QStringList());
    EXPECT_EQ(viewer.terminate(), 0);
}

TEST_F(PlayerScreenProgram, DraggingTheSeekHandleToTheMiddleSeeksAndKeepsItPaused)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    Viewer viewer;
    QString window;
    ASSERT_TRUE(startMovie(viewer, window));
    int shown = -1;
    viewer.waitFor([&] { return (shown = secondShown(window)) == 0; });
    EXPECT_EQ(shown, 0) << "pixel " << lastPixel.toStdString();
    // The seek slider runs from x 124 to 1712; its handle's centre from 153.5 (at 0) to 1682.5.
    const QString y = QString::number(kHeight - 36);
    xdotool({ "mousemove", "--window", window, "153", y });
    xdotool({ "mousedown", "1" });
    for (int x = 254; x <= 918; x += 83)
        xdotool({ "mousemove", "--window", window, QString::number(x), y });
    xdotool({ "mousemove", "--window", window, "918", y });
    ::usleep(200000);
    xdotool({ "mouseup", "1" });

    // The middle of the slider is half the last frame's time (the movie's duration as the engine
    // reads it: the start of its last frame); the seek shows the first frame at or after it.
    const auto middle = [&] { return stateOf(viewer).elapsed >= 4900 && stateOf(viewer).elapsed <= 5000; };
    EXPECT_TRUE(viewer.waitFor(middle, 3000)) << stateOf(viewer).elapsed;
    int landed = -1;
    viewer.waitFor([&] { return (landed = secondShown(window)) == 4; });
    const State after = stateOf(viewer);
    std::printf("[ player   ] drag released at the middle: %llu ms, second %d, %s\n", after.elapsed, landed,
        after.paused ? "paused" : "not paused");
    EXPECT_EQ(landed, 4);
    EXPECT_TRUE(after.paused);
    EXPECT_TRUE(middle()) << stateOf(viewer).elapsed;

    // On from there, not from elsewhere. The first position the item reports after Space is the
    // middle's, at most a frame on; the first one that moves on lies no further from it than the
    // time since Space allows (the program's clock runs no faster than the test's), with a frame
    // for the one drawn early and a frame's rounding. Every later report lies after the middle,
    // and the next second the picture shows (a screenshot can take seconds on a loaded machine)
    // is a later one.
    constexpr qulonglong kFrameMs = 34;
    const int before = viewer.playback().size();
    QElapsedTimer sinceSpace;
    sinceSpace.start();
    key(window, "space");
    const auto movedOn = [&] {
        for (const QString& line : viewer.playback().mid(before)) {
            if (line.section(' ', 1, 1).toULongLong() != after.elapsed)
                return line.section(' ', 1, 1).toULongLong();
        }
        return qulonglong(0);
    };
    EXPECT_TRUE(viewer.waitFor([&] { return movedOn() != 0; }, 5000));
    const qint64 movedWithinMs = sinceSpace.elapsed();
    EXPECT_TRUE(viewer.waitFor([&] { return stateOf(viewer).playing; }, 3000));
    const QStringList reports = viewer.playback().mid(before);
    ASSERT_FALSE(reports.isEmpty());
    const qulonglong first = reports.first().section(' ', 1, 1).toULongLong();
    std::printf("[ player   ] after Space: first reported %llu ms, first moved on %llu ms within %lld ms\n",
        first, movedOn(), movedWithinMs);
    EXPECT_LE(first, 5000 + kFrameMs) << reports.first().toStdString();
    EXPECT_LE(movedOn(), after.elapsed + qulonglong(movedWithinMs) + 2 * kFrameMs) << movedWithinMs << " ms";
    int on = -1;
    viewer.waitFor([&] { return (on = secondShown(window)) >= 0 && on != 4; });
    std::printf("[ player   ] playing on from there: second %d\n", on);
    EXPECT_GE(on, 5) << "pixel " << lastPixel.toStdString();
    for (const QString& line : viewer.playback().mid(before))
        EXPECT_GE(line.section(' ', 1, 1).toLongLong(), 4900) << line.toStdString();
    EXPECT_EQ(viewer.terminate(), 0);
}

TEST_F(PlayerScreenProgram, BarHidesWhenThePointerLeavesAndReturnsAtTheBottomEdge)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    Viewer viewer;
    programtest::Watch watch(viewer, { "containerMouseArea.containsMouse", "playbackControl.opacity" });
    QString window;
    ASSERT_TRUE(startMovie(viewer, window));
    xdotool({ "mousemove", "--window", window, "1024", "500" });
    EXPECT_TRUE(viewer.waitFor([&] { return barShown(window); }, testtime::ms(15000)));
    // Out of the window (the screen is 2560 x 1440). Timed by the program's own clock: a
    // screenshot of the whole window can take a second on a loaded machine.
    xdotool({ "mousemove", "2400", "1300" });
    EXPECT_TRUE(
        viewer.waitFor([&] { return watch.value("playbackControl.opacity") == "0"; }, testtime::ms(15000)));
    qint64 left = -1;
    for (const auto& change : watch.changes("containerMouseArea.containsMouse"))
        left = change.second == "false" ? change.first : left;
    qint64 gone = -1;
    for (const auto& change : watch.changes("playbackControl.opacity"))
        gone = gone < 0 && change.first >= left && change.second == "0" ? change.first : gone;
    std::printf("[ player   ] bar gone %lld ms after the pointer left\n", gone - left);
    EXPECT_GE(left, 0);
    EXPECT_LT(gone - left, testtime::ms(1500));
    EXPECT_TRUE(viewer.waitFor([&] { return !barShown(window); }, testtime::ms(15000)));
    xdotool({ "mousemove", "--window", window, "1024", QString::number(kHeight - 5) });
    EXPECT_TRUE(viewer.waitFor([&] { return barShown(window); }, testtime::ms(15000)));
    EXPECT_EQ(viewer.terminate(), 0);
}

TEST_F(PlayerScreenProgram, ATextFileNamedMp4ShowsTheErrorDialogAndEscapeClosesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(programtest::writeFile(dir.path() + "/x.mp4", "not a movie\n"));
    Viewer viewer;
    const QString window = start(viewer, "x.mp4", dir.path());
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(viewer.waitFor([&] { return !viewer.statuses().isEmpty(); }));
    EXPECT_TRUE(viewer.statuses().first().startsWith("Error in loading"))
        << viewer.statuses().first().toStdString();

    // The dialog is the program's second visible window. A search that does not find the main
    // window failed (as it can when another test's window goes in the middle of it) and counts
    // for nothing, so an empty answer cannot pass for a closed dialog.
    const auto others = [&](QStringList& list) {
        list = output("xdotool", { "search", "--onlyvisible", "--pid", QString::number(viewer.pid()) })
                    .split('\n', Qt::SkipEmptyParts);
        return list.removeAll(window) > 0;
    };
    QStringList found;
    ASSERT_TRUE(viewer.waitFor([&] { return others(found) && found.size() == 1; }, 5000));
    const QString dialog = found.first();
    const QRect area = programtest::Viewer::geometry(dialog);
    ASSERT_GT(area.width(), 200);
    // The dialog draws its light background over the black window (shot again until it shows).
    // Kept in the build tree for a look.
    QDir().mkpath(QStringLiteral(VEXO_PLAYER_SHOTS));
    QImage screen;
    viewer.waitFor([&] {
        output("import", { "-window", "root", QStringLiteral(VEXO_PLAYER_SHOTS "/load_error_dialog.png") });
        screen = QImage(QStringLiteral(VEXO_PLAYER_SHOTS "/load_error_dialog.png"));
        return !screen.isNull() && screen.pixelColor(area.center()).lightness() > 40;
    }, 5000);
    ASSERT_FALSE(screen.isNull());
    const QColor middle = screen.pixelColor(area.center());
    std::printf("[ player   ] error dialog %dx%d at %d,%d, middle %s\n", area.width(), area.height(),
        area.x(), area.y(), qPrintable(middle.name()));
    EXPECT_GT(middle.lightness(), 40);

    key(dialog, "Escape");
    EXPECT_TRUE(viewer.waitFor([&] { return others(found) && found.isEmpty(); }, 5000));
    // The start view stays: its button and descriptor over the black picture area.
    QImage after;
    int lit = 0;
    viewer.waitFor([&] {
        after = screenshot(window);
        lit = 0;
        for (int y = 440; y < 580 && !after.isNull(); ++y) {
            for (int x = 870; x < 1180; ++x)
                lit += after.pixelColor(x, y).lightness() > 100;
        }
        return lit > 500;
    }, 5000);
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(lit, 500);
    EXPECT_EQ(after.pixelColor(kPictureX, kPictureY).lightness(), 0);
    EXPECT_FALSE(stateOf(viewer).loaded);
    EXPECT_EQ(viewer.terminate(), 0);
}

} // namespace
