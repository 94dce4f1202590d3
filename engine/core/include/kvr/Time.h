// Second process clock of the engine, in microseconds from nanosecond readings.
#pragma once

#include <cstdint>

namespace KVR {

class Time {
public:
    // Microseconds since the first call (monotonic), truncated toward zero. Any thread.
    static int64_t getClockTimeUs();

    Time() = delete;
};

} // namespace KVR
