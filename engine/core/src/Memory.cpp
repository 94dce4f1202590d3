// Raw memory functions; a zero count never touches the pointers.
#include <kvr/Memory.h>

#include <cstring>

namespace KVR {

void* MemoryCopy(void* destination, const void* source, size_t count)
{
    // A zero count may come with null pointers, since memcpy is never reached.
    if (count)
        std::memcpy(destination, source, count);
    return destination;
}

void* MemorySet(void* destination, int value, size_t count)
{
    // Only the low byte of value is written to each byte.
    if (count)
        std::memset(destination, value & 0xFF, count);
    return destination;
}

void MemoryZero(void* destination, size_t count)
{
    if (count)
        std::memset(destination, 0, count);
}

int MemoryCompare(const void* a, const void* b, size_t count)
{
    // Only the sign of the result carries meaning, as with memcmp; a zero count compares equal.
    return count ? std::memcmp(a, b, count) : 0;
}

} // namespace KVR
