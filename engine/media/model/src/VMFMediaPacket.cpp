// Media packet: an owned byte buffer from the default heap allocator and plain time fields.
#include <kvr/VMFMediaPacket.h>

#include <kvr/Memory.h>
#include <kvr/MemorySystem.h>

namespace KVR {

VMFMediaPacket::VMFMediaPacket(uint64_t capacity, VMFMediaPacketQueue* metaQueue)
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_metaQueue(metaQueue)
{
    resizeBuffer(capacity);
}

VMFMediaPacket::~VMFMediaPacket()
{
    if (m_allocator)
        m_allocator->Free(m_buffer);
}

bool VMFMediaPacket::resizeBuffer(uint64_t size)
{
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

uint8_t* VMFMediaPacket::getData()
{
    return m_buffer;
}
const uint8_t* VMFMediaPacket::getData() const
{
    return m_buffer;
}
uint64_t VMFMediaPacket::getCapacity() const
{
    return m_capacity;
}
uint64_t VMFMediaPacket::getDataSize() const
{
    return m_dataSize;
}
void VMFMediaPacket::setDataSize(uint64_t size)
{
    m_dataSize = size <= m_capacity ? size : m_capacity;
}
int32_t VMFMediaPacket::getTag() const
{
    return m_tag;
}
void VMFMediaPacket::setTag(int32_t tag)
{
    m_tag = tag;
}
int64_t VMFMediaPacket::getReadTimeUs() const
{
    return m_readTimeUs;
}
void VMFMediaPacket::setReadTimeUs(int64_t timeUs)
{
    m_readTimeUs = timeUs;
}
int64_t VMFMediaPacket::getDurationUs() const
{
    return m_durationUs;
}
void VMFMediaPacket::setDurationUs(int64_t durationUs)
{
    m_durationUs = durationUs;
}
void VMFMediaPacket::setNewDecoderConfig(bool newConfig)
{
    m_newDecoderConfig = newConfig;
}
bool VMFMediaPacket::hasNewDecoderConfig() const
{
    return m_newDecoderConfig;
}
void VMFMediaPacket::setIsReferenceFrame(bool reference)
{
    m_referenceFrame = reference;
}
bool VMFMediaPacket::isReferenceFrame() const
{
    return m_referenceFrame;
}
int64_t VMFMediaPacket::getPresentationTimeUs() const
{
    return m_presentationTimeUs;
}
void VMFMediaPacket::setPresentationTimeUs(int64_t timeUs)
{
    m_presentationTimeUs = timeUs;
}
uint32_t VMFMediaPacket::getSampleId() const
{
    return m_sampleId;
}
void VMFMediaPacket::setSampleId(uint32_t sampleId)
{
    m_sampleId = sampleId;
}
VMFMediaPacketQueue* VMFMediaPacket::getMetaPacketsQueue() const
{
    return m_metaQueue;
}

uint64_t VMFMediaPacket::copyTo(uint64_t offset, void* destination, uint64_t size) const
{
    if (offset >= m_dataSize || !destination)
        return 0;
    const uint64_t n = m_dataSize - offset < size ? m_dataSize - offset : size;
    MemoryCopy(destination, m_buffer + offset, static_cast<size_t>(n));
    return n;
}

} // namespace KVR
