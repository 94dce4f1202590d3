// Bit stream reads, writes and sub-box cutting, including the framing errors.
#include "box_bytes.h"

#include "vmf/boxes/BitStream.h"
#include "vmf/reader/base/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

BitStream streamOf(std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> data(bytes);
    return BitStream(data.data(), data.size());
}

// Returns the message of the RuntimeError that cutting a sub-box throws, or an empty string when
// the cut succeeds; any other exception, such as std::out_of_range, passes through to the test.
std::string runtimeErrorText(BitStream& stream)
{
    uint32_t type = 0;
    try {
        stream.readSubBoxBitStream(type);
    } catch (const RuntimeError& error) {
        return error.what();
    }
    return "";
}

TEST(BitStreamTest, ReadsBitFieldsAcrossBytes)
{
    // Bits come from the high end first, so 12 bits of 0xAB 0xCD give 0xABC, and the position
    // counts only whole bytes, so 1.5 bytes read reports 1.
    BitStream stream = streamOf({0xAB, 0xCD});
    EXPECT_EQ(stream.readBits(12), 0xABCu);
    EXPECT_EQ(stream.getPosition(), 1u);
    EXPECT_EQ(stream.readBits(4), 0xDu);
    EXPECT_EQ(stream.getPosition(), 2u);
    EXPECT_EQ(stream.readBits(0), 0u);
    EXPECT_EQ(stream.getPosition(), 2u);

    BitStream wide = streamOf({0x12, 0x34, 0x56, 0x78, 0x9A});
    EXPECT_EQ(wide.readBits(4), 0x1u);
    // After the first nibble, 32 bits span five bytes: the low nibble of 0x12, then 0x34, 0x56,
    // 0x78 and the high nibble of 0x9A make 0x23456789.
    EXPECT_EQ(wide.readBits(32), 0x23456789u);
    EXPECT_EQ(wide.readBits(4), 0xAu);
    EXPECT_EQ(wide.getRemainingBytes(), 0u);
}

TEST(BitStreamTest, ReadsBigEndianIntegersAndFailsAtTheFirstMissingByte)
{
    // Bytes are read big-endian; the last four bytes 0x3F 0x80 0 0 are the IEEE 754
    // single-precision encoding of 1.0.
    BitStream stream = streamOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0x3F, 0x80, 0, 0});
    EXPECT_EQ(stream.read8Bits(), 0x01u);
    EXPECT_EQ(stream.read16Bits(), 0x0203u);
    EXPECT_EQ(stream.read24Bits(), 0x040506u);
    EXPECT_EQ(stream.read32Bits(), 0x0708090Au);
    EXPECT_EQ(stream.read64Bits(), 0x0B0C0D0E0F101112ull);
    EXPECT_FLOAT_EQ(stream.readFloat32(), 1.0f);

    BitStream shortStream = streamOf({1, 2, 3});
    // The position still ends at 3 after the throw, so the bytes before the missing one stay
    // consumed.
    EXPECT_THROW(shortStream.read32Bits(), std::out_of_range);
    EXPECT_EQ(shortStream.getPosition(), 3u);
}

TEST(BitStreamTest, StringsAndArrays)
{
    VMF::String text;
    BitStream unterminated = streamOf({0x61, 0x62});
    // Without a terminating zero the read stops at the end of the data; with a leading zero the
    // text is empty and only the terminator is consumed.
    unterminated.readZeroTerminatedString(text);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(unterminated.getPosition(), 2u);

    BitStream leadingZero = streamOf({0, 0x61});
    leadingZero.readZeroTerminatedString(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(leadingZero.getPosition(), 1u);

    BitStream withZeros = streamOf({0x61, 0, 0x62, 0x63});
    // A counted read keeps embedded zeros, and a count past the data throws std::out_of_range
    // rather than RuntimeError.
    withZeros.readString(text, 3);
    EXPECT_EQ(text.size(), 3u);
    EXPECT_EQ(text[1], '\0');
    EXPECT_THROW(withZeros.readString(text, 0xFFFFFFFFFFull), std::out_of_range);

    BitStream array = streamOf({1, 2, 3});
    VMF::Vector<uint8_t> bytes {9};
    // read8BitsArray appends; the failed counts 4 and UINT64_MAX leave both {9} and the position
    // untouched, so the later read of 3 yields {9, 1, 2, 3}.
    EXPECT_THROW(array.read8BitsArray(bytes, 4), RuntimeError);
    EXPECT_EQ(bytes.size(), 1u);
    EXPECT_THROW(array.read8BitsArray(bytes, UINT64_MAX), RuntimeError);
    array.read8BitsArray(bytes, 3);
    EXPECT_EQ(bytes, (VMF::Vector<uint8_t> {9, 1, 2, 3}));
    EXPECT_EQ(array.getRemainingBytes(), 0u);
}

TEST(BitStreamTest, WritesRoundTripThroughReads)
{
    BitStream stream;
    // Three bits 101 and five bits 11111 fill one byte, 10111111 = 0xBF; a zero-bit write and an
    // empty string then add nothing.
    stream.writeBits(0x5, 3);
    stream.writeBits(0x1F, 5);
    EXPECT_EQ(bytesOf(stream), (std::vector<uint8_t> {0xBF}));
    stream.writeBits(0, 0);
    stream.writeString("");
    EXPECT_EQ(stream.getSize(), 1u);

    stream.write16Bits(0xBEEF);
    stream.write24Bits(0x123456);
    stream.write32Bits(0xDEADBEEF);
    stream.write64Bits(0x0102030405060708ull);
    stream.writeFloat32(-2.5f);
    // 44 bits plus 4 bits make six whole bytes, read back below as 12 + 32 + 4 bits: 0x123,
    // 0x456789AB and 0x5.
    stream.writeBits(0x123456789ABull, 44);
    stream.writeBits(0x5, 4);
    stream.writeZeroTerminatedString("hi");
    // Writes the two elements from index 1 of {7, 8, 9}, which the reads below see as 8 and 9.
    stream.write8BitsArray(VMF::Vector<uint8_t> {7, 8, 9}, 2, 1);

    // Reading starts at the first byte even after all the writes, so the values come back in the
    // order written.
    EXPECT_EQ(stream.readBits(8), 0xBFu);
    EXPECT_EQ(stream.read16Bits(), 0xBEEFu);
    EXPECT_EQ(stream.read24Bits(), 0x123456u);
    EXPECT_EQ(stream.read32Bits(), 0xDEADBEEFu);
    EXPECT_EQ(stream.read64Bits(), 0x0102030405060708ull);
    EXPECT_FLOAT_EQ(stream.readFloat32(), -2.5f);
    EXPECT_EQ(stream.readBits(12), 0x123u);
    EXPECT_EQ(stream.readBits(32), 0x456789ABu);
    EXPECT_EQ(stream.readBits(4), 0x5u);
    VMF::String text;
    stream.readZeroTerminatedString(text);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(stream.read8Bits(), 8u);
    EXPECT_EQ(stream.read8Bits(), 9u);
    EXPECT_THROW(stream.setByte(stream.getSize(), 0), std::out_of_range);
}

TEST(BitStreamTest, CutsSubBoxesAndRefusesBadFraming)
{
    // Each case holds the raw bytes, the expected RuntimeError message or null, and for accepted
    // boxes the size that the child and the parent's advance must equal.
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* error; // null: accepted
        uint64_t childSize;
    };
    // Sizes below the 8-byte header are too small; size 1 takes a 64-bit size after the type, so
    // 16 is the least it accepts; a uuid box of 20 bytes has no room for a 16-byte user type after
    // its header.
    const std::vector<Case> cases = {
        {"plain", {0, 0, 0, 10, 'f', 'r', 'e', 'e', 1, 2, 9}, nullptr, 10},
        {"size 0", {0, 0, 0, 0, 'f', 'r', 'e', 'e'}, "BitStream::readSubBoxBitStream trying to read too small box", 0},
        {"size 7", {0, 0, 0, 7, 'f', 'r', 'e', 'e'}, "BitStream::readSubBoxBitStream trying to read too small box", 0},
        {"large size 16", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 16}, nullptr, 16},
        {"large size 12", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 12},
            "BitStream::readSubBoxBitStream trying to read too small box", 0},
        {"huge large size", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0},
            "BitStream::readSubBoxBitStream trying to read 0 size box", 0},
        {"past parent", {0, 0, 0, 12, 'f', 'r', 'e', 'e', 1, 2}, "BitStream::readSubBoxBitStream trying to read 0 size box", 0},
        {"uuid without user type", {0, 0, 0, 20, 'u', 'u', 'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            "BitStream::readSubBoxBitStream trying to read too small box", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BitStream stream(c.bytes.data(), c.bytes.size());
        if (c.error != nullptr) {
            EXPECT_EQ(runtimeErrorText(stream), c.error);
            continue;
        }
        uint32_t type = 0;
        // The child covers the whole box, header included, starts at its own position 0, and the
        // parent moves past it.
        BitStream child = stream.readSubBoxBitStream(type);
        EXPECT_EQ(type, fourCC("free"));
        EXPECT_EQ(child.getSize(), c.childSize);
        EXPECT_EQ(child.getPosition(), 0u);
        EXPECT_EQ(stream.getPosition(), c.childSize);
    }

    // The header itself cannot be read from five bytes, which surfaces as std::out_of_range, which
    // runtimeErrorText does not catch.
    BitStream truncatedHeader = streamOf({0, 0, 0, 9, 'f'});
    uint32_t type = 0;
    EXPECT_THROW(truncatedHeader.readSubBoxBitStream(type), std::out_of_range);
}

TEST(BitStreamTest, CopyRangeChecksItsBounds)
{
    BitStream source = streamOf({1, 2, 3, 4});
    BitStream destination = streamOf({9, 9});
    // Copies the half-open range [1, 3) and replaces what the destination held; an empty range at
    // the end leaves it empty; reversed, past-the-end and UINT64_MAX bounds throw RuntimeError.
    source.copyRangeTo(1, 3, destination);
    EXPECT_EQ(bytesOf(destination), (std::vector<uint8_t> {2, 3}));
    source.copyRangeTo(4, 4, destination);
    EXPECT_EQ(destination.getSize(), 0u);
    EXPECT_THROW(source.copyRangeTo(3, 2, destination), RuntimeError);
    EXPECT_THROW(source.copyRangeTo(0, 5, destination), RuntimeError);
    EXPECT_THROW(source.copyRangeTo(UINT64_MAX, UINT64_MAX, destination), RuntimeError);
}

} // namespace
