// Storage replacement shared by every element type of the data buffers.
#include <kvr/DataBuffer.h>

#include <kvr/Memory.h>

namespace KVR {
namespace detail {

bool replaceDataBufferStorage(MemoryAllocator* allocator, void** storage, size_t keepBytes, size_t newBytes)
{
    void* block = allocator->Allocate(newBytes, 8);
    if (!block)
        return false;
    if (*storage && keepBytes)
        MemoryCopy(block, *storage, keepBytes);
    allocator->Free(*storage);
    *storage = block;
    return true;
}

} // namespace detail
} // namespace KVR
