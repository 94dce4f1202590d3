// BitStream: checked big-endian reads, appending writes and sub-box cutting.
#include "vmf/boxes/BitStream.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

#include <cstring>
#include <stdexcept>

namespace {
constexpr uint32_t kUuid = 0x75756964; // "uuid"
}

BitStream::BitStream(const uint8_t* data, uint64_t size) : mStorage(data, data + size) {}

void BitStream::reset()
{
    mByteOffset = 0;
    mBitOffset = 0;
    mCurrByte = 0;
}

void BitStream::clear()
{
    mStorage.clear();
}

void BitStream::setByte(uint64_t index, uint8_t value)
{
    mStorage.at(index) = value;
}

uint8_t BitStream::byteAt(uint64_t index) const
{
    return mStorage.at(index);
}

uint64_t BitStream::readBytesBigEndian(uint32_t count)
{
    uint64_t value = 0;
    if (mByteOffset < mStorage.size() && mStorage.size() - mByteOffset >= count) {
        const uint8_t* bytes = mStorage.data() + mByteOffset;
        for (uint32_t i = 0; i < count; ++i) {
            value = (value << 8) | bytes[i];
        }
        mByteOffset += count;
        return value;
    }
    // Short data: consume what is there, then fail at the first missing byte.
    for (uint32_t i = 0; i < count; ++i) {
        value = (value << 8) | byteAt(mByteOffset);
        ++mByteOffset;
    }
    return value;
}

uint8_t BitStream::read8Bits()
{
    return static_cast<uint8_t>(readBytesBigEndian(1));
}

uint16_t BitStream::read16Bits()
{
    return static_cast<uint16_t>(readBytesBigEndian(2));
}

uint32_t BitStream::read24Bits()
{
    return static_cast<uint32_t>(readBytesBigEndian(3));
}

uint32_t BitStream::read32Bits()
{
    return static_cast<uint32_t>(readBytesBigEndian(4));
}

uint64_t BitStream::read64Bits()
{
    return readBytesBigEndian(8);
}

float BitStream::readFloat32()
{
    uint32_t bits = read32Bits();
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint32_t BitStream::readBits(uint32_t n)
{
    if (n == 0) {
        return 0;
    }
    if (n > 32) {
        throw LogicError("BitStream::readBits reads at most 32 bits");
    }
    uint32_t freeBits = 8 - mBitOffset;
    uint32_t result = 0;
    if (n <= freeBits) {
        result = (byteAt(mByteOffset) >> (freeBits - n)) & ((1u << n) - 1u);
        mBitOffset += n;
    } else {
        result = byteAt(mByteOffset) & ((1u << freeBits) - 1u);
        ++mByteOffset;
        mBitOffset = 0;
        n -= freeBits;
        while (n >= 8) {
            result = (result << 8) | byteAt(mByteOffset);
            ++mByteOffset;
            n -= 8;
        }
        if (n > 0) {
            result = (result << n) | (byteAt(mByteOffset) >> (8 - n));
            mBitOffset = n;
        }
    }
    if (mBitOffset == 8) {
        ++mByteOffset;
        mBitOffset = 0;
    }
    return result;
}

void BitStream::read8BitsArray(VMF::Vector<uint8_t>& bytes, uint64_t n)
{
    if (n > getRemainingBytes()) {
        throw RuntimeError("BitStream::read8BitsArray trying to read outside of mStorage");
    }
    const uint8_t* first = mStorage.data() + mByteOffset;
    bytes.insert(bytes.end(), first, first + n);
    mByteOffset += n;
}

void BitStream::readString(VMF::String& text, uint64_t n)
{
    uint64_t available = getRemainingBytes();
    const char* first = reinterpret_cast<const char*>(mStorage.data() + mByteOffset);
    if (n > available) {
        text.assign(first, available);
        mByteOffset += available;
        throw std::out_of_range("BitStream::readString past the end of the data");
    }
    text.assign(first, n);
    mByteOffset += n;
}

void BitStream::readZeroTerminatedString(VMF::String& text)
{
    uint64_t available = getRemainingBytes();
    const char* first = reinterpret_cast<const char*>(mStorage.data() + mByteOffset);
    const void* zero = available == 0 ? nullptr : std::memchr(first, 0, available);
    if (zero == nullptr) {
        text.assign(first, available);
        mByteOffset += available;
        return;
    }
    uint64_t length = static_cast<uint64_t>(static_cast<const char*>(zero) - first);
    text.assign(first, length);
    mByteOffset += length + 1;
}

BitStream BitStream::readSubBoxBitStream(uint32_t& type)
{
    const uint64_t start = mByteOffset;
    uint64_t size = read32Bits();
    type = read32Bits();
    uint64_t headerSize = 8;
    if (size == 1) {
        size = read64Bits();
        headerSize = 16;
    }
    if (type == kUuid) {
        headerSize += 16;
    }
    mByteOffset = start;
    // The header itself must fit: 8 bytes, 16 with a large size, 16 more for a uuid box.
    if (size < headerSize) {
        throw RuntimeError("BitStream::readSubBoxBitStream trying to read too small box");
    }
    if (size > getRemainingBytes()) {
        throw RuntimeError("BitStream::readSubBoxBitStream trying to read 0 size box");
    }
    BitStream child;
    copyRangeTo(start, start + size, child);
    mByteOffset += size;
    return child;
}

void BitStream::copyRangeTo(uint64_t begin, uint64_t end, BitStream& destination) const
{
    destination.mStorage.clear();
    destination.reset();
    if (begin > mStorage.size() || begin > end || end > mStorage.size()) {
        throw RuntimeError("BitStream::readSubBoxBitStream trying to read 0 size box");
    }
    destination.mStorage.assign(mStorage.begin() + static_cast<std::ptrdiff_t>(begin),
        mStorage.begin() + static_cast<std::ptrdiff_t>(end));
}

void BitStream::write8Bits(uint8_t value)
{
    mStorage.push_back(value);
}

void BitStream::write16Bits(uint16_t value)
{
    mStorage.push_back(static_cast<uint8_t>(value >> 8));
    mStorage.push_back(static_cast<uint8_t>(value));
}

void BitStream::write24Bits(uint32_t value)
{
    mStorage.push_back(static_cast<uint8_t>(value >> 16));
    mStorage.push_back(static_cast<uint8_t>(value >> 8));
    mStorage.push_back(static_cast<uint8_t>(value));
}

void BitStream::write32Bits(uint32_t value)
{
    write16Bits(static_cast<uint16_t>(value >> 16));
    write16Bits(static_cast<uint16_t>(value));
}

void BitStream::write64Bits(uint64_t value)
{
    write32Bits(static_cast<uint32_t>(value >> 32));
    write32Bits(static_cast<uint32_t>(value));
}

void BitStream::writeFloat32(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    write32Bits(bits);
}

void BitStream::writeBits(uint64_t value, uint32_t n)
{
    if (n == 0) {
        logWarning() << "BitStream::writeBits called for zero-length bit sequence." << std::endl;
        return;
    }
    if (n > 64) {
        throw LogicError("BitStream::writeBits writes at most 64 bits");
    }
    uint32_t freeBits = 8 - mBitOffset;
    while (n >= freeBits) {
        uint64_t part = (value >> (n - freeBits)) & ((1u << freeBits) - 1u);
        mCurrByte |= static_cast<uint32_t>(part);
        mStorage.push_back(static_cast<uint8_t>(mCurrByte));
        mCurrByte = 0;
        mBitOffset = 0;
        n -= freeBits;
        freeBits = 8;
        if (n == 0) {
            return;
        }
    }
    mCurrByte |= static_cast<uint32_t>((value & ((1ull << n) - 1u)) << (freeBits - n));
    mBitOffset += n;
}

void BitStream::write8BitsArray(const VMF::Vector<uint8_t>& bytes, uint64_t n, uint64_t start)
{
    if (start > bytes.size() || n > bytes.size() - start) {
        throw LogicError("BitStream::write8BitsArray range outside of the source");
    }
    mStorage.insert(mStorage.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
        bytes.begin() + static_cast<std::ptrdiff_t>(start + n));
}

void BitStream::writeString(const VMF::String& text)
{
    if (text.empty()) {
        logWarning() << "BitStream::writeString called for zero-length string." << std::endl;
        return;
    }
    mStorage.insert(mStorage.end(), text.begin(), text.end());
}

void BitStream::writeZeroTerminatedString(const VMF::String& text)
{
    mStorage.insert(mStorage.end(), text.begin(), text.end());
    mStorage.push_back(0);
}
