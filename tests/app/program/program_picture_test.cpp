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
    const QString window = programtest::startFullSize(
        viewer, programtest::media("still_2048x1024.mp4"), [&] { return !viewer.sources().isEmpty(); }, 0);
    ASSERT_FALSE(window.isEmpty());
    const double db = programtest::straightAheadPsnr(viewer, window, 35.0);
    std::printf("[ picture  ] program, still frame straight ahead: %.2f dB\n", db);
    EXPECT_GE(db, 35.0);
    EXPECT_EQ(viewer.terminate(), 0);
}

} // namespace
