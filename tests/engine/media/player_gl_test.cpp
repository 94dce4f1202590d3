// The player facade with the real render backend, rendering manager, audio renderer and OpenAL output
// on a surfaceless OpenGL 3.2 context: a movie made by ffmpeg loads into the scripted provider, its
// frame (ffmpeg's NV12 test pattern) is drawn through the facade's renderer and compared with
// ffmpeg's v360 view; the end of the movie loops from inside the observer; twice in one process and
// with two facades alive. The engine's own provider, stopped from another thread, leaves its
// decoder's OpenGL objects to the render thread.
#include "player_support.h"
#include "scene_support.h"
#include "scripted_provider.h"

#include "VideoDecoder.h"
#include "VideoDecoderVideoToolbox2.h"
#include "egl_context.h"
#include "engine/render/gl_call_counter.h"
#include "engine/render/gl_host.h"
#include "support/live_threads.h"
#include "support/time_scale.h"

#include <kvr/Engine.h>
#include <kvr/GLContext.h>
#include <kvr/PlaybackStatistics.h>
#include <vexo/IVexoPlayer.h>

#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using mediatest::PlaybackRecorder;
using mediatest::ScriptedProvider;
using VEXO::Result;
using VEXO::VideoPlaybackState;

constexpr int kEye = 1024;

std::string moviePath(const char* name)
{
    const char* media = std::getenv("VEXO_TEST_MEDIA");
    return std::string("file://") + (media ? media : "") + "/" + name;
}

// The application's side: its context and frame buffer, and an eye-sized target it draws into.
class AppSurface {
public:
    AppSurface()
    {
        glGenFramebuffers(1, &m_host);
        glBindFramebuffer(GL_FRAMEBUFFER, m_host);
        glGenRenderbuffers(4, m_buffers);
        attach(m_buffers[0], m_buffers[1], 64, 32);
        glViewport(0, 0, 64, 32);
        glGenFramebuffers(1, &eye);
        glBindFramebuffer(GL_FRAMEBUFFER, eye);
        attach(m_buffers[2], m_buffers[3], kEye, kEye);
        glBindFramebuffer(GL_FRAMEBUFFER, m_host);
    }
    ~AppSurface()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_host);
        glDeleteFramebuffers(1, &eye);
        glDeleteRenderbuffers(4, m_buffers);
    }

    // Luma of the eye target, top row first.
    std::vector<float> eyeLuma() const
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, eye);
        std::vector<uint8_t> bottomUp(size_t(kEye) * kEye * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kEye, kEye, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_host);
        std::vector<uint8_t> topDown(bottomUp.size());
        const size_t row = size_t(kEye) * 4;
        for (int y = 0; y < kEye; ++y)
            std::copy_n(&bottomUp[size_t(kEye - 1 - y) * row], row, &topDown[size_t(y) * row]);
        return scenetest::lumaOf(topDown);
    }
    void clearEye() const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, eye);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, m_host);
    }

    GLuint eye = 0;

private:
    static void attach(GLuint color, GLuint depth, int width, int height)
    {
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }

    GLuint m_host = 0;
    GLuint m_buffers[4] = {};
};

// One facade as the player item drives it: created, its eye target registered, audio routed to
// the engine's output, a movie loaded into the scripted provider and played.
class PlayerSession {
public:
    // scripted: the movie plays in the scripted provider, else in the engine's own; play: asked
    // to play at once (else it stays paused after buffering).
    PlayerSession(const AppSurface& surface, const std::vector<uint8_t>& frame, int framesUntilEnd,
        bool scripted = true, const char* movie = "plain.mp4", bool play = true)
        : m_scripted(scripted)
    {
        VEXO::PlatformParameters parameters;
        player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
        if (!player)
            return;
        m_frame = std::make_unique<scenetest::NV12Frame>(2048, 1024, frame);
        mediatest::Script script;
        KVR::ImageSourceMetadata0 source;
        source.lensKind = KVR::LensType::Equirectangular;
        const float whole[4] = { 0, 0, 1, 1 };
        std::copy_n(whole, 4, source.sourceRect);
        script.sources.push_back(source);
        script.textures[0] = m_frame->texture(0);
        script.framesUntilEnd = framesUntilEnd;
        if (m_scripted)
            ScriptedProvider::install(script);

        GLuint name = surface.eye;
        target = player->createNativeRenderTarget(&name, kEye, kEye);
        player->getPlaybackControls()->setVideoPlaybackObserver(&recorder);
        audio = player->getAudio()->initializeAudioWithDirectRouting();
        load = player->getPlaybackControls()->loadVideo(moviePath(movie).c_str());
        if (play)
            played = player->getPlaybackControls()->play();
    }
    ~PlayerSession()
    {
        if (!player)
            return;
        player->getPlaybackControls()->stop();
        player->destroyNativeRenderTarget(target);
        m_frame.reset();
        VEXO::IVexoPlayer::destroy(player);
        if (m_scripted)
            ScriptedProvider::uninstall();
    }

    void drawFrame()
    {
        VEXO::HMDHeadTransform head;
        const KVR::Quaternion q = scenetest::viewOrientation(0, 0, 0);
        head.orientation = { q.x, q.y, q.z, q.w };
        VEXO::HMDEyeSurface surface;
        surface.renderTarget = target;
        surface.width = kEye;
        surface.height = kEye;
        surface.eye = 0;
        const KVR::Matrix44 projection = scenetest::perspective(90.0f);
        std::copy_n(projection.m, 16, surface.projectionMatrix);
        const KVR::Matrix44 identity = KVR::Matrix44Identity;
        std::copy_n(identity.m, 16, surface.eyeOffsetMatrix);
        VEXO::IRenderer* renderer = player->getRenderer();
        renderer->prepareRenderFrame(head);
        renderer->renderFrame(surface);
        renderer->finishRenderFrame();
        player->getAudio()->setHeadTransform(head);
    }

    PlaybackRecorder recorder;
    VEXO::IVexoPlayer* player = nullptr;
    uint32_t target = 0;
    Result audio = Result::UNKNOWN_ERROR;
    Result load = Result::UNKNOWN_ERROR;
    Result played = Result::UNKNOWN_ERROR;

private:
    bool m_scripted;
    std::unique_ptr<scenetest::NV12Frame> m_frame;
};

class PlayerOnGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_egl.isValid()) << m_egl.error();
        ASSERT_TRUE(kvrtest::GLCallCounter::install());
        m_surface = std::make_unique<AppSurface>();
        m_frame = scenetest::readMedia("testsrc2_2048x1024.nv12");
        m_reference = scenetest::readMedia("v360_e_0_0_0.gray");
        ASSERT_EQ(m_frame.size(), size_t(2048) * 1024 * 3 / 2) << "made by tools/make_test_media.sh";
        ASSERT_EQ(m_reference.size(), size_t(kEye) * kEye);
    }
    void TearDown() override { m_surface.reset(); }

    // The eye drawn through the facade against ffmpeg's v360 view of the same frame.
    double eyePsnr() const
    {
        return scenetest::psnr(m_surface->eyeLuma(), m_reference,
            scenetest::panoramaMask(kEye, 90, scenetest::headRotation(0, 0, 0)));
    }

    // Plays one session until the movie has ended once and looped; returns the frame's PSNR.
    void playThrough(PlayerSession& session)
    {
        ASSERT_NE(session.player, nullptr);
        ASSERT_NE(session.target, 0u);
        ASSERT_EQ(session.audio, Result::OK);
        ASSERT_EQ(session.load, Result::OK);
        ASSERT_EQ(session.played, Result::OK);
        ASSERT_EQ(session.recorder.waitFor(VideoPlaybackState::PLAYING).state, VideoPlaybackState::PLAYING);
        // At the end the application seeks to 0 and resumes from inside the callback.
        VEXO::IPlaybackControls* controls = session.player->getPlaybackControls();
        session.recorder.setOnState([controls](VideoPlaybackState state) {
            if (state == VideoPlaybackState::END_OF_FILE) {
                controls->seekTo(0);
                controls->resume();
            }
        });
        m_surface->clearEye();
        for (int frame = 0; frame < 4; ++frame)
            session.drawFrame();
        const PlaybackRecorder::Event end = session.recorder.waitFor(VideoPlaybackState::END_OF_FILE);
        EXPECT_EQ(end.state, VideoPlaybackState::END_OF_FILE);
        EXPECT_EQ(end.thread, std::this_thread::get_id()); // found while preparing textures
        EXPECT_EQ(session.recorder.events().back().state, VideoPlaybackState::PLAYING);
        EXPECT_EQ(controls->getVideoPlaybackState(), VideoPlaybackState::PLAYING);
        const double db = eyePsnr();
        std::printf("[ facade   ] equirectangular frame through the facade: %.2f dB against v360\n", db);
        EXPECT_GE(db, 40.0);
        EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
    }

    vexotest::EglContext m_egl;
    std::unique_ptr<AppSurface> m_surface;
    std::vector<uint8_t> m_frame;
    std::vector<uint8_t> m_reference;
};

TEST_F(PlayerOnGL, PlaysThroughTheFacadeTwiceInOneProcess)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            PlayerSession session(*m_surface, m_frame, 2);
            playThrough(session);
        }
        EXPECT_FALSE(KVR::isInitialized());
    }
}

TEST_F(PlayerOnGL, TwoFacadesShareTheEngine)
{
    auto first = std::make_unique<PlayerSession>(*m_surface, m_frame, 2);
    auto second = std::make_unique<PlayerSession>(*m_surface, m_frame, 2);
    playThrough(*first);
    first.reset();
    EXPECT_TRUE(KVR::isInitialized());
    playThrough(*second);
    second.reset();
    EXPECT_FALSE(KVR::isInitialized());
}

// A movie stopped from another thread than the render thread leaves its decoder's OpenGL objects
// behind (no OpenGL call off the render thread); they go at the next frame, or when the facade ends.
TEST_F(PlayerOnGL, AMovieStoppedElsewhereLeavesItsTexturesToTheRenderThread)
{
    for (const bool nextFrame : { true, false }) {
        SCOPED_TRACE(nextFrame ? "next frame" : "facade's end");
        auto session = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
        ASSERT_EQ(session->load, Result::OK);
        // The decoder buffers once the render thread has made its textures.
        VEXO::IPlaybackControls* controls = session->player->getPlaybackControls();
        for (int frame = 0; frame < 600 && controls->elapsedTime() < 100; ++frame) {
            session->drawFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(controls->elapsedTime(), 100u);
        kvrtest::GLCallCounter::reset();
        std::thread([&] { session->player->getPlaybackControls()->stop(); }).join();
        EXPECT_EQ(kvrtest::GLCallCounter::total(), 0u) << kvrtest::GLCallCounter::summary();
        if (nextFrame) {
            session->drawFrame();
            // The decoder's two textures and 32 buffers in one call each; the renderer's vertices
            // and indices.
            EXPECT_EQ(kvrtest::GLCallCounter::count("glDeleteTextures"), 1u)
                << kvrtest::GLCallCounter::summary();
            EXPECT_EQ(kvrtest::GLCallCounter::count("glDeleteBuffers"), 3u);
        } else {
            session.reset();
            EXPECT_GE(kvrtest::GLCallCounter::count("glDeleteTextures"), 1u);
        }
    }
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// Draws frames of every session until each shows its movie at 100 ms or later; false when one
// does not within 600 frames.
bool playPast100Ms(std::initializer_list<PlayerSession*> sessions)
{
    for (int frame = 0; frame < 600; ++frame) {
        bool all = true;
        for (PlayerSession* session : sessions) {
            session->drawFrame();
            all = all && session->player->getPlaybackControls()->elapsedTime() >= 100;
        }
        if (all)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Two facades play movies at once in the engine's own provider; stopping one leaves the other's
// decoder alone, and the other plays on.
TEST_F(PlayerOnGL, TwoFacadesPlayAtOnceAndOneStops)
{
    auto first = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
    auto second = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
    ASSERT_EQ(first->load, Result::OK);
    ASSERT_EQ(second->load, Result::OK);
    ASSERT_TRUE(playPast100Ms({ first.get(), second.get() }));
    ASSERT_EQ(first->player->getPlaybackControls()->stop(), Result::OK);
    VEXO::IPlaybackControls* controls = second->player->getPlaybackControls();
    // Frames of the other movie keep coming (slowly under a sanitizer: a generous deadline).
    const uint64_t at = controls->elapsedTime();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (controls->elapsedTime() < at + 100 && std::chrono::steady_clock::now() < deadline) {
        first->drawFrame();
        second->drawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(controls->elapsedTime(), at + 100);
    EXPECT_EQ(controls->getVideoPlaybackState(), VideoPlaybackState::PLAYING);
    second.reset();
    first.reset();
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// The player item stops a movie on its render thread between two frames, and draws again only once
// the next movie has loaded: the decoder's OpenGL objects go with that stop, before the next load
// begins (they waited for the next frame, and a switch held two movies' buffers).
TEST_F(PlayerOnGL, AStopBetweenFramesDeletesTheDecodersObjectsBeforeTheNextLoad)
{
    auto session = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
    ASSERT_EQ(session->load, Result::OK);
    ASSERT_TRUE(playPast100Ms({ session.get() }));
    VEXO::IPlaybackControls* controls = session->player->getPlaybackControls();
    kvrtest::GLCallCounter::reset();
    ASSERT_EQ(controls->stop(), Result::OK);
    // The decoder's two sets of textures in one call, its 32 buffers in another beside the
    // renderer's vertices and indices.
    EXPECT_EQ(kvrtest::GLCallCounter::count("glDeleteTextures"), 1u) << kvrtest::GLCallCounter::summary();
    EXPECT_EQ(kvrtest::GLCallCounter::count("glDeleteBuffers"), 3u) << kvrtest::GLCallCounter::summary();
    ASSERT_EQ(controls->loadVideo(moviePath("plain.mp4").c_str()), Result::OK);
    ASSERT_EQ(controls->play(), Result::OK);
    // Nothing is left for the next frame to delete.
    kvrtest::GLCallCounter::reset();
    session->drawFrame();
    EXPECT_EQ(kvrtest::GLCallCounter::count("glDeleteTextures"), 0u) << kvrtest::GLCallCounter::summary();
    ASSERT_TRUE(playPast100Ms({ session.get() }));
    session.reset();
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// Decoders of the engine's own provider run on this many threads.
std::atomic<int> s_decodingThreads { 0 };
KVR::VideoDecoder* makeOnThreads(KVR::MediaFormat* format)
{
    return KVR::VideoDecoderVideoToolbox2::createDecoder(format, s_decodingThreads);
}

// Draws frames until done or timeoutMs pass; done's last answer.
bool drawUntil(PlayerSession& session, const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        session.drawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A movie whose first picture comes after its first sample's time shows that picture paused
// within a few seconds, as any movie's first picture, and plays when asked: one cut between key
// frames (its first samples refer to pictures that are gone) and one whose second video track
// begins a second after the first. Buffering waited for a picture due at the clock, which stands
// at the first sample's time meanwhile, or for 30 frames cached, which libavcodec's held samples
// never leave room for: on 2 and on 8 decoding threads.
TEST_F(PlayerOnGL, AMovieWhoseFirstPictureComesLateShowsItPausedThenPlays)
{
    const KVR::VideoDecoder::Maker kept = KVR::VideoDecoder::setMaker(&makeOnThreads);
    for (const char* movie : { "cut_between_keys.mp4", "later_2LR.mp4" }) {
        for (const int threads : { 2, 8 }) {
            SCOPED_TRACE(std::string(movie) + " on " + std::to_string(threads) + " threads");
            s_decodingThreads = threads;
            const uint64_t shownBefore = KVR::getPlaybackStatistics().framesShown;
            const auto start = std::chrono::steady_clock::now();
            PlayerSession session(*m_surface, m_frame, 0, false, movie, false);
            ASSERT_EQ(session.load, Result::OK);
            VEXO::IPlaybackControls* controls = session.player->getPlaybackControls();
            m_surface->clearEye();
            ASSERT_TRUE(drawUntil(
                session, [&] { return controls->getVideoPlaybackState() == VideoPlaybackState::PAUSED; },
                testtime::ms(5000)))
                << int(controls->getVideoPlaybackState());
            const double seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf(
                "[ late     ] %s on %d threads: paused with its first picture after %.3f s, at %llu ms\n",
                movie, threads, seconds, static_cast<unsigned long long>(controls->elapsedTime()));
            EXPECT_GT(KVR::getPlaybackStatistics().framesShown, shownBefore);
            // The picture reaches the eye (the renderers a new layout needs may take a frame or
            // two): test pattern or white frame, far from the cleared black.
            const auto eyeMean = [&] {
                const std::vector<float> luma = m_surface->eyeLuma();
                double sum = 0;
                for (float value : luma)
                    sum += value;
                return sum / double(luma.size());
            };
            EXPECT_TRUE(drawUntil(
                session, [&] { return eyeMean() > 20.0; }, testtime::ms(3000)))
                << eyeMean();
            EXPECT_EQ(controls->getVideoPlaybackState(), VideoPlaybackState::PAUSED);
            // Space: the movie plays on from there.
            const uint64_t pausedAt = controls->elapsedTime();
            ASSERT_EQ(controls->resume(), Result::OK);
            EXPECT_EQ(
                session.recorder.waitFor(VideoPlaybackState::PLAYING).state, VideoPlaybackState::PLAYING);
            EXPECT_TRUE(drawUntil(
                session, [&] { return controls->elapsedTime() >= pausedAt + 500; }, testtime::ms(10000)))
                << controls->elapsedTime();
            EXPECT_EQ(controls->getVideoPlaybackState(), VideoPlaybackState::PLAYING);
        }
    }
    KVR::VideoDecoder::setMaker(kept);
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// Resetting the audio ends the audio renderer's thread before the output it reaches goes.
TEST_F(PlayerOnGL, ResettingTheAudioEndsTheRenderersThreadFirst)
{
    auto session = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
    ASSERT_EQ(session->load, Result::OK);
    ASSERT_TRUE(playPast100Ms({ session.get() }));
    const auto renderers = [] { return vexotest::liveThreadsNamed("AudioRenderer"); };
    ASSERT_EQ(renderers(), 1);
    EXPECT_EQ(session->player->getAudio()->resetAudio(), Result::OK);
    EXPECT_EQ(renderers(), 0);
    for (int frame = 0; frame < 10; ++frame)
        session->drawFrame();
    session.reset();
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

// A window's render thread may be replaced while its facade lives: what a movie stopped elsewhere
// left behind goes at the facade's next frame, drawn by the new thread.
TEST_F(PlayerOnGL, TexturesLeftByAStoppedMovieGoWhenAnotherThreadDrawsNext)
{
    auto session = std::make_unique<PlayerSession>(*m_surface, m_frame, 0, false);
    ASSERT_EQ(session->load, Result::OK);
    ASSERT_TRUE(playPast100Ms({ session.get() }));
    std::thread([&] { session->player->getPlaybackControls()->stop(); }).join();
    m_egl.doneCurrent();
    size_t deleted = 0;
    std::thread([&] {
        if (!m_egl.makeCurrent())
            return;
        kvrtest::GLCallCounter::reset();
        session->drawFrame();
        deleted = kvrtest::GLCallCounter::count("glDeleteTextures");
        m_egl.doneCurrent();
    }).join();
    ASSERT_TRUE(m_egl.makeCurrent());
    EXPECT_EQ(deleted, 1u) << kvrtest::GLCallCounter::summary();
    session.reset();
    EXPECT_EQ(kvrtest::GLHost::takeErrors(), "");
}

} // namespace
