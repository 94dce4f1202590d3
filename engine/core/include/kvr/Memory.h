// Raw memory functions of the engine (thin wrappers of the C library).
#pragma once

#include <cstddef>

namespace KVR {

// Copies count bytes; the ranges must not overlap. Returns destination.
void* MemoryCopy(void* destination, const void* source, size_t count);
// Fills count bytes with the low 8 bits of value. Returns destination.
void* MemorySet(void* destination, int value, size_t count);
void MemoryZero(void* destination, size_t count);
// Compares count unsigned bytes: negative, zero or positive like memcmp.
int MemoryCompare(const void* a, const void* b, size_t count);

} // namespace KVR
