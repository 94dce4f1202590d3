// One demultiplexed sample with its times, pooled by the stream that made it. A packet is
// touched by one thread at a time: the provider while it is filled, a decoder while it is read.
// Final, with its accessors in line: a packet moves through several hands for every sample.
#pragma once

#include <kvr/MemoryAllocator.h>

#include <cstdint>

namespace KVR {

class VMFMediaPacketQueue;

class VMFMediaPacket final {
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
    virtual uint8_t* getData() { return m_buffer; }
    virtual const uint8_t* getData() const { return m_buffer; }
    virtual uint64_t getCapacity() const { return m_capacity; }
    virtual uint64_t getDataSize() const { return m_dataSize; }
    // Valid bytes in the buffer; limited to the capacity.
    virtual void setDataSize(uint64_t size) { m_dataSize = size <= m_capacity ? size : m_capacity; }
    virtual int32_t getTag() const { return m_tag; }
    virtual void setTag(int32_t tag) { m_tag = tag; }
    virtual int64_t getReadTimeUs() const { return m_readTimeUs; }
    virtual void setReadTimeUs(int64_t timeUs) { m_readTimeUs = timeUs; }
    virtual int64_t getDurationUs() const { return m_durationUs; }
    virtual void setDurationUs(int64_t durationUs) { m_durationUs = durationUs; }
    virtual void setNewDecoderConfig(bool newConfig) { m_newDecoderConfig = newConfig; }
    virtual bool hasNewDecoderConfig() const { return m_newDecoderConfig; }
    virtual void setIsReferenceFrame(bool reference) { m_referenceFrame = reference; }
    virtual bool isReferenceFrame() const { return m_referenceFrame; }
    virtual int64_t getPresentationTimeUs() const { return m_presentationTimeUs; }
    virtual void setPresentationTimeUs(int64_t timeUs) { m_presentationTimeUs = timeUs; }
    virtual uint32_t getSampleId() const { return m_sampleId; }
    virtual void setSampleId(uint32_t sampleId) { m_sampleId = sampleId; }
    virtual VMFMediaPacketQueue* getMetaPacketsQueue() const { return m_metaQueue; }
    // False for a sample that is decoded and not shown (one an edit list leaves out, such as those
    // from the key frame before a cut up to the cut): its presentation time is only its own place
    // among such samples, before every time shown.
    void setIsOutput(bool output) { m_output = output; }
    bool isOutput() const { return m_output; }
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
    bool m_output = true;
    VMFMediaPacketQueue* m_metaQueue;
};

} // namespace KVR
