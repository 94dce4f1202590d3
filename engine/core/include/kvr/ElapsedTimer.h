// Stopwatch on Clock::getMicroseconds. Belongs to one thread at a time.
#pragma once

#include <cstdint>

namespace KVR {

class ElapsedTimer {
public:
    // The argument is accepted and not used.
    explicit ElapsedTimer(uint64_t unused = 0);
    ~ElapsedTimer();

    void start();
    // Microseconds since start (also when not started: then since the clock's base).
    int64_t elapsedUs() const;
    // 0 when not started (and stays not started); otherwise the elapsed microseconds, and the
    // timer starts again from a fresh reading.
    int64_t restart();
    void invalidate();
    bool isValid() const { return m_valid; }

private:
    bool m_valid = false;
    int64_t m_start = 0;
};

} // namespace KVR
