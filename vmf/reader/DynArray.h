// Counted array handed across the reader interface. Its storage comes from the library
// allocator and must be destroyed by this template, never by another allocator.
#pragma once

#include "vmf/reader/base/CustomAllocator.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace VMF {

// Storage: one block holding an unsigned 64-bit element count followed by the elements;
// `elements` points just past the count. New elements are zero-filled. Elements that hold
// arrays themselves are copied deeply by their own assignment.
template <class T> struct DynArray {
    uint64_t size = 0;
    T* elements = nullptr;

    DynArray() = default;

    explicit DynArray(uint64_t count) { allocateBlock(count); }

    DynArray(const DynArray& other)
    {
        allocateBlock(other.size);
        for (uint64_t i = 0; i < size; ++i) {
            elements[i] = other.elements[i];
        }
    }

    DynArray& operator=(const DynArray& other)
    {
        if (this == &other) {
            return *this;
        }
        release();
        allocateBlock(other.size);
        for (uint64_t i = 0; i < size; ++i) {
            elements[i] = other.elements[i];
        }
        return *this;
    }

    DynArray(DynArray&& other) noexcept
        : size(other.size)
        , elements(other.elements)
    {
        other.size = 0;
        other.elements = nullptr;
    }

    // Takes the other's block over; the block held before is released first.
    DynArray& operator=(DynArray&& other) noexcept
    {
        if (this != &other) {
            release();
            size = other.size;
            elements = other.elements;
            other.size = 0;
            other.elements = nullptr;
        }
        return *this;
    }

    ~DynArray() { release(); }

    // For the library only: count elements of a trivial type left unwritten, for a caller that
    // writes every one of them.
    static DynArray uninitialized(uint64_t count)
    {
        static_assert(std::is_trivially_destructible<T>::value && std::is_standard_layout<T>::value,
            "only plain elements may start unwritten");
        DynArray array;
        array.allocateBlock(count, false);
        return array;
    }

    T& operator[](uint64_t index) { return elements[index]; }
    const T& operator[](uint64_t index) const { return elements[index]; }
    T* begin() { return elements; }
    T* end() { return elements + size; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + size; }

private:
    static constexpr uint64_t kHeader = sizeof(uint64_t);
    static_assert(alignof(T) <= kHeader, "elements follow an 8-byte count word");

    void allocateBlock(uint64_t count, bool zeroed = true)
    {
        // A hostile count must not wrap the byte size into a small block.
        if (count > (UINT64_MAX - kHeader) / sizeof(T)) {
            throwAllocationError();
        }
        uint64_t bytes = kHeader + count * sizeof(T);
        void* block = customAllocate(bytes);
        if (zeroed) {
            std::memset(block, 0, static_cast<std::size_t>(bytes));
        }
        std::memcpy(block, &count, sizeof(count));
        T* first = reinterpret_cast<T*>(static_cast<unsigned char*>(block) + kHeader);
        // Zero bytes already are a value of a trivial type.
        if (!std::is_trivially_default_constructible<T>::value) {
            for (uint64_t i = 0; i < count; ++i) {
                new (first + i) T();
            }
        }
        elements = first;
        size = count;
    }

    void release()
    {
        if (elements != nullptr) {
            unsigned char* block = reinterpret_cast<unsigned char*>(elements) - kHeader;
            uint64_t count = 0;
            std::memcpy(&count, block, sizeof(count));
            if (!std::is_trivially_destructible<T>::value) {
                for (uint64_t i = 0; i < count; ++i) {
                    elements[i].~T();
                }
            }
            customFree(block);
        }
        elements = nullptr;
        size = 0;
    }
};

} // namespace VMF
