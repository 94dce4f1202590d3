// In-memory big-endian byte buffer through which every box is read and written. Reads consume
// from the byte position and check the bytes that remain; writes always append at the end.
#pragma once

#include "vmf/reader/base/LibraryTypes.h"

#include <cstdint>
#include <memory>

// Reads past the end raise std::out_of_range; box framing errors raise RuntimeError.
// One stream belongs to one parse or one write on one thread. A sub-box stream shares its
// parent's bytes (a window, not a copy); a stream that writes into shared bytes first takes
// its own copy of them.
class BitStream {
public:
    BitStream() = default;
    // Takes a copy of size bytes.
    BitStream(const uint8_t* data, uint64_t size);
    // Takes the bytes over without a copy.
    explicit BitStream(VMF::Vector<uint8_t>&& bytes);

    // Position, bit offset and pending byte to 0; the bytes stay.
    void reset();
    // Removes all bytes (capacity kept); the byte position is not changed.
    void clear();
    uint64_t getSize() const { return mEnd - mBegin; }
    uint64_t getPosition() const { return mByteOffset; }
    void setPosition(uint64_t position) { mByteOffset = position; }
    void skipBytes(uint64_t count) { mByteOffset += count; }
    // Bytes between the position and the end; 0 when the position lies at or past the end.
    uint64_t getRemainingBytes() const
    {
        return mByteOffset < getSize() ? getSize() - mByteOffset : 0;
    }
    void setByte(uint64_t index, uint8_t value);
    // The getSize() bytes of the stream; valid until the stream is written or destroyed.
    const uint8_t* data() const { return mBytes; }
    // A copy of the bytes.
    VMF::Vector<uint8_t> getStorage() const { return VMF::Vector<uint8_t>(data(), data() + getSize()); }

    uint8_t read8Bits() { return static_cast<uint8_t>(readBigEndian(1)); }
    uint16_t read16Bits() { return static_cast<uint16_t>(readBigEndian(2)); }
    uint32_t read24Bits() { return static_cast<uint32_t>(readBigEndian(3)); }
    uint32_t read32Bits() { return static_cast<uint32_t>(readBigEndian(4)); }
    uint64_t read64Bits() { return readBigEndian(8); }
    float readFloat32();
    // The next n bits (0 to 32), most significant first.
    uint32_t readBits(uint32_t n);
    // Appends the next n bytes to bytes; RuntimeError (nothing appended) when fewer remain.
    void read8BitsArray(VMF::Vector<uint8_t>& bytes, uint64_t n);
    // The next n bytes where they lie, for tables read in bulk; the position moves past them.
    // RuntimeError, as read8BitsArray, when fewer remain. Valid while the stream lives.
    const uint8_t* readBytesInPlace(uint64_t n);
    // Big-endian values at a pointer from readBytesInPlace.
    static uint32_t bigEndian32(const uint8_t* bytes)
    {
        return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    }
    static uint64_t bigEndian64(const uint8_t* bytes)
    {
        return (uint64_t(bigEndian32(bytes)) << 32) | bigEndian32(bytes + 4);
    }
    // Replaces text by exactly the next n bytes; out_of_range when fewer remain.
    void readString(VMF::String& text, uint64_t n);
    // Replaces text by the bytes up to the next 0 byte (consumed, not stored) or the end.
    void readZeroTerminatedString(VMF::String& text);
    // Cuts out the whole next box, header included, and passes its type out. RuntimeError when
    // its size is smaller than its header or it runs past the end of this stream.
    BitStream readSubBoxBitStream(uint32_t& type);
    // Makes destination a stream of bytes [begin, end); RuntimeError when the range is outside.
    void copyRangeTo(uint64_t begin, uint64_t end, BitStream& destination) const;

    void write8Bits(uint8_t value);
    void write16Bits(uint16_t value);
    void write24Bits(uint32_t value);
    void write32Bits(uint32_t value);
    void write64Bits(uint64_t value);
    void writeFloat32(float value);
    // The low n bits (1 to 64) of value, most significant first, through the pending byte.
    void writeBits(uint64_t value, uint32_t n);
    // n bytes of bytes from start on.
    void write8BitsArray(const VMF::Vector<uint8_t>& bytes, uint64_t n, uint64_t start = 0);
    void writeString(const VMF::String& text);
    void writeZeroTerminatedString(const VMF::String& text);

private:
    using Buffer = VMF::Vector<uint8_t>;

    uint8_t byteAt(uint64_t index) const;
    // count bytes (1 to 8) big-endian; inline for the common case of enough bytes left.
    uint64_t readBigEndian(uint32_t count)
    {
        if (mByteOffset < getSize() && getSize() - mByteOffset >= count) {
            const uint8_t* bytes = mBytes + mByteOffset;
            uint64_t value = 0;
            for (uint32_t i = 0; i < count; ++i) {
                value = (value << 8) | bytes[i];
            }
            mByteOffset += count;
            return value;
        }
        return readShortBigEndian(count);
    }
    // Consumes what is there, then fails at the first missing byte.
    uint64_t readShortBigEndian(uint32_t count);
    // Points mBytes at the window's first byte again after the buffer changed.
    void refreshBytes() { mBytes = mBuffer ? mBuffer->data() + mBegin : nullptr; }
    // The buffer to append to: this stream's alone and holding exactly its bytes.
    Buffer& writableBuffer();
    void append(uint8_t value)
    {
        writableBuffer().push_back(value);
        ++mEnd;
        refreshBytes();
    }

    std::shared_ptr<Buffer> mBuffer;
    // The stream's bytes are [mBegin, mEnd) of the buffer.
    uint64_t mBegin = 0;
    uint64_t mEnd = 0;
    const uint8_t* mBytes = nullptr;
    uint32_t mCurrByte = 0;
    uint64_t mByteOffset = 0;
    uint32_t mBitOffset = 0;
};
