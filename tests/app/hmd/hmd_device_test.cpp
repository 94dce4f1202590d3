// The headset device against the fake runtime, driven frame by frame as the player item does, on an
// offscreen OpenGL context of the test display.
#include "FakeHmdSession.h"
#include "hmd_harness.h"

#include <hmd/HmdDiscovery.h>

#include <QMatrix4x4>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <pthread.h>

namespace {

using VEXO::GraphicsAPI;
using VEXO::HMDDeviceDK2;
using VEXO::HMDEyeSurface;
using VEXO::Result;
using namespace hmdtest;

bool isEmpty(const HMDEyeSurface& surface)
{
    static const HMDEyeSurface zero {};
    return std::memcmp(&surface, &zero, sizeof zero) == 0;
}

uint32_t shade(int eye, unsigned index)
{
    const uint32_t level = uint32_t(std::lround(index * 0.25 * 255.0));
    return (eye == 0 ? level << 24 : level << 16) | 0xFF;
}

class HmdDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_gl.isCurrent()); }
    void TearDown() override
    {
        // Closed windows go on the GUI thread.
        processUntil([] { return headsetWindow() == nullptr; }, 2000);
    }

    // Opens a headset on the fake and waits until its window shows.
    void open(HMDDeviceDK2& device)
    {
        ASSERT_EQ(device.getState(), HMDDeviceDK2::HeadsetFound);
        ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
        ASSERT_TRUE(processUntil([] { return headsetWindow() && headsetWindow()->isExposed(); }));
    }

    GlContext m_gl;
};

// Each runtime-missing setup the fake offers is tried in turn, and the device must stay
// RuntimeMissing throughout: initialize is refused, frames still run, and no native render target
// is ever created.
TEST_F(HmdDevice, WithoutARuntimeNothingOpensOrReachesIt)
{
    FakeHmdSession folder;
    for (const FakeHmdSession::Missing& c : folder.missingRuntimes()) {
        SCOPED_TRACE(c.tag);
        FakeHmdSession fake(c.script, c.path);
        HmdDiscovery discovery;
        QSignalSpy changes(&discovery, &HmdDiscovery::hmdConnectedChanged);
        PaintingFacade facade;
        HMDDeviceDK2 device(&facade);
        EXPECT_EQ(device.getState(), HMDDeviceDK2::RuntimeMissing);
        EXPECT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::INVALID_STATE);
        for (int i = 0; i < 3; ++i)
            renderFrame(device, facade);
        device.recenterPose();
        discovery.updateHmdConnectedState();
        // The eye count stays 2 without a runtime, so each frame still asks the facade to render
        // two eye surfaces.
        EXPECT_EQ(device.getEyeCount(), 2u);
        EXPECT_TRUE(isEmpty(*device.getEyeSurface(0, 0)));
        EXPECT_TRUE(isEmpty(*device.getEyeSurface(1, 0)));
        // Three frames times two eyes give six surfaces, all with render target 0.
        EXPECT_EQ(facade.emptySurfaces, 6u);
        EXPECT_EQ(facade.created, 0u);
        EXPECT_FALSE(discovery.hmdConnected());
        EXPECT_EQ(changes.count(), 0);
        // Discovery updates, recentres and frames must not add runtime calls: the only calls
        // recorded are the refused initialisations.
        for (const FakeHmdCall& call : fake.calls())
            EXPECT_EQ(call.call, FakeInitialize) << "only the refused initialisations reach the runtime";
    }
}

TEST_F(HmdDevice, StatesAndResultsFollowTheRuntime)
{
    struct Case {
        const char* tag;
        std::string script;
        GraphicsAPI api;
        // These are raw getState values; in this table 3 and 4 are the opened states, and a
        // recentre reaches the runtime only in those.
        int stateBefore;
        Result result;
        int stateAfter;
    };
    const Case cases[] = {
        { "detection error", "count -1\n", GraphicsAPI::OpenGL, 0, Result::INVALID_STATE, 0 },
        { "no headset", "count 0\n", GraphicsAPI::OpenGL, 1, Result::INVALID_STATE, 1 },
        { "another graphics interface", "", GraphicsAPI::OpenGLES, 2, Result::NOT_AVAILABLE, 2 },
        { "the runtime cannot open it", "create 0\n", GraphicsAPI::OpenGL, 2, Result::UNKNOWN_ERROR, 5 },
        { "opened, not connected", "connected 0\n", GraphicsAPI::OpenGL, 2, Result::OK, 3 },
        { "opened and connected", "", GraphicsAPI::OpenGL, 2, Result::OK, 4 },
        { "connected, not tracked", "tracked 0\n", GraphicsAPI::OpenGL, 2, Result::OK, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Every script ends with "display 7", which in the window test leaves the device without a
        // headset window, so no window has to show or close between cases.
        FakeHmdSession fake(c.script + "display 7\n");
        PaintingFacade facade;
        HMDDeviceDK2 device(&facade);
        EXPECT_EQ(device.getState(), c.stateBefore);
        EXPECT_EQ(device.initialize(c.api), c.result);
        EXPECT_EQ(device.getState(), c.stateAfter);
        // Only a device still in HeadsetFound may initialize, so every other state, including a
        // successful open, must refuse a second call.
        if (c.stateAfter != HMDDeviceDK2::HeadsetFound) {
            EXPECT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::INVALID_STATE) << "opens once";
        }
        // The recentre is counted as a difference, so calls made while opening do not matter: one
        // new call in states 3 and 4, none otherwise.
        const size_t recentred = fake.count(FakeRecenterPose);
        device.recenterPose();
        EXPECT_EQ(fake.count(FakeRecenterPose) - recentred, c.stateAfter == 3 || c.stateAfter == 4 ? 1u : 0u);
        // Eye surfaces are filled only when initialize returned OK.
        EXPECT_EQ(isEmpty(*device.getEyeSurface(0, 0)), c.result != Result::OK);
    }
}

TEST_F(HmdDevice, RefusesEyeSizesOpenGLCannotHoldAndLeavesNothing)
{
    GLint maxTexture = 0;
    gl().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // The eye sizes are a zero width, a negative height, a width one past GL_MAX_TEXTURE_SIZE and
    // a height of 70000; each one must make opening fail.
    const std::pair<int, int> sizes[] = { { 0, 1024 }, { 1024, -4 }, { maxTexture + 1, 64 }, { 64, 70000 } };
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        FakeHmdSession fake("eye " + std::to_string(width) + " " + std::to_string(height) + "\n");
        PaintingFacade facade;
        // Live names are taken before the device exists, and the device lives in an inner scope,
        // so the comparison after it runs once its destructor is done.
        const auto before = liveGlNames();
        {
            HMDDeviceDK2 device(&facade);
            EXPECT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::UNKNOWN_ERROR);
            EXPECT_EQ(device.getState(), HMDDeviceDK2::OpenFailed);
            EXPECT_TRUE(isEmpty(*device.getEyeSurface(1, 0)));
            EXPECT_TRUE(processUntil([] { return headsetWindow() == nullptr; }));
            // A failed open still closes the runtime session it made, exactly once.
            EXPECT_EQ(fake.count(FakeDestroy), 1u) << "the headset is closed again";
        }
        EXPECT_EQ(liveGlNames(), before);
        // Every native target made during the attempt must also have been destroyed.
        EXPECT_EQ(facade.created, facade.destroyed);
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(HmdDevice, EyeSurfacesTakeTheRuntimesProjectionAndEyeOffset)
{
    FakeHmdSession fake("display 7\nresolution 1280 800\n");
    PaintingFacade facade;
    HMDDeviceDK2 device(&facade);
    ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
    for (int eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye);
        const HMDEyeSurface& s = *device.getEyeSurface(eye, 0);
        const float* fov = fakehmd::kFov[eye];
        const float n = 0.1f;
        QMatrix4x4 projection;
        // The expected projection is built from the fake's per-eye tangents: left -fov[2]*n, right
        // fov[3]*n, bottom -fov[1]*n, top fov[0]*n, at near 0.1 and far 1000. A tangent of 1
        // therefore puts that edge at 0.1.
        projection.frustum(-fov[2] * n, fov[3] * n, -fov[1] * n, fov[0] * n, n, 1000.0f);
        const float* offset = fakehmd::kEyeOffset[eye];
        QMatrix4x4 view;
        // The eye offset becomes a translation by its negation; it is compared exactly, while the
        // projection is allowed 1e-5.
        view.translate(-offset[0], -offset[1], -offset[2]);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(s.projectionMatrix[i], projection.constData()[i], 1e-5) << i;
            EXPECT_FLOAT_EQ(s.eyeOffsetMatrix[i], view.constData()[i]) << i;
        }
        // The eye surface is 1024 square at the origin, even though the script gives a display
        // resolution of 1280 x 800.
        EXPECT_EQ(s.width, 1024);
        EXPECT_EQ(s.height, 1024);
        EXPECT_EQ(s.x, 0);
        EXPECT_EQ(s.y, 0);
        EXPECT_EQ(s.eye, eye);
        // The surface's render target must be a handle the facade created and still holds.
        EXPECT_TRUE(facade.targets.count(s.renderTarget));
    }
    // An eye index past the last one returns the same surface pointer as eye 1.
    EXPECT_EQ(device.getEyeSurface(5, 0), device.getEyeSurface(1, 0));

    // What the runtime is told when opening.
    const auto args = [&](FakeHmdCallId id) {
        const auto calls = fake.calls(id);
        return calls.empty() ? std::vector<unsigned> {}
                             : std::vector<unsigned>(calls[0].args, calls[0].args + 4);
    };
    EXPECT_EQ(args(FakeConfigureTracking), (std::vector<unsigned> { 0x70, 0, 0, 0 }));
    // The script's 1280 x 800 resolution reaches the runtime as the second and third arguments of
    // the rendering configuration.
    EXPECT_EQ(args(FakeConfigureRendering), (std::vector<unsigned> { 1, 1280, 800, 0x8A }));
    EXPECT_EQ(args(FakeSetEnabledCaps), (std::vector<unsigned> { 0x280, 0, 0, 0 }));
    for (const FakeHmdCall& c : fake.calls(FakeGetFovTextureSize))
        EXPECT_EQ(c.values[0], 1.0);
    for (const FakeHmdCall& c : fake.calls(FakeProjection))
        EXPECT_EQ(c.args[0], 9u);
}

TEST_F(HmdDevice, FirstSubmitsShowTheClearColoursInRingOrder)
{
    FakeHmdSession fake;
    PaintingFacade facade;
    // With painting off, each texture keeps the colour it was cleared with, so a submit shows
    // shade(eye, k % 4). Eight frames go round the four-buffer ring twice, and frames 0 to 3 and 4
    // to 7 both read levels 0, 64, 128 and 191.
    facade.paint = false;
    HMDDeviceDK2 device(&facade);
    open(device);
    for (int i = 0; i < 8; ++i)
        renderFrame(device, facade);
    const auto ends = fake.calls(FakeEndFrame);
    ASSERT_EQ(ends.size(), 8u);
    for (unsigned k = 0; k < ends.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(ends[k].centre[0], shade(0, k % 4));
        EXPECT_EQ(ends[k].centre[1], shade(1, k % 4));
    }
}

TEST_F(HmdDevice, EachEyeCyclesFourBuffersAndSubmitsWhatItRenderedWithItsPose)
{
    FakeHmdSession fake("yaws 0 90\n");
    PaintingFacade facade;
    HMDDeviceDK2 device(&facade);
    open(device);
    // Thirteen frames are more than three turns of the four-buffer ring, so the period-4 check
    // runs nine times for each eye.
    const int frames = 13;
    for (int i = 0; i < frames; ++i)
        renderFrame(device, facade);
    const auto ends = fake.calls(FakeEndFrame);
    ASSERT_EQ(ends.size(), size_t(frames));
    // Every submit must come from this thread and name the headset window as its drawable.
    const uint64_t self = uint64_t(pthread_self());
    const auto window = uint64_t(headsetWindow()->winId());
    for (int eye = 0; eye < 2; ++eye) {
        std::set<unsigned> distinct;
        for (int k = 0; k < frames; ++k) {
            SCOPED_TRACE(std::to_string(eye) + "/" + std::to_string(k));
            const FakeHmdCall& end = ends[size_t(k)];
            distinct.insert(end.texture[eye]);
            // With a ring of four, frame k submits the same texture as frame k - 4.
            if (k >= 4) {
                EXPECT_EQ(end.texture[eye], ends[size_t(k - 4)].texture[eye]);
            }
            // What was rendered this frame, with this frame's head pose, and nothing since.
            const float yaw = k % 2 == 0 ? 0.0f : 90.0f;
            EXPECT_NEAR(end.yaw[eye], yaw, 1e-3);
            EXPECT_EQ(end.centre[eye], paintColour(unsigned(k + 1), eye, yaw));
            // Any later paint into the texture submitted at frame k must come at least four frames
            // on, so a texture is never drawn into before its next turn in the ring.
            for (const PaintingFacade::Paint& p : facade.paints) {
                if (p.eye == eye && p.texture == end.texture[eye] && p.frame > unsigned(k + 1)) {
                    EXPECT_GE(p.frame, unsigned(k + 1 + 4)) << "drawn into within three frames of its submit";
                }
            }
            EXPECT_EQ(end.size[eye][0], 1024);
            EXPECT_EQ(end.viewport[eye][2], 1024);
            EXPECT_EQ(end.thread, self);
            EXPECT_EQ(end.drawable, window) << "the runtime draws into the headset window only";
        }
        EXPECT_EQ(distinct.size(), 4u);
    }
    EXPECT_EQ(fake.overlaps(), 0);
    EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HmdDevice, DismissesTheWarningOnceWithARecentreAtTheFirstTrackedFrame)
{
    for (int untrackedFrames : { 0, 3 }) {
        SCOPED_TRACE(untrackedFrames);
        FakeHmdSession fake(std::string("warning 1\ndisplay 7\n") + (untrackedFrames ? "tracked 0\n" : ""));
        PaintingFacade facade;
        HMDDeviceDK2 device(&facade);
        ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
        for (int i = 0; i < untrackedFrames; ++i)
            renderFrame(device, facade);
        EXPECT_EQ(fake.count(FakeDismissHSWDisplay), untrackedFrames ? 0u : 1u);
        fake.writeScript("warning 1\ndisplay 7\n");
        for (int i = 0; i < 5; ++i)
            renderFrame(device, facade);
        EXPECT_EQ(fake.count(FakeDismissHSWDisplay), 1u);
        EXPECT_EQ(fake.count(FakeRecenterPose), 1u);
    }
}

TEST_F(HmdDevice, UnplugWhileRenderingReleasesEverythingOnTheRenderThread)
{
    for (bool discoveryHolds : { true, false }) {
        SCOPED_TRACE(discoveryHolds ? "discovery holds the runtime" : "device alone");
        FakeHmdSession fake;
        std::unique_ptr<HmdDiscovery> discovery(discoveryHolds ? new HmdDiscovery : nullptr);
        PaintingFacade facade;
        const auto before = liveGlNames();
        HMDDeviceDK2 device(&facade);
        open(device);
        for (int i = 0; i < 5; ++i)
            renderFrame(device, facade);
        const std::set<GLuint> framebuffers = facade.framebuffersSeen;
        std::set<unsigned> textures;
        for (const FakeHmdCall& end : fake.calls(FakeEndFrame))
            textures.insert({ end.texture[0], end.texture[1] });
        // Five frames are enough to use every buffer: two eyes times four ring buffers give 8
        // distinct textures.
        ASSERT_EQ(textures.size(), 8u);

        // Setting the count to 0 unplugs the headset; the next frames must release everything.
        fake.writeScript("count 0\n");
        const size_t ended = fake.count(FakeEndFrame);
        const unsigned painted = unsigned(facade.paints.size());
        for (int i = 0; i < 3; ++i)
            renderFrame(device, facade);
        // While discovery holds the runtime, the device falls back to NoHeadset. On its own, it
        // shuts the runtime down and reports RuntimeMissing.
        EXPECT_EQ(device.getState(), discoveryHolds ? HMDDeviceDK2::NoHeadset : HMDDeviceDK2::RuntimeMissing);
        EXPECT_TRUE(isEmpty(*device.getEyeSurface(0, 0)));
        EXPECT_TRUE(isEmpty(*device.getEyeSurface(1, 0)));
        EXPECT_EQ(fake.count(FakeEndFrame), ended);
        EXPECT_EQ(facade.paints.size(), painted);
        // Three frames after the unplug render two empty eyes each, so 6 empty surfaces and no new
        // paints or submits.
        EXPECT_EQ(facade.emptySurfaces, 6u);
        EXPECT_EQ(gl().glGetError(), GLenum(GL_NO_ERROR));
        for (GLuint name : framebuffers)
            EXPECT_FALSE(gl().glIsFramebuffer(name));
        for (GLuint name : textures)
            EXPECT_FALSE(gl().glIsTexture(name));
        EXPECT_EQ(liveGlNames(), before);
        // One native target per ring buffer: 4 per eye, 8 made and 8 destroyed.
        EXPECT_EQ(facade.created, 8u);
        EXPECT_EQ(facade.destroyed, 8u);
        EXPECT_TRUE(processUntil([] { return headsetWindow() == nullptr; }));
        EXPECT_EQ(fake.count(FakeDestroy), 1u);
        // The runtime is shut down only when no discovery still holds it.
        EXPECT_EQ(fake.count(FakeShutdown), discoveryHolds ? 0u : 1u);

        // Plugged in again, a device that still asks the runtime finds it but does not reopen it.
        fake.writeScript("");
        // Only the device whose runtime is still held finds the headset again and can reopen to
        // Connected; the other device stays RuntimeMissing.
        renderFrame(device, facade);
        EXPECT_EQ(
            device.getState(), discoveryHolds ? HMDDeviceDK2::HeadsetFound : HMDDeviceDK2::RuntimeMissing);
        if (discoveryHolds) {
            EXPECT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
            EXPECT_EQ(device.getState(), HMDDeviceDK2::Connected);
        }
    }
}

TEST_F(HmdDevice, WindowCoversTheHeadsetsScreenOnlyWhenThereIsOne)
{
    {
        // With "display 7" no headset window appears. The device still reports Connected and both
        // eyes render (4 frames times 2 eyes give 8 paints), but nothing is ever submitted.
        FakeHmdSession fake("display 7\n");
        PaintingFacade facade;
        HMDDeviceDK2 device(&facade);
        ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
        for (int i = 0; i < 4; ++i)
            renderFrame(device, facade);
        QCoreApplication::processEvents();
        EXPECT_EQ(headsetWindow(), nullptr);
        EXPECT_EQ(device.getState(), HMDDeviceDK2::Connected);
        EXPECT_EQ(facade.paints.size(), 8u) << "both eyes still rendered";
        EXPECT_EQ(fake.count(FakeEndFrame), 0u) << "the runtime never draws over the application's window";
    }
    // With "display 0" the window goes on the first screen, frameless and on top, covering that
    // screen's geometry.
    FakeHmdSession fake("display 0\n");
    PaintingFacade facade;
    HMDDeviceDK2 device(&facade);
    ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
    renderFrame(device, facade);
    // No frame is submitted before the window is exposed; the first frame after that gives exactly
    // one submit.
    EXPECT_EQ(fake.count(FakeEndFrame), 0u) << "nothing drawn before the window shows";
    ASSERT_TRUE(processUntil([] { return headsetWindow() && headsetWindow()->isExposed(); }));
    QWindow* window = headsetWindow();
    EXPECT_EQ(window->screen(), QGuiApplication::screens()[0]);
    EXPECT_EQ(window->geometry(), window->screen()->geometry());
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);
    renderFrame(device, facade);
    EXPECT_EQ(fake.count(FakeEndFrame), 1u);
    // deinitialize closes the headset window, which goes away on the GUI thread.
    device.deinitialize();
    EXPECT_TRUE(processUntil([] { return headsetWindow() == nullptr; }));
}

} // namespace
