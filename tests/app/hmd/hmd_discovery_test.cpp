// Headset discovery on the GUI thread's event loop against the fake runtime.
#include "FakeHmdSession.h"
#include "hmd_harness.h"

#include <hmd/HmdDiscovery.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace hmdtest;

// The poll runs every 3000 ms on a coarse timer (5 % leeway); the rest is a loaded machine's slack.
constexpr int kWithinOnePollMs = 3000 + 500;

// Each change must be noticed within 3500 ms, with twice that allowed for the wait itself, and
// must raise exactly one signal.
TEST(HmdDiscovery, NoticesEachChangeWithinOnePollAndNothingElse)
{
    guiApp();
    FakeHmdSession fake("count 0\n");
    HmdDiscovery discovery;
    QSignalSpy changes(&discovery, &HmdDiscovery::hmdConnectedChanged);
    EXPECT_TRUE(discovery.hmdRuntimeInstalled());
    EXPECT_FALSE(discovery.hmdConnected());

    QElapsedTimer clock;
    clock.start();
    fake.writeScript("count 1\n");
    EXPECT_TRUE(processUntil([&] { return discovery.hmdConnected(); }, 2 * kWithinOnePollMs));
    EXPECT_LE(clock.elapsed(), kWithinOnePollMs);
    EXPECT_EQ(changes.count(), 1);

    // The wait lasts until at least one more detection call arrives, which proves a poll ran
    // without raising a signal.
    const size_t polls = fake.count(FakeDetect);
    EXPECT_TRUE(processUntil([&] { return fake.count(FakeDetect) > polls; }, 2 * kWithinOnePollMs));
    EXPECT_EQ(changes.count(), 1) << "a poll without a change says nothing";

    clock.restart();
    fake.writeScript("count 0\n");
    EXPECT_TRUE(processUntil([&] { return !discovery.hmdConnected(); }, 2 * kWithinOnePollMs));
    EXPECT_LE(clock.elapsed(), kWithinOnePollMs);
    EXPECT_EQ(changes.count(), 2);
    // Polling may reach the runtime only through detection and initialisation calls.
    for (const FakeHmdCall& call : fake.calls())
        EXPECT_TRUE(call.call == FakeDetect || call.call == FakeInitialize) << call.call;
}

TEST(HmdDiscovery, FindsAHeadsetPluggedAtStartAndAgainAfterRestart)
{
    GlContext context;
    ASSERT_TRUE(context.isCurrent());
    {
        SCOPED_TRACE("plugged at start, a device opened and released");
        FakeHmdSession fake("display 7\n");
        HmdDiscovery discovery;
        EXPECT_TRUE(discovery.hmdConnected());
        {
            PaintingFacade facade;
            VEXO::HMDDeviceDK2 device(&facade);
            ASSERT_EQ(device.initialize(VEXO::GraphicsAPI::OpenGL), VEXO::Result::OK);
            device.deinitialize();
        }
        // A restart after a device has opened and released must not shut the runtime down, and the
        // headset is still found.
        discovery.restart();
        discovery.updateHmdConnectedState();
        EXPECT_TRUE(discovery.hmdConnected());
        EXPECT_EQ(fake.count(FakeShutdown), 0u);
    }
    {
        SCOPED_TRACE("the runtime refused at start");
        FakeHmdSession fake("runtime 0\n");
        HmdDiscovery discovery;
        QSignalSpy changes(&discovery, &HmdDiscovery::hmdConnectedChanged);
        EXPECT_FALSE(discovery.hmdConnected());
        fake.writeScript("");
        // While the runtime was refused at start, an update alone does not pick up the now-working
        // runtime; only a restart does, giving one change signal.
        discovery.updateHmdConnectedState();
        EXPECT_FALSE(discovery.hmdConnected());
        discovery.restart();
        discovery.updateHmdConnectedState();
        EXPECT_TRUE(discovery.hmdConnected());
        EXPECT_EQ(changes.count(), 1);
    }
}

} // namespace
