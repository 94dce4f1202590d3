// Stopwatch over the engine's monotonic microsecond clock.
#include <kvr/ElapsedTimer.h>

#include <kvr/Clock.h>

namespace KVR {

// The argument is ignored; the timer starts invalid with no start time.
ElapsedTimer::ElapsedTimer(uint64_t) { }

ElapsedTimer::~ElapsedTimer()
{
    invalidate();
}

void ElapsedTimer::start()
{
    m_start = Clock::getMicroseconds();
    m_valid = true;
}

int64_t ElapsedTimer::elapsedUs() const
{
    return Clock::getMicroseconds() - m_start;
}

int64_t ElapsedTimer::restart()
{
    // An unstarted or invalidated timer reports 0 and stays invalid.
    if (!m_valid)
        return 0;
    const int64_t elapsed = Clock::getMicroseconds() - m_start;
    // The clock is read a second time here, so the time between the two readings is counted in
    // neither interval.
    m_start = Clock::getMicroseconds();
    return elapsed;
}

void ElapsedTimer::invalidate()
{
    m_valid = false;
    m_start = 0;
}

} // namespace KVR
