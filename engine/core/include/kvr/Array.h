// Growable array bound to an engine allocator. Storage grows to exactly the needed count (no
// geometric growth); every element of the storage is constructed, used or not.
#pragma once

#include <kvr/MemoryAllocator.h>

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace KVR {

template <typename T> class Array {
public:
    // allocator: where all storage comes from and returns to; kept by pointer, not owned.
    explicit Array(MemoryAllocator* allocator)
        : m_allocator(allocator)
    {
    }
    ~Array()
    {
        release(m_data, m_capacity);
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Inserts n elements copied from source before position (position == count appends).
    // Nothing happens for a null source or n == 0. False, with no change, when position is
    // beyond the count or the allocator fails.
    bool add(const T* source, size_t n, size_t position)
    {
        if (!source || n == 0)
            return true;
        if (position > m_count || n > SIZE_MAX - m_count)
            return false;
        const size_t newCount = m_count + n;
        const bool overlaps = source + n > m_data && source < m_data + m_capacity;
        if (newCount <= m_capacity && !overlaps) {
            for (size_t i = m_count; i > position; --i)
                m_data[i - 1 + n] = m_data[i - 1];
            for (size_t i = 0; i < n; ++i)
                m_data[position + i] = source[i];
            m_count = newCount;
            return true;
        }
        const size_t newCapacity = newCount > m_capacity ? newCount : m_capacity;
        T* block = acquire(newCapacity);
        if (!block)
            return false;
        for (size_t i = 0; i < position; ++i)
            block[i] = m_data[i];
        for (size_t i = 0; i < n; ++i)
            block[position + i] = source[i];
        for (size_t i = position; i < m_count; ++i)
            block[i + n] = m_data[i];
        release(m_data, m_capacity);
        m_data = block;
        m_capacity = newCapacity;
        m_count = newCount;
        return true;
    }
    bool add(const T& item) { return add(&item, 1, m_count); }
    bool add(const Array& other) { return add(other.m_data, other.m_count, m_count); }

    // Removes n elements from index on; later elements move down, freed slots are reset.
    bool removeAt(size_t index, size_t n = 1)
    {
        if (index > m_count || n > m_count - index)
            return false;
        for (size_t i = index; i + n < m_count; ++i)
            m_data[i] = m_data[i + n];
        for (size_t i = m_count - n; i < m_count; ++i)
            m_data[i] = T();
        m_count -= n;
        return true;
    }

    // Sets the count to n; storage beyond the capacity is replaced by exactly n elements.
    bool resize(size_t n)
    {
        if (n > m_capacity) {
            T* block = acquire(n);
            if (!block)
                return false;
            for (size_t i = 0; i < m_count; ++i)
                block[i] = m_data[i];
            release(m_data, m_capacity);
            m_data = block;
            m_capacity = n;
        }
        m_count = n;
        return true;
    }

    // Count becomes 0; storage stays.
    void clear() { m_count = 0; }

    // Trades contents, storage and allocators with other.
    void swap(Array& other)
    {
        std::swap(m_allocator, other.m_allocator);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_data, other.m_data);
    }

    size_t getSize() const { return m_count; }
    size_t getCapacity() const { return m_capacity; }
    bool isEmpty() const { return m_count == 0; }
    MemoryAllocator* getAllocator() const { return m_allocator; }
    T* getData() { return m_data; }
    const T* getData() const { return m_data; }
    T& operator[](size_t index) { return m_data[index]; }
    const T& operator[](size_t index) const { return m_data[index]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

private:
    static constexpr size_t alignment()
    {
        return std::is_same<T, char>::value ? 1 : (alignof(T) > 8 ? alignof(T) : 8);
    }

    T* acquire(size_t capacity)
    {
        if (!m_allocator || capacity > SIZE_MAX / sizeof(T))
            return nullptr;
        void* raw = m_allocator->Allocate(capacity * sizeof(T), alignment());
        if (!raw)
            return nullptr;
        T* block = static_cast<T*>(raw);
        for (size_t i = 0; i < capacity; ++i)
            new (block + i) T();
        return block;
    }

    void release(T* block, size_t capacity)
    {
        if (!block)
            return;
        if (!std::is_trivially_destructible<T>::value) {
            for (size_t i = 0; i < capacity; ++i)
                block[i].~T();
        }
        m_allocator->Free(block);
    }

    MemoryAllocator* m_allocator;
    size_t m_count = 0;
    size_t m_capacity = 0;
    T* m_data = nullptr;
};

} // namespace KVR
