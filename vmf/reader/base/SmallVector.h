// Vector with inline room for N elements; moves to the heap (library allocator) past N.
#pragma once

#include "vmf/reader/base/Exceptions.h"
#include "vmf/reader/base/LibraryTypes.h"

#include <array>
#include <cstdint>
#include <utility>

// Holds up to N elements in an inline array; the push_back that would make N+1 copies them into a
// heap vector from the library allocator, and that element and all later ones go there, with no
// return to inline storage. isInline chooses which storage size, at, begin and end read. Copies
// duplicate the heap vector, while moves take it over and leave the source inline and empty.
template <class T, std::size_t N>
class SmallVector {
public:
    SmallVector() = default;
    SmallVector(const SmallVector& other) { *this = other; }
    SmallVector& operator=(const SmallVector& other)
    {
        if (this != &other) {
            isInline = other.isInline;
            count = other.count;
            inlineStorage = other.inlineStorage;
            heap = other.heap ? VMF::makeUnique<VMF::Vector<T>>(*other.heap) : nullptr;
        }
        return *this;
    }
    SmallVector(SmallVector&& other) noexcept { *this = std::move(other); }
    SmallVector& operator=(SmallVector&& other) noexcept
    {
        if (this != &other) {
            isInline = other.isInline;
            count = other.count;
            inlineStorage = other.inlineStorage;
            heap = std::move(other.heap);
            // The source's heap pointer is null after the move, so it must be marked inline with
            // zero count for size and begin to stay valid.
            other.isInline = true;
            other.count = 0;
        }
        return *this;
    }

    void push_back(const T& element)
    {
        if (isInline && count < N) {
            inlineStorage[count++] = element;
            return;
        }
        if (isInline) {
            // With N = 4, the fifth push_back copies the four inline elements here, then appends
            // the fifth below, giving heap size 5.
            auto moved = VMF::makeUnique<VMF::Vector<T>>(inlineStorage.begin(), inlineStorage.end());
            heap = std::move(moved);
            isInline = false;
            inlineStorage = {};
            count = 0;
        }
        heap->push_back(element);
    }

    std::size_t size() const { return isInline ? count : heap->size(); }
    bool empty() const { return size() == 0; }

    // Inline: an index past the count raises LogicError; on the heap the vector's checked access.
    T& at(std::size_t index)
    {
        if (isInline) {
            if (index >= count) {
                throw LogicError("SmallVector::at: index out of bounds");
            }
            return inlineStorage[index];
        }
        return heap->at(index);
    }
    const T& at(std::size_t index) const { return const_cast<SmallVector*>(this)->at(index); }

    T* begin() { return isInline ? inlineStorage.data() : heap->data(); }
    T* end() { return begin() + size(); }
    const T* begin() const { return isInline ? inlineStorage.data() : heap->data(); }
    const T* end() const { return begin() + size(); }

    bool isInlineStorage() const { return isInline; }

private:
    bool isInline = true;
    // Meaningful only while isInline is true; it is reset to 0 once the elements move to the heap.
    uint64_t count = 0;
    std::array<T, N> inlineStorage {};
    VMF::UniquePtr<VMF::Vector<T>> heap;
};
