// Default allocator on the C heap and the three global entry points.
#include "vmf/reader/base/CustomAllocator.h"

#include "vmf/reader/base/Exceptions.h"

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

CustomAllocator* gInstalled = nullptr;

} // namespace

CustomAllocator* getCustomAllocator()
{
    if (gInstalled == nullptr) {
        // Function-local and never destroyed: blocks may still be freed during static destruction.
        alignas(DefaultAllocator) static unsigned char storage[sizeof(DefaultAllocator)];
        static DefaultAllocator* defaultAllocator = new (storage) DefaultAllocator;
        gInstalled = defaultAllocator;
    }
    return gInstalled;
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
