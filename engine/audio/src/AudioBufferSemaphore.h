// Counter of units that can be taken and units taken, used by the sample buffer for its free
// space and its filled samples. No lock of its own: the owner guards it, except that the
// available count may be read from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace KVR {

class AudioBufferSemaphore {
public:
    virtual ~AudioBufferSemaphore() = default;

    // Takes n units. When fewer are available and waitMs is positive, sleeps waitMs once and
    // tries again. False (nothing taken) when still short.
    bool tryAcquire(size_t n, int waitMs);
    // Gives n units back; the taken count stops at 0.
    void release(size_t n);
    // Back to nothing available and nothing taken.
    void drain();

    uint64_t available() const { return m_available.load(std::memory_order_acquire); }
    uint64_t taken() const { return m_taken; }

private:
    std::atomic<uint64_t> m_available { 0 };
    uint64_t m_taken = 0;
};

} // namespace KVR
