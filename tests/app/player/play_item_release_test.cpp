// Releasing the engine: a Loader drops the playing item again and again. Every engine call into
// OpenGL must find a context current, every name the engine made must be deleted once the item is
// gone, and the item's own frame buffer must not pile up.
#include "gl_guard.h"
#include "player_support.h"

#include <player/PlayItem.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRunnable>

#include <gtest/gtest.h>

#include <atomic>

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
