// Box and full-box headers.
#include "vmf/boxes/Box.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

namespace {
constexpr FourCCInt kUuid = fourCC("uuid");
}

VMF::String fourCCToString(FourCCInt code)
{
    // This is the inverse of fourCC: the most significant byte becomes the first character.
    VMF::String text(4, '\0');
    text[0] = static_cast<char>((code >> 24) & 0xFF);
    text[1] = static_cast<char>((code >> 16) & 0xFF);
    text[2] = static_cast<char>((code >> 8) & 0xFF);
    text[3] = static_cast<char>(code & 0xFF);
    return text;
}

std::ostream& printFourCC(std::ostream& output, FourCCInt code)
{
    VMF::String text = fourCCToString(code);
    // Exactly 4 characters are written, zero bytes included.
    return output.write(text.data(), 4);
}

Box::Box(FourCCInt boxType) : mType(boxType) {}

void Box::parseBoxHeader(BitStream& stream)
{
    // The declared size is checked against the bytes from this header's start to the end of the
    // stream.
    const uint64_t start = stream.getPosition();
    mSize = stream.read32Bits();
    mType = stream.read32Bits();
    uint64_t declared = mSize;
    uint64_t headerSize = 8;
    if (mSize == 1) {
        mLargeSize = stream.read64Bits();
        declared = mLargeSize;
        headerSize = 16;
    }
    if (mType == kUuid) {
        for (uint8_t& byte : mUserType) {
            byte = stream.read8Bits();
        }
        headerSize += 16;
    }
    // A size field of 0 also fails here, since 0 is below every header size.
    if (declared < headerSize) {
        throw RuntimeError("Box::parseBoxHeader box size is smaller than its header");
    }
    if (declared > stream.getSize() - start) {
        throw RuntimeError("Box::parseBoxHeader box reaches past the end of its data");
    }
}

void Box::writeBoxHeader(BitStream& stream)
{
    // This is the header's offset in the stream, which updateSize later patches.
    mHeaderStart = stream.getSize();
    stream.write32Bits(mSize);
    stream.write32Bits(mType);
    // The large size is written only when mSize is already 1, as growSize sets it.
    if (mSize == 1) {
        stream.write64Bits(mLargeSize);
    }
    if (mType == kUuid) {
        for (uint8_t byte : mUserType) {
            stream.write8Bits(byte);
        }
    }
}

void Box::updateSize(BitStream& stream)
{
    // The size covers the header and everything appended after it.
    const uint64_t size = stream.getSize() - mHeaderStart;
    if (mSize == 1) {
        // Large-size form: the 32-bit field stays 1 and the 64-bit field gets the real size.
        mLargeSize = size;
        for (int i = 0; i < 8; ++i) {
            // Bytes 8 to 15 after the header start hold the 64-bit size, most significant byte
            // first.
            stream.setByte(mHeaderStart + 8 + static_cast<uint64_t>(i), static_cast<uint8_t>(size >> (56 - 8 * i)));
        }
        return;
    }
    if (size > UINT32_MAX) {
        throw RuntimeError("Box::updateSize box too large for its 32-bit size field");
    }
    mSize = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) {
        stream.setByte(mHeaderStart + static_cast<uint64_t>(i), static_cast<uint8_t>(size >> (24 - 8 * i)));
    }
}

void Box::growSize(uint64_t count)
{
    if (mSize == 1) {
        mLargeSize += count;
        return;
    }
    uint64_t sum = static_cast<uint64_t>(mSize) + count;
    if (sum <= UINT32_MAX) {
        mSize = static_cast<uint32_t>(sum);
        return;
    }
    // Switching form adds the 8 bytes of the 64-bit field. An mSize of 0xFFFFFFF0 grown by 0x20
    // gives a sum of 0x100000010 and a large size of 0x100000018.
    mSize = 1;
    mLargeSize = sum + 8;
}

void Box::logSkippedBox(FourCCInt childType, const char* ending)
{
    logWarning() << "Skipping an unsupported box '" << fourCCToString(childType) << ending << std::endl;
}

void Box::requireEntryBytes(const BitStream& stream, uint64_t count, uint64_t entryBytes, const char* text)
{
    // count * entryBytes compared without overflow.
    if (entryBytes != 0 && count > stream.getRemainingBytes() / entryBytes) {
        throw RuntimeError(text);
    }
}

FullBox::FullBox(FourCCInt boxType, uint8_t version, uint32_t flags)
    : Box(boxType), mVersion(version), mFlags(flags & 0xFFFFFF)
{
    // The version and flags add 4 bytes, so a new full box starts at size 12.
    growSize(4);
}

void FullBox::parseFullBoxHeader(BitStream& stream)
{
    parseBoxHeader(stream);
    mVersion = stream.read8Bits();
    mFlags = stream.read24Bits();
}

void FullBox::writeFullBoxHeader(BitStream& stream)
{
    writeBoxHeader(stream);
    stream.write8Bits(mVersion);
    stream.write24Bits(mFlags);
}
