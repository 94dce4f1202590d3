// Process clocks of the engine: microseconds on the monotonic clock, and a random seed.
#pragma once

#include <cstdint>

namespace KVR {

class Clock {
public:
    // Microseconds since the first call in the process (monotonic, never goes back). Any thread.
    static int64_t getMicroseconds();
    // The microseconds part (0..999999) of the wall-clock time, to seed the C random generator.
    static int getRandomSeed();

    Clock() = delete;
};

} // namespace KVR
