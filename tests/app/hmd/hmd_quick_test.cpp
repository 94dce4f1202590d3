// The device in a Qt Quick window with the real player facade, driven from the item's scene-graph
// update as the player item drives it, in the basic and the threaded render loop: ring order, the
// threads each runtime call comes from, and unplugging while frames are rendered.
#include "FakeHmdSession.h"
#include "hmd_harness.h"

#include <hmd/HmdDiscovery.h>
#include <kvr/GLContext.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace {

using VEXO::GraphicsAPI;
using VEXO::HMDDeviceDK2;
using namespace hmdtest;

// A stand-in for the player item: owns the facade and the device on the render thread.
class HeadsetItem : public QQuickItem {
public:
    std::atomic<int> frames { 0 };
    std::atomic<int> state { -1 };
    std::atomic<int> glErrors { 0 };
    std::atomic<int> emptyEyes { 0 }; // frames whose both eye surfaces were empty
    std::atomic<uint64_t> renderThread { 0 };
    std::atomic<bool> released { false };

    HeadsetItem() { setFlag(ItemHasContents); }

    // GUI thread: OpenGL names to look up at the next frame; -1 until looked up.
    void checkNames(std::vector<GLuint> textures)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_namesToCheck = std::move(textures);
        m_namesAlive = -1;
    }
    int namesAlive()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_namesAlive;
    }

    // Render thread, context current: what the item releases when the scene graph goes.
    void release()
    {
        m_device.reset();
        VEXO::IVexoPlayer::destroy(m_player);
        m_player = nullptr;
        released = true;
    }

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override
    {
        renderThread = uint64_t(pthread_self());
        if (!m_player) {
            KVR::GLContext::loadFunctions(
                [](const char* name, void* context) {
                    return KVR::GLContext::Proc(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
                },
                QOpenGLContext::currentContext());
            m_player = VEXO::IVexoPlayer::create(GraphicsAPI::OpenGL, nullptr);
            if (!m_player)
                return node;
        }
        if (!m_device) {
            m_device = std::make_unique<HMDDeviceDK2>(m_player);
            m_device->initialize(GraphicsAPI::OpenGL);
        }
        renderFrame(*m_device, *m_player->getRenderer());
        while (gl().glGetError() != GL_NO_ERROR)
            ++glErrors;
        const VEXO::HMDEyeSurface zero {};
        if (!std::memcmp(m_device->getEyeSurface(0, 0), &zero, sizeof zero)
            && !std::memcmp(m_device->getEyeSurface(1, 0), &zero, sizeof zero))
            ++emptyEyes;
        state = m_device->getState();
        lookUpNames();
        window()->resetOpenGLState();
        ++frames;
        update();
        return node;
    }

private:
    void lookUpNames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_namesAlive != -1 || m_namesToCheck.empty())
            return;
        m_namesAlive = 0;
        for (GLuint name : m_namesToCheck)
            m_namesAlive += gl().glIsTexture(name) ? 1 : 0;
    }

    VEXO::IVexoPlayer* m_player = nullptr;
    std::unique_ptr<HMDDeviceDK2> m_device;
    std::mutex m_mutex;
    std::vector<GLuint> m_namesToCheck;
    int m_namesAlive = -1;
};

class HmdQuickLoop : public ::testing::TestWithParam<const char*> { };

TEST_P(HmdQuickLoop, RendersSubmitsAndSurvivesUnplugging)
{
    const bool threaded = std::string(GetParam()) == "threaded";
    qputenv("QSG_RENDER_LOOP", GetParam());
    guiApp();
    FakeHmdSession fake("yaws 0 90\n");
    HmdDiscovery discovery;
    QSignalSpy changes(&discovery, &HmdDiscovery::hmdConnectedChanged);
    ASSERT_TRUE(discovery.hmdConnected());

    auto window = std::make_unique<QQuickWindow>();
    window->setFormat(coreFormat());
    window->resize(320, 160);
    auto item = std::make_unique<HeadsetItem>();
    item->setParentItem(window->contentItem());
    item->setSize(QSizeF(320, 160));
    QObject::connect(
        window.get(), &QQuickWindow::sceneGraphInvalidated, window.get(),
        [item = item.get()] { item->release(); }, Qt::DirectConnection);
    // The window goes first, also when a check ends the test early: its scene graph's end calls
    // the item.
    struct WindowFirst {
        std::unique_ptr<QQuickWindow>& window;
        ~WindowFirst() { window.reset(); }
    } windowFirst { window };
    window->show();

    // Under the sanitizers each frame on the software renderer takes up to a second on a loaded
    // machine: making the context current on the headset's window maps its buffers anew.
    ASSERT_TRUE(processUntil([&] { return fake.count(FakeEndFrame) >= 12; }, 60000))
        << "frames " << item->frames << ", device state " << item->state << ", end frames "
        << fake.count(FakeEndFrame);
    const uint64_t gui = uint64_t(pthread_self());
    if (threaded != (item->renderThread != gui))
        GTEST_SKIP() << "this process already runs the other render loop";

    const auto ends = fake.calls(FakeEndFrame);
    std::vector<GLuint> textures;
    for (size_t k = 0; k < ends.size(); ++k) {
        for (int eye = 0; eye < 2; ++eye) {
            textures.push_back(ends[k].texture[eye]);
            if (k >= 4) {
                EXPECT_EQ(ends[k].texture[eye], ends[k - 4].texture[eye]) << k;
            }
            EXPECT_NE(ends[k].texture[eye], ends[(k + 1) % ends.size()].texture[eye]) << k;
        }
    }
    for (const FakeHmdCall& call : fake.calls()) {
        const bool deviceCall = call.call != FakeDetect && call.call != FakeInitialize;
        if (deviceCall) {
            EXPECT_EQ(call.thread, item->renderThread.load()) << call.call;
        }
        if (call.call == FakeInitialize) {
            EXPECT_EQ(call.thread, gui) << "the discovery's";
        }
    }

    // Unplugged: the device lets go of everything at its next frame; the window view goes on.
    QElapsedTimer sinceUnplug;
    sinceUnplug.start();
    fake.writeScript("count 0\n");
    EXPECT_TRUE(processUntil([&] { return item->state == HMDDeviceDK2::NoHeadset; }));
    const size_t ended = fake.count(FakeEndFrame);
    item->checkNames(textures);
    EXPECT_TRUE(processUntil([&] { return item->namesAlive() >= 0; }));
    EXPECT_EQ(item->namesAlive(), 0);
    EXPECT_TRUE(processUntil([] { return headsetWindow() == nullptr; }));
    const int framesAtUnplug = item->frames;
    EXPECT_TRUE(processUntil([&] { return item->frames > framesAtUnplug + 5; }));
    EXPECT_EQ(fake.count(FakeEndFrame), ended);
    EXPECT_GE(item->emptyEyes, 5);
    EXPECT_EQ(item->glErrors, 0);
    EXPECT_TRUE(processUntil([&] { return !discovery.hmdConnected(); }, 4000));
    EXPECT_LE(sinceUnplug.elapsed(), 3000 + testtime::ms(500));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(fake.overlaps(), 0);

    window.reset();
    EXPECT_TRUE(item->released);
    EXPECT_EQ(fake.count(FakeShutdown), 0u) << "the discovery still holds the runtime";
}

INSTANTIATE_TEST_SUITE_P(Loops, HmdQuickLoop, ::testing::Values("basic", "threaded"),
    [](const ::testing::TestParamInfo<const char*>& loop) { return std::string(loop.param); });

} // namespace
