// One demultiplexed sample with its times, pooled by the stream that made it. A packet is
// touched by one thread at a time: the provider while it is filled, a decoder while it is read.
#pragma once

#include <kvr/MemoryAllocator.h>

#include <cstdint>

namespace KVR {

class VMFMediaPacketQueue;

class VMFMediaPacket {
public:
    // capacity: bytes of the buffer, allocated at once from the default heap allocator (when the
    // allocation fails the capacity is 0). metaQueue: the metadata packets of this sample's
    // stream, not owned; may be null.
    VMFMediaPacket(uint64_t capacity, VMFMediaPacketQueue* metaQueue);
    virtual ~VMFMediaPacket();

    VMFMediaPacket(const VMFMediaPacket&) = delete;
    VMFMediaPacket& operator=(const VMFMediaPacket&) = delete;

    // Replaces the buffer by one of size bytes; the data size becomes 0. False (capacity 0, no
    // buffer) when the allocation fails.
    virtual bool resizeBuffer(uint64_t size);
    virtual uint8_t* getData();
    virtual const uint8_t* getData() const;
    virtual uint64_t getCapacity() const;
    virtual uint64_t getDataSize() const;
    // Valid bytes in the buffer; limited to the capacity.
    virtual void setDataSize(uint64_t size);
    virtual int32_t getTag() const;
    virtual void setTag(int32_t tag);
    virtual int64_t getReadTimeUs() const;
    virtual void setReadTimeUs(int64_t timeUs);
    virtual int64_t getDurationUs() const;
    virtual void setDurationUs(int64_t durationUs);
    virtual void setNewDecoderConfig(bool newConfig);
    virtual bool hasNewDecoderConfig() const;
    virtual void setIsReferenceFrame(bool reference);
    virtual bool isReferenceFrame() const;
    virtual int64_t getPresentationTimeUs() const;
    virtual void setPresentationTimeUs(int64_t timeUs);
    virtual uint32_t getSampleId() const;
    virtual void setSampleId(uint32_t sampleId);
    virtual VMFMediaPacketQueue* getMetaPacketsQueue() const;
    // Copies up to size bytes of the data from offset on into destination and returns how many;
    // 0 when offset is at or beyond the data size.
    virtual uint64_t copyTo(uint64_t offset, void* destination, uint64_t size) const;

private:
    MemoryAllocator* m_allocator;
    int64_t m_readTimeUs = -1;
    int64_t m_durationUs = -1;
    bool m_referenceFrame = false;
    uint64_t m_capacity = 0;
    uint64_t m_dataSize = 0;
    int32_t m_tag = -1;
    int64_t m_presentationTimeUs = 0;
    uint32_t m_sampleId = 0;
    uint8_t* m_buffer = nullptr;
    bool m_newDecoderConfig = false;
    VMFMediaPacketQueue* m_metaQueue;
};

} // namespace KVR
