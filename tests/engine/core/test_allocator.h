// Test helpers: an allocator that counts its blocks, and the memory system for one scope.
#pragma once

#include <kvr/MallocAllocator.h>
#include <kvr/MemorySystem.h>

#include <cstddef>

namespace kvrtest {

class CountingAllocator : public KVR::MemoryAllocator {
public:
    CountingAllocator()
        : KVR::MemoryAllocator("counting")
        , m_heap("counting heap")
    {
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        if (m_failNext) {
            m_failNext = false;
            return nullptr;
        }
        ++allocations;
        ++live;
        return m_heap.Allocate(size, alignment);
    }
    void Free(void* block) override
    {
        if (block)
            --live;
        m_heap.Free(block);
    }
    size_t AllocatedSize(void* block) override { return m_heap.AllocatedSize(block); }
    void failNextAllocation() { m_failNext = true; }

    int allocations = 0;
    int live = 0;

private:
    KVR::MallocAllocator m_heap;
    bool m_failNext = false;
};

// The engine's memory system with its own default allocator, for the life of the object.
struct MemorySystemScope {
    MemorySystemScope()
    {
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    }
    ~MemorySystemScope() { KVR::MemorySystem::Destroy(); }
};

} // namespace kvrtest
