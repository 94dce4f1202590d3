// Releasing the engine: a Loader drops the playing item again and again. Every engine call into
// OpenGL must find a context current, every name the engine made must be deleted once the item is
// gone, and the item's own frame buffer must not pile up. A movie given up for another lets go of
// its decoder's buffers at once.
#include "gl_guard.h"
#include "player_support.h"

#include <player/PlayItem.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRunnable>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

using playertest::GLGuard;
using playertest::ScriptedMovie;
using playertest::TestWindow;
using playertest::waitFor;

// Frame buffer names alive in the window's context, counted on its render thread.
std::atomic<int> s_framebuffers { -1 };
int liveFramebuffers(QQuickWindow* window)
{
    s_framebuffers = -1;
    window->scheduleRenderJob(QRunnable::create([] {
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        int n = 0;
        for (GLuint name = 1; name < 2048; ++name)
            n += gl->glIsFramebuffer(name) ? 1 : 0;
        s_framebuffers = n;
    }),
        QQuickWindow::NoStage);
    waitFor([] { return s_framebuffers >= 0; }, 5000);
    return s_framebuffers;
}

// Buffer names made by the engine and not deleted.
int liveBuffers()
{
    const std::string live = GLGuard::liveNames();
    const size_t at = live.find("buffers ");
    return at == std::string::npos ? 0 : std::atoi(live.c_str() + at + 8);
}

// A new source stops the playing movie on the render thread between two frames, and the engine
// draws again only once the next movie has loaded: the decoder's buffers go with that stop, not
// with the next movie's first frame. After a switch to a file that cannot be loaded they used to
// stay until the window closed. The real engine plays a movie made by ffmpeg.
TEST(PlayItemRelease, AMovieGivenUpForAnotherLetsGoOfItsDecodersBuffers)
{
    playertest::app();
    ASSERT_TRUE(GLGuard::install());
    TestWindow w(playertest::playerWindow(QString()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    // The engine and its target come with the first frame.
    ASSERT_TRUE(waitFor([] { return GLGuard::namesMade() > 0; }));
    const int before = liveBuffers();
    player->setSource(playertest::movie("plain.mp4"));
    ASSERT_TRUE(waitFor([&] { return player->isPlaying() && player->elapsed() >= 100; }));
    const int playing = liveBuffers();
    EXPECT_GE(playing, before + 32) << GLGuard::liveNames();
    player->setSource(QStringLiteral("no such movie.mp4"));
    ASSERT_TRUE(waitFor([&] { return !player->loaded(); }));
    // The stop came in the same frame as the refused load.
    EXPECT_LE(liveBuffers(), playing - 32) << GLGuard::liveNames();
    w.close();
    EXPECT_EQ(GLGuard::liveNames(), "");
    EXPECT_EQ(GLGuard::callsWithoutContext(), 0u) << GLGuard::callsWithoutContextSummary();
}

TEST(PlayItemRelease, ALoaderDropsThePlayingItemTwentyTimes)
{
    playertest::app();
    ASSERT_TRUE(GLGuard::install());
    ScriptedMovie scripted;
    TestWindow w(playertest::loaderWindow(playertest::movie()));
    auto* loader = w.find<QQuickItem>("loader");
    ASSERT_TRUE(loader) << w.errors().toStdString();

    int framebuffers = -1;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        loader->setProperty("active", true);
        auto* player = qobject_cast<PlayItem*>(loader->property("item").value<QObject*>());
        ASSERT_TRUE(player);
        const int prepared = ScriptedMovie::framesPrepared();
        ASSERT_TRUE(waitFor([&] { return player->isPlaying() && ScriptedMovie::framesPrepared() > prepared + 2; }));
        loader->setProperty("active", false);
        // The engine goes at the next frame, with everything it made.
        ASSERT_TRUE(waitFor([] { return GLGuard::liveNames().empty(); })) << GLGuard::liveNames();
        const int now = liveFramebuffers(w.window());
        if (round == 0)
            framebuffers = now;
        EXPECT_EQ(now, framebuffers);
    }
    EXPECT_EQ(ScriptedMovie::made(), 20);
    w.close();
    EXPECT_GT(GLGuard::namesMade(), 0u);
    EXPECT_EQ(GLGuard::liveNames(), "");
    EXPECT_EQ(GLGuard::callsWithoutContext(), 0u) << GLGuard::callsWithoutContextSummary();
}

TEST(PlayItemRelease, AClosedWindowTakesThePlayingEngineWithIt)
{
    playertest::app();
    ASSERT_TRUE(GLGuard::install());
    ScriptedMovie scripted;
    TestWindow w(playertest::playerWindow(playertest::movie()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying() && ScriptedMovie::framesPrepared() > 2; }));
    w.close();
    EXPECT_EQ(GLGuard::liveNames(), "");
    EXPECT_EQ(GLGuard::callsWithoutContext(), 0u) << GLGuard::callsWithoutContextSummary();
}

} // namespace
