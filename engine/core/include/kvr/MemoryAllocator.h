// Allocator interface through which every engine object and container gets its memory.
#pragma once

#include <cstddef>

namespace KVR {

class MemoryAllocator {
public:
    // name: a label kept by pointer (not copied); the text must outlive the allocator.
    explicit MemoryAllocator(const char* name)
        : m_name(name)
    {
    }
    virtual ~MemoryAllocator();

    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    // Returns size bytes aligned to alignment (a power of two), or null when memory runs out.
    // Any thread.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Returns a block of this allocator; null is ignored. Any thread.
    virtual void Free(void* block) = 0;
    // Requested size of a block; all bits set when the allocator does not track sizes.
    virtual size_t AllocatedSize(void* block);
    // Bytes currently allocated; all bits set when the allocator keeps no total.
    virtual size_t TotalAllocatedSize();

    const char* getName() const { return m_name; }

private:
    const char* m_name;
};

} // namespace KVR
