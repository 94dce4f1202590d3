// Thread life cycle (failed start, joins of finished threads), recursive Mutex, MutexLock,
// ElapsedTimer and the clocks.
#include <kvr/Clock.h>
#include <kvr/Condition.h>
#include <kvr/ElapsedTimer.h>
#include <kvr/Mutex.h>
#include <kvr/MutexLock.h>
#include <kvr/Thread.h>
#include <kvr/Time.h>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

// The test binary wraps thread creation and joining: it can make the next pthread_create fail
// and it records which threads were joined.
namespace {

// Consumed by exchange in the pthread_create wrapper, so setting it fails exactly one creation.
std::atomic<bool> g_failNextCreate { false };
std::mutex g_joinedLock;
// Every successful join across all tests is appended here and never removed; tests compare sizes
// or look up one thread id.
std::vector<pthread_t> g_joined;

// RTLD_NEXT finds the next definition after this binary, which lets the wrappers below reach the C
// library's own functions.
template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// pthread_t is opaque, so ids are compared with pthread_equal rather than ==.
bool wasJoined(pthread_t thread)
{
    std::lock_guard<std::mutex> lock(g_joinedLock);
    for (pthread_t joined : g_joined) {
        if (pthread_equal(joined, thread))
            return true;
    }
    return false;
}

} // namespace

extern "C" int pthread_create(
    pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // The real function is looked up once, on the first call.
    static const Create real = next<Create>("pthread_create");
    // The failure returns EAGAIN without creating a thread, as a resource shortage would.
    if (g_failNextCreate.exchange(false))
        return EAGAIN;
    return real(thread, attributes, body, argument);
}

extern "C" int pthread_join(pthread_t thread, void** result)
{
    using Join = int (*)(pthread_t, void**);
    static const Join real = next<Join>("pthread_join");
    const int status = real(thread, result);
    // Only a join that succeeded is recorded, so a listed id proves the thread was really joined.
    if (status == 0) {
        std::lock_guard<std::mutex> lock(g_joinedLock);
        g_joined.push_back(thread);
    }
    return status;
}

namespace {

// Time limit for every Wait, so a thread that never signals fails the test instead of hanging it.
constexpr uint32_t kLong = 10000;

class Probe : public KVR::Thread {
public:
    explicit Probe(std::function<void()> body = [] {})
        : KVR::Thread("probe")
        , m_body(std::move(body))
    {
    }
    // Joining here, before the members are destroyed, keeps run() from touching runs, self, the
    // conditions or m_body after they are gone.
    ~Probe() override { stopJoin(); }

    std::atomic<int> runs { 0 };
    std::atomic<pthread_t> self {};
    KVR::Condition started { true, false };
    KVR::Condition finished { true, false };

    // Starts the thread and waits until run() began (a stopJoin before that would skip it).
    void startAndWait()
    {
        // Reset first, so a Signal left over from an earlier run cannot satisfy this Wait.
        started.Reset();
        create();
        // A failed ASSERT here returns from this helper only; the calling test carries on.
        ASSERT_EQ(start(), 0);
        ASSERT_TRUE(started.Wait(kLong));
    }

protected:
    void run() override
    {
        // self is stored before started is signalled, so the test can read it once the Wait
        // returns.
        self = pthread_self();
        ++runs;
        started.Signal();
        m_body();
        // Signalled after the body returns, but run() may still be unwinding at that point.
        finished.Signal();
    }

private:
    std::function<void()> m_body;
};

TEST(Thread, RunsOnceAndIsJoined)
{
    std::atomic<bool> stop { false };
    Probe probe([&] {
        while (!stop.load())
            KVR::Thread::sleep(1);
    });
    probe.startAndWait();
    // A second start while the thread is running is refused with EBUSY.
    EXPECT_EQ(probe.start(), EBUSY); // started and not joined yet
    stop = true;
    probe.stopJoin();
    EXPECT_EQ(probe.runs.load(), 1);
    // Finding the thread's own id in g_joined shows that stopJoin joined it rather than leaving
    // it.
    EXPECT_TRUE(wasJoined(probe.self.load()));

    // Back to idle: the object can run again.
    probe.startAndWait();
    probe.stopJoin();
    EXPECT_EQ(probe.runs.load(), 2);
}

TEST(Thread, AThreadThatAlreadyFinishedIsStillJoined)
{
    Probe probe;
    probe.create();
    ASSERT_EQ(probe.start(), 0);
    ASSERT_TRUE(probe.finished.Wait(kLong));
    KVR::Thread::sleep(20); // let the thread end completely
    probe.stopJoin();
    EXPECT_TRUE(wasJoined(probe.self.load()));
}

TEST(Thread, DestructionJoinsAFinishedThread)
{
    pthread_t self {};
    {
        // Quick has no stopJoin of its own, so only the base destructor can join it.
        struct Quick : KVR::Thread {
            Quick()
                : KVR::Thread("quick")
            {
            }
            void run() override
            {
                self = pthread_self();
                done.Signal();
            }
            pthread_t self {};
            KVR::Condition done { true, false };
        } quick;
        quick.create();
        ASSERT_EQ(quick.start(), 0);
        ASSERT_TRUE(quick.done.Wait(kLong));
        // The id is copied out before the scope ends and Quick is destroyed.
        self = quick.self;
        // No stopJoin: the base destructor must join.
    }
    EXPECT_TRUE(wasJoined(self));
}

TEST(Thread, AFailedStartIsReportedAndNotLeftRunning)
{
    Probe probe;
    probe.create();
    // Set just before start, so the pthread_create inside start is the one that fails.
    g_failNextCreate = true;
    EXPECT_EQ(probe.start(), EAGAIN);
    probe.stopJoin(); // nothing to join, must not block
    // runs stays 0 because no thread was made.
    EXPECT_EQ(probe.runs.load(), 0);

    // A new start after the failure works.
    probe.startAndWait();
    probe.stopJoin();
    EXPECT_EQ(probe.runs.load(), 1);
}

TEST(Thread, StopJoinOfACreatedThreadDoesNotJoin)
{
    // The size is read under the lock because joins from earlier threads append to the same
    // vector.
    const size_t joinsBefore = [] {
        std::lock_guard<std::mutex> lock(g_joinedLock);
        return g_joined.size();
    }();
    Probe probe;
    probe.create();
    probe.stopJoin();
    // A second stopJoin on a thread that was created but never started is also a no-op.
    probe.stopJoin();
    std::lock_guard<std::mutex> lock(g_joinedLock);
    EXPECT_EQ(g_joined.size(), joinsBefore);
    EXPECT_EQ(probe.runs.load(), 0);
}

TEST(Thread, SleepLastsAtLeastItsTime)
{
    const auto start = std::chrono::steady_clock::now();
    KVR::Thread::sleep(30);
    // A steady clock is used so that wall-clock changes cannot shorten the measured time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    KVR::Mutex mutex;
    mutex.Lock();
    // The owning thread locks twice without deadlock; the other thread may enter only after both
    // unlocks.
    mutex.Lock();
    std::atomic<bool> acquired { false };
    Probe other([&] {
        mutex.Lock();
        acquired = true;
        mutex.Unlock();
    });
    other.startAndWait();
    mutex.Unlock();
    // The pause gives the other thread time to try the lock while one level is still held.
    KVR::Thread::sleep(20);
    EXPECT_FALSE(acquired.load()); // still held once
    mutex.Unlock();
    // stopJoin waits for the body, so acquired is final when it is read.
    other.stopJoin();
    EXPECT_TRUE(acquired.load());
}

TEST(MutexLock, ScopesTheMutex)
{
    KVR::Mutex mutex;
    std::atomic<bool> acquired { false };
    Probe other([&] {
        // true makes the lock take the mutex at construction; it is released when the scope ends.
        KVR::MutexLock lock(mutex, true);
        acquired = true;
    });
    {
        KVR::MutexLock idle(&mutex, false); // touches nothing
    }
    {
        // Unlock then Lock leaves the mutex held again, so the thread started here blocks until
        // this scope ends.
        KVR::MutexLock lock(mutex, true);
        lock.Unlock();
        lock.Lock();
        other.startAndWait();
        KVR::Thread::sleep(20);
        EXPECT_FALSE(acquired.load());
    }
    other.stopJoin();
    EXPECT_TRUE(acquired.load());
}

TEST(ElapsedTimer, StartRestartInvalidate)
{
    // An invalid timer answers 0 from restart and stays invalid; only start makes it valid.
    KVR::ElapsedTimer timer(0);
    EXPECT_FALSE(timer.isValid());
    EXPECT_EQ(timer.restart(), 0);
    EXPECT_FALSE(timer.isValid());

    timer.start();
    EXPECT_TRUE(timer.isValid());
    KVR::Thread::sleep(10);
    // A 10 ms sleep must show at least 10000 microseconds; restart returns the elapsed time and
    // starts again.
    EXPECT_GE(timer.elapsedUs(), 10000);
    EXPECT_GE(timer.restart(), 10000);
    timer.invalidate();
    EXPECT_FALSE(timer.isValid());
    EXPECT_EQ(timer.restart(), 0);
}

TEST(Clock, ReadingsNeverGoBack)
{
    int64_t lastClock = KVR::Clock::getMicroseconds();
    int64_t lastTime = KVR::Time::getClockTimeUs();
    EXPECT_GE(lastClock, 0);
    EXPECT_GE(lastTime, 0);
    // ASSERT stops the loop at the first backward step instead of reporting thousands of failures.
    for (int i = 0; i < 10000; ++i) {
        const int64_t clock = KVR::Clock::getMicroseconds();
        const int64_t time = KVR::Time::getClockTimeUs();
        ASSERT_GE(clock, lastClock);
        ASSERT_GE(time, lastTime);
        lastClock = clock;
        lastTime = time;
    }
    // The seed must fall in 0 to 999999.
    const int seed = KVR::Clock::getRandomSeed();
    EXPECT_GE(seed, 0);
    EXPECT_LE(seed, 999999);
}

} // namespace
