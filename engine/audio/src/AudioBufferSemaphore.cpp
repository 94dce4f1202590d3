// Sample buffer counters.
#include "AudioBufferSemaphore.h"

#include <kvr/Thread.h>

namespace KVR {

bool AudioBufferSemaphore::tryAcquire(size_t n, int waitMs)
{
    // There is a single retry after one sleep, not a wait loop.
    if (available() < n) {
        if (waitMs <= 0)
            return false;
        Thread::sleep(static_cast<uint32_t>(waitMs));
        if (available() < n)
            return false;
    }
    // The check and the subtraction are separate steps; the owner's lock keeps them together.
    m_available.fetch_sub(n, std::memory_order_acq_rel);
    m_taken += n;
    return true;
}

void AudioBufferSemaphore::release(size_t n)
{
    m_available.fetch_add(n, std::memory_order_acq_rel);
    // Taken stops at zero, yet all n units are still added back to available.
    m_taken = m_taken > n ? m_taken - n : 0;
}

void AudioBufferSemaphore::drain()
{
    m_available.store(0, std::memory_order_release);
    m_taken = 0;
}

} // namespace KVR
