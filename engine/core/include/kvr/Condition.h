// Event object with millisecond waits, in manual-reset (stays signalled until Reset, wakes every
// waiter) or automatic-reset (each signal releases one waiter) form. Any thread may call it.
#pragma once

#include <pthread.h>

#include <cstdint>

namespace KVR {

class Condition {
public:
    Condition(bool manualReset, bool initialState);
    ~Condition();

    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Manual reset: becomes signalled and wakes every waiter. Automatic reset: releases exactly
    // one waiting thread, or becomes signalled when none waits.
    void Signal();
    // Clears the signalled state.
    void Reset();
    // True when the object was signalled (an automatic-reset object is then cleared) or a Signal
    // released this waiter; false when milliseconds elapsed first (monotonic clock).
    bool Wait(uint32_t milliseconds);

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_condition;
    bool m_manualReset;
    bool m_signaled;
    int32_t m_waiters = 0;
    // Automatic reset: signals given to waiters that have not yet taken them.
    int32_t m_releases = 0;
    // Manual reset: counts signals, so a waiter sees one even after a quick Reset.
    uint64_t m_generation = 0;
};

} // namespace KVR
