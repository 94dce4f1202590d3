// Containers, texts and owning pointers of the reader library, all drawing their storage
// from the library allocator.
#pragma once

#include "vmf/reader/base/CustomAllocator.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VMF {

using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

template <class T>
using Vector = std::vector<T, Allocator<T>>;

template <class K, class V>
using Map = std::map<K, V, std::less<K>, Allocator<std::pair<const K, V>>>;

template <class T>
using Set = std::set<T, std::less<T>, Allocator<T>>;

// Runs the destructor, then gives the block back with customFree.
struct Destroyer {
    template <class T>
    void operator()(T* object) const noexcept
    {
        if (object != nullptr) {
            object->~T();
            customFree(const_cast<void*>(static_cast<const void*>(object)));
        }
    }
};

template <class T>
using UniquePtr = std::unique_ptr<T, Destroyer>;

// Places a T in a block from customAllocate; the block is freed again when the constructor throws.
template <class T, class... Args>
UniquePtr<T> makeUnique(Args&&... args)
{
    void* block = customAllocate(sizeof(T));
    try {
        return UniquePtr<T>(new (block) T(std::forward<Args>(args)...));
    } catch (...) {
        customFree(block);
        throw;
    }
}

// A shared object whose control block also comes from the library allocator.
template <class T, class... Args>
std::shared_ptr<T> makeShared(Args&&... args)
{
    return std::allocate_shared<T>(Allocator<T>(), std::forward<Args>(args)...);
}

} // namespace VMF
