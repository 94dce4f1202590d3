// In-memory big-endian byte buffer through which every box is read and written. Reads consume
// from the byte position and check the bytes that remain; writes always append at the end.
#pragma once

#include "vmf/reader/base/LibraryTypes.h"

#include <cstdint>

// Reads past the end raise std::out_of_range; box framing errors raise RuntimeError.
// One stream belongs to one parse or one write on one thread.
class BitStream {
public:
    BitStream() = default;
    // Takes a copy of size bytes.
    BitStream(const uint8_t* data, uint64_t size);

    // Position, bit offset and pending byte to 0; the bytes stay.
    void reset();
    // Removes all bytes (capacity kept); the byte position is not changed.
    void clear();
    uint64_t getSize() const { return mStorage.size(); }
    uint64_t getPosition() const { return mByteOffset; }
    void setPosition(uint64_t position) { mByteOffset = position; }
    void skipBytes(uint64_t count) { mByteOffset += count; }
    // Bytes between the position and the end; 0 when the position lies at or past the end.
    uint64_t getRemainingBytes() const
    {
        return mByteOffset < mStorage.size() ? mStorage.size() - mByteOffset : 0;
    }
    void setByte(uint64_t index, uint8_t value);
    const VMF::Vector<uint8_t>& getStorage() const { return mStorage; }

    uint8_t read8Bits();
    uint16_t read16Bits();
    uint32_t read24Bits();
    uint32_t read32Bits();
    uint64_t read64Bits();
    float readFloat32();
    // The next n bits (0 to 32), most significant first.
    uint32_t readBits(uint32_t n);
    // Appends the next n bytes to bytes; RuntimeError (nothing appended) when fewer remain.
    void read8BitsArray(VMF::Vector<uint8_t>& bytes, uint64_t n);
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
    uint8_t byteAt(uint64_t index) const;
    uint64_t readBytesBigEndian(uint32_t count);

    VMF::Vector<uint8_t> mStorage;
    uint32_t mCurrByte = 0;
    uint64_t mByteOffset = 0;
    uint32_t mBitOffset = 0;
};
