// One reusable buffer of elements (encoded bytes, 16-bit samples or floats) that the audio parts
// recycle between threads through fixed rings instead of allocating while playing.
#pragma once

#include <kvr/MemoryAllocator.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace KVR {

namespace detail {
// Replaces *storage (oldBytes) by a block of newBytes from allocator, 8-byte aligned, keeping the
// first keepBytes; false (storage untouched) when the allocator has no memory.
bool replaceDataBufferStorage(MemoryAllocator* allocator, void** storage, size_t keepBytes, size_t newBytes);
} // namespace detail

template <typename T> class DataBuffer {
    static_assert(std::is_trivially_copyable<T>::value, "a data buffer holds plain elements");

public:
    // allocator owns the storage and must outlive the record. Any thread; not shared while in use.
    explicit DataBuffer(MemoryAllocator* allocator)
        : m_allocator(allocator)
    {
    }
    ~DataBuffer() { m_allocator->Free(m_data); }
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    // A record from allocator with room for capacity elements; null when memory runs out.
    static DataBuffer* Create(MemoryAllocator* allocator, uint64_t capacity)
    {
        void* raw = allocator->Allocate(sizeof(DataBuffer), alignof(DataBuffer));
        if (!raw)
            return nullptr;
        auto* buffer = new (raw) DataBuffer(allocator);
        if (capacity && !buffer->reserve(capacity)) {
            Destroy(buffer);
            return nullptr;
        }
        return buffer;
    }
    // Frees a record made by Create with its storage; null is ignored.
    static void Destroy(DataBuffer* buffer)
    {
        if (!buffer)
            return;
        MemoryAllocator* allocator = buffer->m_allocator;
        buffer->~DataBuffer();
        allocator->Free(buffer);
    }

    // Grows the storage to at least capacity elements, keeping the elements in use; never shrinks.
    // False (record unchanged) when memory runs out or the size does not fit in memory.
    bool reserve(uint64_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        if (capacity > SIZE_MAX / sizeof(T))
            return false;
        void* storage = m_data;
        if (!detail::replaceDataBufferStorage(
                m_allocator, &storage, size_t(m_size) * sizeof(T), size_t(capacity) * sizeof(T)))
            return false;
        m_data = static_cast<T*>(storage);
        m_capacity = capacity;
        return true;
    }

    MemoryAllocator* allocator() const { return m_allocator; }
    uint64_t capacity() const { return m_capacity; }
    uint64_t size() const { return m_size; }
    // Elements in use; at most the capacity.
    void setSize(uint64_t size) { m_size = size <= m_capacity ? size : m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }

private:
    MemoryAllocator* m_allocator;
    uint64_t m_capacity = 0;
    uint64_t m_size = 0;
    T* m_data = nullptr; // null while the capacity is 0
};

} // namespace KVR
