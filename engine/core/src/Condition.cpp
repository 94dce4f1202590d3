// Event object over a POSIX condition variable on the monotonic clock. Waits loop to their
// deadline, so spurious wake-ups neither end a wait early nor count as a signal.
#include <kvr/Condition.h>

#include <ctime>

namespace KVR {

namespace {

// Each added field is below one second, so their sum stays under two seconds and one carry is
// enough: 0.6 s plus 1500 ms gives seconds + 1, 1.1 s, then seconds + 2 and 0.1 s.
timespec deadlineAfter(uint32_t milliseconds)
{
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

} // namespace

Condition::Condition(bool manualReset, bool initialState)
    : m_manualReset(manualReset)
    , m_signaled(initialState)
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // The monotonic clock must match the one deadlineAfter reads, or pthread_cond_timedwait would
    // compare against another clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
}

Condition::~Condition()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void Condition::Signal()
{
    pthread_mutex_lock(&m_mutex);
    // A manual-reset event stays signaled and releases every current waiter by advancing the
    // generation each waiter remembers.
    if (m_manualReset) {
        m_signaled = true;
        ++m_generation;
        pthread_cond_broadcast(&m_condition);
    } else if (m_waiters > m_releases) {
        ++m_releases;
        pthread_cond_signal(&m_condition);
    } else {
        m_signaled = true;
    }
    pthread_mutex_unlock(&m_mutex);
}

void Condition::Reset()
{
    pthread_mutex_lock(&m_mutex);
    // Only the stored state is cleared; waiters released by an earlier generation or release still
    // complete.
    m_signaled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool Condition::Wait(uint32_t milliseconds)
{
    // The deadline is taken before the lock, so time spent waiting for the mutex counts against
    // the time-out.
    const timespec deadline = deadlineAfter(milliseconds);
    pthread_mutex_lock(&m_mutex);
    bool result = false;
    // A stored signal ends the wait at once; an auto-reset event consumes it so only one waiter
    // passes.
    if (m_signaled) {
        if (!m_manualReset)
            m_signaled = false;
        result = true;
    } else {
        const uint64_t generation = m_generation;
        // Counting this waiter lets Signal hand out a release instead of storing the signal.
        ++m_waiters;
        for (;;) {
            // An auto-reset release is not tied to one waiter: whichever counted waiter checks
            // first takes it.
            if (m_manualReset ? m_generation != generation : m_releases > 0) {
                if (!m_manualReset)
                    --m_releases;
                result = true;
                break;
            }
            if (pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) != 0) {
                // Time-out (or a failing wait): a signal that arrived meanwhile still counts.
                if (m_manualReset ? m_generation != generation : m_releases > 0) {
                    if (!m_manualReset)
                        --m_releases;
                    result = true;
                }
                break;
            }
        }
        // The count drops on both success and time-out, so later signals are not spent on a waiter
        // that left.
        --m_waiters;
    }
    pthread_mutex_unlock(&m_mutex);
    return result;
}

} // namespace KVR
