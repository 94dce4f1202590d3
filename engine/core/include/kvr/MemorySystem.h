// Process-wide owner of the default heap allocator that every engine component uses.
#pragma once

#include <kvr/MemoryAllocator.h>

namespace KVR {

class MemorySystem {
public:
    // Scratch size passed by engine start-up; accepted and unused (no scratch allocator exists).
    static constexpr size_t DEFAULT_SCRATCH_ALLOCATOR_SIZE = 4194304;

    // Installs allocator (owned by the caller) as the default heap allocator, or a MallocAllocator
    // built in static storage when allocator is null. Called once at engine start-up, before any
    // other engine thread exists.
    static void Create(MemoryAllocator* allocator, size_t scratchSize);
    // Tears the allocators down; blocks still allocated are left to the process heap.
    static void Destroy();
    // The default heap allocator; null before Create and after Destroy. Any thread.
    static MemoryAllocator* DefaultHeapAllocator();

    MemorySystem() = delete;

private:
    static MemoryAllocator* s_defaultHeapAllocator;
    static MemoryAllocator* s_debugHeapAllocator;
};

} // namespace KVR
