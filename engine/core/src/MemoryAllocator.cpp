// Defaults of the allocator interface: sizes are not tracked unless an allocator says so.
#include <kvr/MemoryAllocator.h>

namespace KVR {

MemoryAllocator::~MemoryAllocator() = default;

size_t MemoryAllocator::AllocatedSize(void*)
{
    return static_cast<size_t>(-1);
}

size_t MemoryAllocator::TotalAllocatedSize()
{
    return static_cast<size_t>(-1);
}

} // namespace KVR
