// The player item in a window, over the real engine with a scripted movie: sources and loads,
// playback state as properties, seeking, the end of the movie with and without looping, messages
// for refused and failed loads, and calls made before the engine exists.
#include "player_support.h"

#include <player/PlayItem.h>

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using playertest::ScriptedMovie;
using playertest::TestWindow;
using playertest::waitFor;

using playertest::movie;
using playertest::playerWindow;

TEST(PlayItem, RewritesSourcesAndLoadsEachNewOneAtTheNextFrame)
{
    playertest::app();
    ScriptedMovie scripted;
    QTemporaryDir dir;
    const QString moviePath = dir.filePath("m v.mp4");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(playertest::media("plain.mp4")), moviePath));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());

    TestWindow w(playerWindow(QString()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    // Records loaded only when it differs from the last entry, so only the transitions between
    // loaded and not loaded are kept.
    QList<bool> history; // loaded at each change, repeats folded
    QObject::connect(player, &PlayItem::loadedChanged, [&] {
        if (history.isEmpty() || history.last() != player->loaded())
            history << player->loaded();
    });
    struct Case {
        const char* tag;
        QString set;
        QString stored;
        int loads; // providers made in all so far
        bool loaded;
    };
    const Case cases[] = {
        { "relative name of a file", "m v.mp4", "file://" + moviePath, 1, true },
        { "the same plain name again", "m v.mp4", "file://" + moviePath, 2, true },
        { "a file:// text", "file://" + moviePath, "file://" + moviePath, 2, true },
        { "that text again", "file://" + moviePath, "file://" + moviePath, 2, true },
        { "a name of no file", "no such.mp4", "file://no such.mp4", 2, false },
        { "empty: stops, loads nothing", "", "", 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        player->setSource(c.set);
        EXPECT_EQ(player->source(), c.stored);
        // Waits for the expected provider count and loaded state. The following 100 ms wait must
        // then see no further provider, so a late extra load fails the case.
        EXPECT_TRUE(waitFor([&] { return ScriptedMovie::made() == c.loads && player->loaded() == c.loaded; }));
        EXPECT_FALSE(waitFor([&] { return ScriptedMovie::made() != c.loads; }, 100));
    }
    // The second load stopped the first movie, so loaded went false in between.
    EXPECT_EQ(history, (QList<bool> { true, false, true, false }));
    // Puts back the directory the other tests in the process expect.
    QDir::setCurrent(previous);
}

TEST(PlayItem, PlaysSeeksAndLoopsAtTheEnd)
{
    mediatest::Script script;
    script.framesUntilEnd = 90; // 33 ms each: the end comes at the 3000 ms duration
    ScriptedMovie scripted(script);
    TestWindow w(playerWindow(movie()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    EXPECT_TRUE(player->loaded());
    EXPECT_FALSE(player->isPaused());
    EXPECT_EQ(player->duration(), 3000u);
    EXPECT_EQ(player->fps(), 30);

    // Beyond the end: clamped to the duration, and the movie ends there.
    QSignalSpy elapsed(player, &PlayItem::elapsedChanged);
    // The seek is clamped synchronously: elapsed reads 3000 at once and elapsedChanged fires
    // exactly once.
    player->seekTo(60000);
    EXPECT_EQ(player->elapsed(), 3000u);
    EXPECT_EQ(elapsed.size(), 1);
    // Reaching the end stops playing without pausing, so the end is a state of its own, apart from
    // pause.
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); }));
    EXPECT_FALSE(player->isPaused());
    EXPECT_EQ(player->elapsed(), 3000u);

    // Not looping, the end stays the end; resume starts again from 0.
    player->resume();
    EXPECT_TRUE(waitFor([&] { return player->isPlaying(); }));
    // Resuming from the end starts over: elapsed must be strictly between 0 and 3000.
    EXPECT_TRUE(waitFor([&] { return player->elapsed() > 0 && player->elapsed() < 3000; }));

    // Looping, the end seeks to 0 and plays on without anyone asking.
    player->setLoop(true);
    // The spy exists before the seek so it catches the change in isPlaying when the loop restarts.
    // The wait needs that change, playback running again and elapsed back below 3000.
    QSignalSpy playing(player, &PlayItem::isPlayingChanged);
    player->seekTo(3000);
    ASSERT_TRUE(waitFor([&] { return playing.size() > 0 && player->isPlaying() && player->elapsed() < 3000; }));
    const int prepared = ScriptedMovie::framesPrepared();
    // Playback continues after the loop: more than 3 further frames are prepared.
    EXPECT_TRUE(waitFor([&] { return ScriptedMovie::framesPrepared() > prepared + 3; }));

    player->pause();
    EXPECT_TRUE(waitFor([&] { return player->isPaused(); }));
    player->stop();
    // Stopping unloads the movie, unlike pausing.
    EXPECT_TRUE(waitFor([&] { return !player->loaded(); }));
}

// Each case gets a new script, scripted movie and window, so an error from one case cannot reach
// the next. Sources refused before any load yield a message naming the source; errors the provider
// reports yield "Error in loading file". In every case exactly one message is expected and the
// item never loads.
TEST(PlayItem, ReportsRefusedAndFailedLoads)
{
    struct Case {
        const char* tag;
        QString source;
        KVR::Error loadError; // reported later by the provider thread
        QString message;
    };
    // An absolute file URL under the media folder, to a file that does not exist.
    const QString missing = QString::fromStdString("file://" + playertest::media("missing.mp4"));
    const Case cases[] = {
        { "missing file", missing, KVR::OK, "Error in loading: " + missing },
        { "not a movie name", "file:///tmp/x.mov", KVR::OK, "Error in loading: file:///tmp/x.mov" },
        { "streaming", "file:///tmp/x.mpd.mp4", KVR::OK, "Error in loading: file:///tmp/x.mpd.mp4" },
        { "unreadable file", movie(), KVR::Error(401), "Error in loading file" },
        { "content not supported", movie(), KVR::Error(403), "Error in loading file" },
        { "not available", movie(), KVR::Error(300), "Error in loading file" },
        { "out of memory", movie(), KVR::Error(100), "Error in loading file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        mediatest::Script script;
        script.loadError = c.loadError;
        ScriptedMovie scripted(script);
        TestWindow w(playerWindow(QString()));
        auto* player = w.find<PlayItem>("player");
        ASSERT_TRUE(player) << w.errors().toStdString();
        QSignalSpy messages(player, &PlayItem::statusMessage);
        player->setSource(c.source);
        ASSERT_TRUE(waitFor([&] { return messages.size() == 1; })) << messages.size();
        EXPECT_EQ(messages[0][0].toString(), c.message);
        // For 300 ms after the message there must be no second message and no late load.
        EXPECT_FALSE(waitFor([&] { return messages.size() > 1 || player->loaded(); }, 300));
    }
}

// The engine reports a sound it refuses while the load is in flight, and then plays the movie
// without it: no load error, the picture plays.
TEST(PlayItem, ASoundRefusedWhileLoadingIsNoLoadError)
{
    const struct {
        const char* tag;
        KVR::Error error;
    } cases[] = {
        { "suite-format sound", KVR::CONTENT_NOT_SUPPORTED },
        { "no post-processing for the sound", KVR::NOT_INITIALIZED },
        { "spatial layout not supported", KVR::NOT_AVAILABLE },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        mediatest::Script script;
        script.soundError = c.error;
        ScriptedMovie scripted(script);
        TestWindow w(playerWindow(QString()));
        auto* player = w.find<PlayItem>("player");
        ASSERT_TRUE(player) << w.errors().toStdString();
        QSignalSpy messages(player, &PlayItem::statusMessage);
        player->setSource(movie());
        // The sound error is set in the script, yet playback must start and elapsed time must
        // advance.
        EXPECT_TRUE(waitFor([&] { return player->isPlaying() && player->elapsed() > 0; }));
        // When the check fails, the first message is printed; value() gives an empty text when
        // there is none.
        EXPECT_EQ(messages.size(), 0) << messages.value(0).value(0).toString().toStdString();
    }
}

TEST(PlayItem, ErrorsAfterTheLoadAreNotLoadErrors)
{
    ScriptedMovie scripted;
    TestWindow w(playerWindow(movie()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player);
    ASSERT_TRUE(waitFor([&] { return player->loaded(); }));
    QSignalSpy messages(player, &PlayItem::statusMessage);
    // Calls the error slot directly, as the engine would after a completed load. Two errors in a
    // row must yield a single message.
    player->onErrorOccurred(VEXO::Result::DECODE_FAILED);
    player->onErrorOccurred(VEXO::Result::NOT_AVAILABLE);
    ASSERT_TRUE(waitFor([&] { return messages.size() == 1; }));
    EXPECT_EQ(messages[0][0].toString(), "Error in loading file");
    EXPECT_FALSE(waitFor([&] { return messages.size() > 1; }, 200));
}

TEST(PlayItem, ASameStateTwiceEmitsNothing)
{
    playertest::app();
    // An item with no window and no engine, so only its state handling is exercised.
    PlayItem item;
    QSignalSpy paused(&item, &PlayItem::isPausedChanged);
    item.onVideoPlaybackStateChanged(VEXO::VideoPlaybackState::PAUSED);
    // The change may arrive through the event loop, hence the wait; the count may be more than 1.
    ASSERT_TRUE(waitFor([&] { return item.isPaused(); }));
    const int once = paused.size();
    EXPECT_GE(once, 1);
    item.onVideoPlaybackStateChanged(VEXO::VideoPlaybackState::PAUSED);
    // Runs any queued signals before counting, so a late emission from the second, identical state
    // would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(paused.size(), once);
}

TEST(PlayItem, BeforeItsFirstFrameKeepsSourceAndMuteAndIgnoresControls)
{
    playertest::app();
    ScriptedMovie scripted;
    TestWindow w(playerWindow(QString()));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    // Hidden, the window draws no frame, so the engine is never made and every call below runs
    // without it.
    w.window()->hide();
    QSignalSpy mute(player, &PlayItem::muteChanged);
    // Mute is stored and signalled even with no engine, and must still hold once the engine comes.
    player->setMute(true);
    EXPECT_TRUE(player->mute());
    EXPECT_EQ(mute.size(), 1);
    // With no engine these controls do nothing; duration, elapsed and device state keep their
    // defaults.
    player->play();
    player->pause();
    player->resume();
    player->stop();
    player->seekTo(1000);
    player->enableHmd();
    EXPECT_EQ(player->duration(), 0u);
    EXPECT_EQ(player->elapsed(), 0u);
    EXPECT_FALSE(player->deviceFound());
    player->setSource(movie());
    // The source is kept, but no provider is made until a frame is drawn.
    EXPECT_EQ(ScriptedMovie::made(), 0);

    w.window()->show();
    // Showing the window brings the first frame, the engine and the load of the kept source:
    // exactly one provider, with mute carried over.
    EXPECT_TRUE(waitFor([&] { return player->loaded(); }));
    EXPECT_TRUE(player->mute());
    EXPECT_EQ(ScriptedMovie::made(), 1);
}

} // namespace
