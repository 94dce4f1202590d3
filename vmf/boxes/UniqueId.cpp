// Process-wide id counter.
#include "vmf/boxes/UniqueId.h"

#include <atomic>

namespace {
std::atomic<uint32_t> gCounter {20000};
}

// Example: with the counter at 20000 and base 5, the call returns 20005 and leaves 20006. A failed
// compare-exchange reloads current, and the loop recomputes.
uint32_t generateUniqueId(uint32_t base)
{
    uint32_t current = gCounter.load();
    uint32_t result = 0;
    do {
        result = current + base;
    } while (!gCounter.compare_exchange_weak(current, result + 1));
    return result;
}
