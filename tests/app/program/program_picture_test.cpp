// The whole program shows the movie: a 2048 x 1024 window (from its settings) playing the still test
// frame, screenshot through the X server, against the engine's own rendering of that frame through
// the player item's eye surface, outside the overlay.
#include "picture_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using programtest::Viewer;

TEST(ViewerPicture, ShowsTheStillFrameItPlays)
{
    qputenv("LC_ALL", "C.UTF-8");
    Viewer viewer;
    viewer.scriptMovies();
    viewer.seedSettings("[commonSettings]\nx=0\ny=0\nwidth=2048\nheight=1024\n");
    viewer.start({ programtest::media("still_2048x1024.mp4") });
    const QString window = viewer.window();
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
    // A few frames for the picture to settle.
    ::usleep(1500000);
    QTemporaryDir dir;
    const QImage shot = programtest::screenshot(window, dir.path(), "still");
    ASSERT_EQ(shot.size(), QSize(2048, 1024));
    const std::vector<uint8_t> reference = programtest::straightAheadReference(dir.path());
    ASSERT_EQ(reference.size(), size_t(2048) * 1024);
    const double db = scenetest::psnr(programtest::lumaOf(shot), reference, programtest::outsideTheOverlay());
    std::printf("[ picture  ] program, still frame straight ahead: %.2f dB\n", db);
    EXPECT_GE(db, 35.0);
    EXPECT_EQ(viewer.terminate(), 0);
}

} // namespace
