// Default allocator on the C heap and the three global entry points.
#include "vmf/reader/base/CustomAllocator.h"

#include "vmf/reader/base/Exceptions.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace VMF {
namespace {

class DefaultAllocator final : public CustomAllocator {
public:
    void* allocate(uint64_t count, uint64_t size) override
    {
        // A wrapped product would hand out a block smaller than the caller believes.
        if (size != 0 && count > std::numeric_limits<uint64_t>::max() / size) {
            return nullptr;
        }
        uint64_t bytes = count * size;
        // No heap can hand out more than half the address space; refuse before asking.
        if (bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
            return nullptr;
        }
        return std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
    }
    void free(void* block) override { std::free(block); }
};

// Readers open files on several threads at once (one per playing movie): atomic, null for the
// default.
std::atomic<CustomAllocator*> gInstalled { nullptr };

CustomAllocator* defaultAllocator()
{
    // Function-local and never destroyed: blocks may still be freed during static destruction.
    alignas(DefaultAllocator) static unsigned char storage[sizeof(DefaultAllocator)];
    static DefaultAllocator* allocator = new (storage) DefaultAllocator;
    return allocator;
}

} // namespace

CustomAllocator* getCustomAllocator()
{
    CustomAllocator* installed = gInstalled.load();
    return installed ? installed : defaultAllocator();
}

CustomAllocator* setCustomAllocator(CustomAllocator* allocator)
{
    CustomAllocator* previous = getCustomAllocator();
    gInstalled = allocator;
    return previous;
}

void* customAllocate(uint64_t byteCount)
{
    void* block = getCustomAllocator()->allocate(byteCount, 1);
    if (block == nullptr) {
        throwAllocationError();
    }
    return block;
}

void customFree(void* block)
{
    if (block != nullptr) {
        getCustomAllocator()->free(block);
    }
}

void throwAllocationError()
{
    throw AllocationError();
}

} // namespace VMF
