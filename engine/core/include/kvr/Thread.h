// Base class of the engine's named threads. A subclass supplies run() and ends it through its
// own flags before calling stopJoin(). Owner-side calls (create, start, stopJoin) come from one
// thread at a time.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

namespace KVR {

class Thread {
public:
    enum State : int32_t {
        Idle = 0,
        Created = 1,
        Running = 2,
        StopRequested = 3,
        Finished = 4,
    };

    // name: kept by pointer, not copied and not given to the operating system.
    explicit Thread(const char* name);
    // Joins a started thread. A subclass must stop its run() (and call stopJoin) in its own
    // destructor, because its part of the object is gone by the time this one runs.
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Marks the object created; no operating-system thread exists yet.
    void create();
    // Starts the operating-system thread, which calls run() unless a stop was requested first.
    // Returns 0, or the platform's error code; after a failure the object is back in the
    // created state. A thread that was started and not yet joined is not started again (EBUSY).
    int start();
    // Requests a stop, joins the thread when one was started (also when it already finished),
    // and returns the object to the idle state.
    void stopJoin();

    // Suspends the calling thread for milliseconds.
    static void sleep(uint32_t milliseconds);

    const char* getName() const { return m_name; }

protected:
    virtual void run() = 0;

private:
    static void* ThreadMain(void* object);

    const char* m_name;
    pthread_t m_handle {};
    bool m_hasHandle = false;
    std::atomic<int32_t> m_state { Idle };
};

} // namespace KVR
