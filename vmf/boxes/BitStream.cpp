// BitStream: checked big-endian reads, appending writes and sub-box cutting.
#include "vmf/boxes/BitStream.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

#include <cstring>
#include <stdexcept>

namespace {
constexpr uint32_t kUuid = 0x75756964; // "uuid"
}

// Copies the size bytes into a new buffer that only this stream holds; refreshBytes then points
// mBytes at its first byte, since data() and the inline reads go through mBytes.
BitStream::BitStream(const uint8_t* bytes, uint64_t size)
    : mBuffer(VMF::makeShared<Buffer>(bytes, bytes + size)), mEnd(size)
{
    refreshBytes();
}

BitStream::BitStream(VMF::Vector<uint8_t>&& bytes)
    : mBuffer(VMF::makeShared<Buffer>(std::move(bytes))), mEnd(mBuffer->size())
{
    refreshBytes();
}

BitStream::Buffer& BitStream::writableBuffer()
{
    // A copy is taken when there is no buffer, when another stream still shares it (a parent or a
    // sub-box window) or when this stream sees only part of it, so appending never changes bytes
    // that other streams see. Only the window is copied, and the byte position counts from the
    // window start, so it stays valid as mBegin becomes 0.
    if (!mBuffer || mBuffer.use_count() > 1 || mBegin != 0 || mEnd != mBuffer->size()) {
        auto own = VMF::makeShared<Buffer>();
        own->reserve(getSize());
        if (mBuffer) {
            own->assign(mBuffer->begin() + static_cast<std::ptrdiff_t>(mBegin),
                mBuffer->begin() + static_cast<std::ptrdiff_t>(mEnd));
        }
        mBuffer = std::move(own);
        mBegin = 0;
        mEnd = mBuffer->size();
        refreshBytes();
    }
    return *mBuffer;
}

void BitStream::reset()
{
    mByteOffset = 0;
    mBitOffset = 0;
    mCurrByte = 0;
}

void BitStream::clear()
{
    // writableBuffer runs first, so a shared buffer is copied and the copy emptied, rather than
    // the bytes being emptied under the other streams.
    writableBuffer().clear();
    mEnd = 0;
    refreshBytes();
}

void BitStream::setByte(uint64_t index, uint8_t value)
{
    if (index >= getSize()) {
        throw std::out_of_range("BitStream::setByte past the end of the data");
    }
    writableBuffer()[index] = value;
}

uint8_t BitStream::byteAt(uint64_t index) const
{
    if (index >= getSize()) {
        throw std::out_of_range("BitStream read past the end of the data");
    }
    return (*mBuffer)[mBegin + index];
}

uint64_t BitStream::readShortBigEndian(uint32_t count)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // byteAt checks each byte, so with 2 bytes left and count 4 the position moves on by 2
        // before out_of_range is raised.
        value = (value << 8) | byteAt(mByteOffset);
        ++mByteOffset;
    }
    return value;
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
    // mBitOffset counts the bits of the current byte already taken. With mBitOffset 3 and n 10,
    // freeBits is 5: the low 5 bits of this byte come first and n drops to 5. The loop is skipped,
    // the top 5 bits of the next byte follow, and mBitOffset is left at 5.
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
    // A read that ends exactly on a byte boundary moves on to the next byte, so mBitOffset stays
    // below 8.
    if (mBitOffset == 8) {
        ++mByteOffset;
        mBitOffset = 0;
    }
    return result;
}

void BitStream::read8BitsArray(VMF::Vector<uint8_t>& bytes, uint64_t n)
{
    // The check comes first, so a failing read leaves both the target vector and the position as
    // they were.
    if (n > getRemainingBytes()) {
        throw RuntimeError("BitStream::read8BitsArray trying to read outside of mStorage");
    }
    const uint8_t* first = data() + mByteOffset;
    bytes.insert(bytes.end(), first, first + n);
    mByteOffset += n;
}

const uint8_t* BitStream::readBytesInPlace(uint64_t n)
{
    if (n > getRemainingBytes()) {
        throw RuntimeError("BitStream::read8BitsArray trying to read outside of mStorage");
    }
    const uint8_t* first = data() + mByteOffset;
    mByteOffset += n;
    return first;
}

void BitStream::readString(VMF::String& text, uint64_t n)
{
    uint64_t available = getRemainingBytes();
    // With no bytes left data() may be null, so no offset is added to it.
    const char* first = reinterpret_cast<const char*>(data()) + (available > 0 ? mByteOffset : 0);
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
    const char* first = reinterpret_cast<const char*>(data()) + (available > 0 ? mByteOffset : 0);
    // Without a 0 byte, the rest of the stream becomes the string and the position moves to the
    // end.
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
    // The header is only peeked at. The position goes back to start below, so the child window
    // begins with the header and its parseBox reads the header again from position 0.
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
    // The position is back at start, so this compares the whole declared size, header included,
    // with the bytes left.
    if (size > getRemainingBytes()) {
        throw RuntimeError("BitStream::readSubBoxBitStream trying to read 0 size box");
    }
    BitStream child;
    copyRangeTo(start, start + size, child);
    // The parent skips the whole box, however much of it the child later reads.
    mByteOffset += size;
    return child;
}

void BitStream::copyRangeTo(uint64_t begin, uint64_t end, BitStream& destination) const
{
    // destination is emptied first, so it is left empty when the range check below throws.
    destination.mBuffer.reset();
    destination.mBegin = 0;
    destination.mEnd = 0;
    destination.mBytes = nullptr;
    destination.reset();
    if (begin > getSize() || begin > end || end > getSize()) {
        throw RuntimeError("BitStream::readSubBoxBitStream trying to read 0 size box");
    }
    // Shares the bytes; whichever stream writes later takes its own copy.
    destination.mBuffer = mBuffer;
    // begin and end count from this window's start; adding mBegin makes them buffer offsets.
    destination.mBegin = mBegin + begin;
    destination.mEnd = mBegin + end;
    destination.refreshBytes();
}

void BitStream::write8Bits(uint8_t value)
{
    append(value);
}

void BitStream::write16Bits(uint16_t value)
{
    // The most significant byte comes first. Each append goes through writableBuffer, so the first
    // write into a shared window copies it.
    append(static_cast<uint8_t>(value >> 8));
    append(static_cast<uint8_t>(value));
}

void BitStream::write24Bits(uint32_t value)
{
    append(static_cast<uint8_t>(value >> 16));
    append(static_cast<uint8_t>(value >> 8));
    append(static_cast<uint8_t>(value));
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
    // mCurrByte collects bits from its top down and is appended only once all 8 are set; until
    // then those bits are not counted in getSize(). Starting from mBitOffset 0, writeBits(5, 3)
    // leaves mCurrByte at 0xA0 with mBitOffset 3. writeBits(0x1F, 5) then fills the 5 free bits,
    // appends 0xBF and resets both.
    uint32_t freeBits = 8 - mBitOffset;
    while (n >= freeBits) {
        uint64_t part = (value >> (n - freeBits)) & ((1u << freeBits) - 1u);
        mCurrByte |= static_cast<uint32_t>(part);
        append(static_cast<uint8_t>(mCurrByte));
        mCurrByte = 0;
        mBitOffset = 0;
        n -= freeBits;
        freeBits = 8;
        if (n == 0) {
            return;
        }
    }
    // Here n is below freeBits, so the bits go into the pending byte, placed right after those
    // already there.
    mCurrByte |= static_cast<uint32_t>((value & ((1ull << n) - 1u)) << (freeBits - n));
    mBitOffset += n;
}

void BitStream::write8BitsArray(const VMF::Vector<uint8_t>& bytes, uint64_t n, uint64_t start)
{
    if (start > bytes.size() || n > bytes.size() - start) {
        throw LogicError("BitStream::write8BitsArray range outside of the source");
    }
    Buffer& buffer = writableBuffer();
    buffer.insert(buffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
        bytes.begin() + static_cast<std::ptrdiff_t>(start + n));
    // mEnd and mBytes follow the buffer, which insert may have reallocated.
    mEnd = buffer.size();
    refreshBytes();
}

void BitStream::writeString(const VMF::String& text)
{
    // An empty string writes nothing, unlike writeZeroTerminatedString, which still writes its 0
    // byte.
    if (text.empty()) {
        logWarning() << "BitStream::writeString called for zero-length string." << std::endl;
        return;
    }
    Buffer& buffer = writableBuffer();
    buffer.insert(buffer.end(), text.begin(), text.end());
    mEnd = buffer.size();
    refreshBytes();
}

void BitStream::writeZeroTerminatedString(const VMF::String& text)
{
    Buffer& buffer = writableBuffer();
    buffer.insert(buffer.end(), text.begin(), text.end());
    buffer.push_back(0);
    mEnd = buffer.size();
    refreshBytes();
}
