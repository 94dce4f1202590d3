// Monotonic microsecond clock with its base taken once, under the static-initialisation guard.
#include <kvr/Clock.h>

#include <ctime>
#include <sys/time.h>

namespace KVR {

namespace {

int64_t monotonicMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

} // namespace

int64_t Clock::getMicroseconds()
{
    static const int64_t base = monotonicMicroseconds();
    return monotonicMicroseconds() - base;
}

int Clock::getRandomSeed()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return static_cast<int>(now.tv_usec);
}

} // namespace KVR
