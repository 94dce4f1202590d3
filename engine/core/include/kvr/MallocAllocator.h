// The engine's heap allocator over malloc and free, with a 16-byte header before each block.
#pragma once

#include <kvr/MemoryAllocator.h>

namespace KVR {

class MallocAllocator : public MemoryAllocator {
public:
    explicit MallocAllocator(const char* name)
        : MemoryAllocator(name)
    {
    }
    ~MallocAllocator() override;

    // Blocks are aligned to max(alignment, 8); null when malloc fails or the size overflows.
    void* Allocate(size_t size, size_t alignment) override;
    void Free(void* block) override;
    // The size that was requested for the block; 0 for null.
    size_t AllocatedSize(void* block) override;
    // All bits set: no running total is kept.
    size_t TotalAllocatedSize() override;
};

} // namespace KVR
