// Media packet: an owned byte buffer from the default heap allocator and plain time fields.
#include <kvr/VMFMediaPacket.h>

#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>

namespace KVR {

VMFMediaPacket::VMFMediaPacket(uint64_t capacity, VMFMediaPacketQueue* metaQueue)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_metaQueue(metaQueue)
{
    // Capacity 0 makes no buffer. A failed allocation also leaves capacity 0, and the constructor
    // cannot report it otherwise.
    resizeBuffer(capacity);
}

VMFMediaPacket::~VMFMediaPacket()
{
    if (m_allocator)
        m_allocator->Free(m_buffer);
}

bool VMFMediaPacket::resizeBuffer(uint64_t size)
{
    // Contents are discarded, not kept: the old buffer is freed before the new one is allocated,
    // and the data size returns to 0 on every path.
    if (m_allocator)
        m_allocator->Free(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
    m_dataSize = 0;
    if (size == 0)
        return true;
    if (!m_allocator || size > SIZE_MAX)
        return false;
    m_buffer = static_cast<uint8_t*>(m_allocator->Allocate(static_cast<size_t>(size), 1));
    if (!m_buffer)
        return false;
    m_capacity = size;
    return true;
}

uint64_t VMFMediaPacket::copyTo(uint64_t offset, void* destination, uint64_t size) const
{
    if (offset >= m_dataSize || !destination)
        return 0;
    // Copies at most size bytes of the filled part starting at offset. For example, 10 bytes of
    // data at offset 6 with size 8 copy 4. An offset at or past the data, or a null destination,
    // copies nothing and returns 0.
    const uint64_t n = m_dataSize - offset < size ? m_dataSize - offset : size;
    MemoryCopy(destination, m_buffer + offset, static_cast<size_t>(n));
    return n;
}

} // namespace KVR
