// Brings the default heap allocator up and down; the fallback lives in a static area.
#include <kvr/MemorySystem.h>

#include <kvr/MallocAllocator.h>

#include <new>

namespace KVR {

namespace {

constexpr size_t kBootstrapSize = 262144;
alignas(16) unsigned char s_bootstrapStack[kBootstrapSize];

static_assert(sizeof(MallocAllocator) <= kBootstrapSize, "bootstrap area too small");

} // namespace

MemoryAllocator* MemorySystem::s_defaultHeapAllocator = nullptr;
MemoryAllocator* MemorySystem::s_debugHeapAllocator = nullptr;

void MemorySystem::Create(MemoryAllocator* allocator, size_t)
{
    if (!allocator)
        allocator = new (s_bootstrapStack) MallocAllocator("Default heap allocator");
    s_defaultHeapAllocator = allocator;

    void* block = s_defaultHeapAllocator->Allocate(sizeof(MallocAllocator), 8);
    s_debugHeapAllocator = block ? new (block) MallocAllocator("Debug heap allocator") : nullptr;
}

void MemorySystem::Destroy()
{
    if (s_debugHeapAllocator) {
        s_debugHeapAllocator->~MemoryAllocator();
        s_defaultHeapAllocator->Free(s_debugHeapAllocator);
        s_debugHeapAllocator = nullptr;
    }
    // Only the fallback is ours to end; a caller's allocator is ended by its owner.
    if (s_defaultHeapAllocator && static_cast<void*>(s_defaultHeapAllocator) == s_bootstrapStack)
        s_defaultHeapAllocator->~MemoryAllocator();
    s_defaultHeapAllocator = nullptr;
}

MemoryAllocator* MemorySystem::DefaultHeapAllocator()
{
    return s_defaultHeapAllocator;
}

} // namespace KVR
