// Monotonic nanosecond base taken once; readings are returned in whole microseconds.
#include <kvr/Time.h>

#include <ctime>

namespace KVR {

namespace {

int64_t monotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int64_t Time::getClockTimeUs()
{
    static const int64_t base = monotonicNanoseconds();
    return (monotonicNanoseconds() - base) / 1000;
}

} // namespace KVR
