// The reader library's process-wide allocator: every heap block of the box model and the
// reader comes from here, so memory handed to the engine is always given back to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace VMF {

// Allocation interface. Blocks satisfy 8-byte alignment; free takes no size.
class CustomAllocator {
public:
    virtual ~CustomAllocator() = default;
    // A block of at least count * size bytes, or null when it cannot be made
    // (also when count * size does not fit in 64 bits).
    virtual void* allocate(uint64_t count, uint64_t size) = 0;
    virtual void free(void* block) = 0;
};

// The installed allocator; installs the C-heap default on first use. Never null.
CustomAllocator* getCustomAllocator();

// Installs another allocator and returns the previous one (null reinstalls the default on
// next use). Blocks must go back to the allocator that made them, so this is for start-up,
// or for an allocator that hands out and takes back the same blocks as the one it replaces.
CustomAllocator* setCustomAllocator(CustomAllocator* allocator);

// A block of byteCount bytes from the installed allocator. Throws AllocationError
// (an Exception of the library) when the block cannot be made; never returns null.
void* customAllocate(uint64_t byteCount);

// Gives a block back to the installed allocator; null is ignored.
void customFree(void* block);

// Throws the library's AllocationError (kept out of line so this header needs no exception header).
[[noreturn]] void throwAllocationError();

} // namespace VMF

// Standard-library allocator that routes a container's storage to the installed allocator.
// Stateless: all instances are equal.
template <class T>
class Allocator {
public:
    using value_type = T;

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            VMF::throwAllocationError();
        }
        void* block = VMF::getCustomAllocator()->allocate(n, sizeof(T));
        if (block == nullptr) {
            VMF::throwAllocationError();
        }
        return static_cast<T*>(block);
    }

    void deallocate(T* block, std::size_t) noexcept { VMF::getCustomAllocator()->free(block); }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept
    {
        return false;
    }
};
