// Condition with real threads: signalled before the wait, time-outs, wake-ups, in both the
// automatic-reset and the manual-reset form.
#include <kvr/Condition.h>
#include <kvr/Thread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs a function on an engine thread.
class Runner : public KVR::Thread {
public:
    explicit Runner(std::function<void()> body)
        : KVR::Thread("test runner")
        , m_body(std::move(body))
    {
        create();
        EXPECT_EQ(start(), 0);
    }
    ~Runner() override { stopJoin(); }

protected:
    void run() override { m_body(); }

private:
    std::function<void()> m_body;
};

constexpr uint32_t kLong = 10000; // ms; never reached when the test passes

int64_t millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

TEST(Condition, SignalledBeforeTheWait)
{
    struct Case {
        const char* label;
        bool manualReset;
        bool initialState;
        bool signal;
        bool expected[3]; // three waits in a row
    };
    const Case cases[] = {
        { "auto, signalled once", false, false, true, { true, false, false } },
        { "auto, initially signalled", false, true, false, { true, false, false } },
        { "manual, signalled once", true, false, true, { true, true, true } },
        { "manual, initially signalled", true, true, false, { true, true, true } },
        { "auto, never signalled", false, false, false, { false, false, false } },
        { "manual, never signalled", true, false, false, { false, false, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KVR::Condition condition(c.manualReset, c.initialState);
        if (c.signal)
            condition.Signal();
        for (bool expected : c.expected)
            EXPECT_EQ(condition.Wait(0), expected);
        condition.Reset();
        EXPECT_FALSE(condition.Wait(0));
    }
}

TEST(Condition, WaitsTheWholeTimeOut)
{
    for (bool manual : { false, true }) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        KVR::Condition condition(manual, false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(condition.Wait(120));
        EXPECT_GE(millisecondsSince(start), 120);
    }
}

// Deadlines whose nanoseconds carry into the next second: each wait starts past the middle of
// a monotonic second, so now + 999 ms and now + 1,500 ms both cross a second boundary.
TEST(Condition, TimedWaitAcrossASecondBoundary)
{
    struct Case {
        const char* label;
        bool manualReset;
        uint32_t milliseconds;
    };
    const Case cases[] = { { "auto, 999 ms", false, 999 }, { "manual, 1500 ms", true, 1500 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (;;) {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_nsec >= 600000000L)
                break;
            KVR::Thread::sleep(1);
        }
        KVR::Condition condition(c.manualReset, false);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(condition.Wait(c.milliseconds));
        EXPECT_GE(millisecondsSince(start), int64_t(c.milliseconds));
    }
}

TEST(Condition, SignalWakesAWaitingThread)
{
    for (bool manual : { false, true }) {
        SCOPED_TRACE(manual ? "manual" : "auto");
        KVR::Condition condition(manual, false);
        KVR::Condition started(true, false);
        std::atomic<int> result { -1 };
        {
            Runner waiter([&] {
                started.Signal();
                result = condition.Wait(kLong) ? 1 : 0;
            });
            ASSERT_TRUE(started.Wait(kLong));
            KVR::Thread::sleep(20); // most likely inside Wait by now; either order must work
            condition.Signal();
        }
        EXPECT_EQ(result.load(), 1);
        // The automatic form released the waiter and is not left signalled.
        EXPECT_EQ(condition.Wait(0), manual);
    }
}

TEST(Condition, AutomaticResetReleasesOneWaiterPerSignal)
{
    KVR::Condition condition(false, false);
    KVR::Condition released(false, false);
    std::atomic<int> woken { 0 };
    std::vector<std::unique_ptr<Runner>> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.push_back(std::make_unique<Runner>([&] {
            if (condition.Wait(kLong)) {
                ++woken;
                released.Signal();
            }
        }));
    }
    for (int signal = 1; signal <= 3; ++signal) {
        condition.Signal();
        ASSERT_TRUE(released.Wait(kLong));
        KVR::Thread::sleep(20); // a second release would show up here
        EXPECT_EQ(woken.load(), signal);
    }
    waiters.clear();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_FALSE(condition.Wait(0));
}

TEST(Condition, ManualResetReleasesEveryWaiter)
{
    KVR::Condition condition(true, false);
    std::atomic<int> ready { 0 };
    std::atomic<int> woken { 0 };
    {
        std::vector<std::unique_ptr<Runner>> waiters;
        for (int i = 0; i < 4; ++i) {
            waiters.push_back(std::make_unique<Runner>([&] {
                ++ready;
                woken += condition.Wait(kLong) ? 1 : 0;
            }));
        }
        while (ready.load() < 4)
            KVR::Thread::sleep(1);
        KVR::Thread::sleep(50); // let every waiter reach its Wait
        condition.Signal();
        // A Reset right after the Signal must not take the wake-up back from the waiters.
        condition.Reset();
    }
    EXPECT_EQ(woken.load(), 4);
}

} // namespace
