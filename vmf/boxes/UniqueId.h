// Process-wide id counter of the reader library, 20000 at start.
#pragma once

#include <cstdint>

// Returns counter + base and moves the counter one past that value, so that no two calls return
// the same value. Safe to call from several threads.
uint32_t generateUniqueId(uint32_t base);
