// The headset runtime loader: a missing, broken or refusing runtime answers as none; users are
// counted so the runtime runs while anyone holds it; one lock keeps calls from overlapping.
#include "FakeHmdSession.h"

#include <hmdruntime/HmdRuntime.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using hmdruntime::Runtime;
using hmdruntime::RuntimeUser;

// With no runtime loaded, every entry point answers as if no headset were present: detect gives
// -1, create gives null, the queries give false or zeroed results, and the void calls simply
// return.
void expectAnswersAsMissing()
{
    EXPECT_EQ(Runtime::detect(), -1);
    EXPECT_EQ(Runtime::create(0), nullptr);
    // A non-null handle, so these answers can only come from the missing runtime and not from a
    // null check on the handle.
    const ovrHmd fakeHandle = reinterpret_cast<ovrHmd>(uintptr_t(8));
    EXPECT_FALSE(Runtime::configureTracking(fakeHandle, 0x70, 0));
    EXPECT_FALSE(Runtime::hswDisplayed(fakeHandle));
    EXPECT_EQ(Runtime::trackingState(fakeHandle, 0.0).StatusFlags, 0u);
    EXPECT_EQ(Runtime::fovTextureSize(fakeHandle, 0, ovrFovPort {}, 1.0f).w, 0);
    Runtime::recenterPose(fakeHandle);
    Runtime::endFrame(fakeHandle, nullptr, nullptr);
}

TEST(HmdRuntime, MissingBrokenOrRefusingRuntimeIsNone)
{
    FakeHmdSession folder;
    // Each case loads the fake from its own script and path and must leave nobody holding the
    // runtime and a non-empty load error.
    for (const FakeHmdSession::Missing& c : folder.missingRuntimes()) {
        SCOPED_TRACE(c.tag);
        FakeHmdSession fake(c.script, c.path);
        ASSERT_TRUE(fake.loaded());
        RuntimeUser user;
        EXPECT_FALSE(user.acquire());
        EXPECT_FALSE(user.joined());
        EXPECT_EQ(Runtime::users(), 0);
        EXPECT_NE(Runtime::loadError(), "");
        expectAnswersAsMissing();
        // An empty script expects no initialize call at all; any other script expects exactly one,
        // which refuses, and the last check shows that no other call got through.
        const size_t refused = c.script.empty() ? 0 : 1;
        EXPECT_EQ(fake.count(FakeInitialize), refused);
        EXPECT_EQ(fake.calls().size(), refused) << "nothing else reaches the runtime";
    }
}

TEST(HmdRuntime, RunsWhileAnyUserHoldsIt)
{
    // The script makes the fake report two headsets, which detect returns below while someone
    // holds the runtime.
    FakeHmdSession fake("count 2\n");
    ASSERT_TRUE(fake.loaded());
    RuntimeUser discovery;
    {
        RuntimeUser device;
        ASSERT_TRUE(discovery.acquire());
        ASSERT_TRUE(device.acquire());
        // A second acquire by the same user succeeds but adds no user, so the count stays at 2 and
        // initialize runs once.
        EXPECT_TRUE(device.acquire()) << "joining twice counts once";
        EXPECT_EQ(Runtime::users(), 2);
        EXPECT_EQ(Runtime::loadError(), "");
        EXPECT_EQ(fake.count(FakeInitialize), 1u);
        device.release();
        EXPECT_EQ(fake.count(FakeShutdown), 0u);
        EXPECT_EQ(Runtime::detect(), 2) << "the discovery still holds the runtime";
        // Releasing a user that no longer holds the runtime changes nothing; the count stays at 1.
        device.release();
        EXPECT_EQ(Runtime::users(), 1);
    }
    discovery.release();
    EXPECT_EQ(fake.count(FakeShutdown), 1u);
    EXPECT_EQ(Runtime::detect(), -1);
    // Only the detect call made while discovery held the runtime reached the fake; the -1 after
    // the last release came from the loader alone.
    EXPECT_EQ(fake.count(FakeDetect), 1u);

    // A later user loads it again.
    ASSERT_TRUE(discovery.acquire());
    EXPECT_EQ(fake.count(FakeInitialize), 2u);
    EXPECT_EQ(Runtime::detect(), 2);
}

TEST(HmdRuntime, CallsFromTwoThreadsNeverOverlap)
{
    FakeHmdSession fake("hold_us 100\n");
    ASSERT_TRUE(fake.loaded());
    RuntimeUser user;
    ASSERT_TRUE(user.acquire());
    // Runs the same call on two threads at once and waits for both.
    const auto hammer = [](auto call) {
        std::thread a(call), b(call);
        a.join();
        b.join();
    };
    hammer([] {
        for (int i = 0; i < 200; ++i)
            Runtime::detect();
    });
    // Every call made through Runtime is serialised by its lock, so the fake sees no two calls
    // inside it at the same time.
    EXPECT_EQ(fake.overlaps(), 0);

    // The fake notices overlapping calls made past the lock.
    auto* detect = reinterpret_cast<int (*)()>(::dlsym(fake.library(), "ovrHmd_Detect"));
    ASSERT_NE(detect, nullptr);
    hammer([detect] {
        for (int i = 0; i < 200; ++i)
            detect();
    });
    EXPECT_GT(fake.overlaps(), 0);
}

} // namespace
