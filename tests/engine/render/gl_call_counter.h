// A counting layer in front of the engine's OpenGL entry points: the engine's table is filled
// with wrappers that count each call and forward it to the real driver function (from EGL).
#pragma once

#include <cstdint>
#include <string>

namespace kvrtest {

class GLCallCounter {
public:
    // Loads the engine's entry points through the counters; false when the driver lacks one.
    static bool install();
    static void reset();
    // Calls since the last reset: all of them, or of one function ("glBindTexture").
    static uint64_t total();
    static uint64_t count(const char* name);
    // "glName×n" for every function called since the last reset, for failure messages.
    static std::string summary();
};

} // namespace kvrtest
