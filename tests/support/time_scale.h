// Time bounds of tests stretched for slowed builds: tools/test.sh sets VEXO_TEST_TIME_SCALE for the
// sanitizer runs (ThreadSanitizer makes every thread several times slower). What a test checks of
// order and result stays; only how long it waits for it grows.
#pragma once

#include <cstdlib>

namespace testtime {

// The factor, at least 1 (unset, unreadable or smaller: 1).
inline double scale()
{
    static const double factor = [] {
        const char* text = std::getenv("VEXO_TEST_TIME_SCALE");
        const double value = text ? std::strtod(text, nullptr) : 1.0;
        return value > 1.0 && value < 1000.0 ? value : 1.0;
    }();
    return factor;
}

// A bound in milliseconds, stretched.
inline int ms(int bound)
{
    return int(bound * scale());
}

} // namespace testtime
