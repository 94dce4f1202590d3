// Box and full-box headers: parse, write, size patching and growth.
#include "box_bytes.h"

#include "vmf/boxes/Box.h"
#include "vmf/boxes/LogStream.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

// A box with an opaque payload, enough to exercise the base class.
class OpaqueBox : public FullBox {
public:
    // The FullBox base always starts with version 0 and flags 0, so a fresh box reports 12 bytes
    // even when mFull is false; mFull only chooses which header form parseBox and writeBox read
    // and write.
    OpaqueBox(FourCCInt type, bool full) : FullBox(type, 0, 0), mFull(full) {}
    void parseBox(BitStream& stream) override
    {
        mFull ? parseFullBoxHeader(stream) : parseBoxHeader(stream);
        payload.clear();
        // Whatever the stream still holds after the header becomes payload, so the stream handed
        // in has to end where the box ends.
        stream.read8BitsArray(payload, stream.getRemainingBytes());
    }
    void writeBox(BitStream& stream) override
    {
        mFull ? writeFullBoxHeader(stream) : writeBoxHeader(stream);
        stream.write8BitsArray(payload, payload.size());
        // The size field is patched only after the payload is written; the growth test puts a byte
        // before the header and still finds the patched size at the header's own offset.
        updateSize(stream);
    }
    VMF::Vector<uint8_t> payload;

private:
    bool mFull;
};

TEST(BoxTest, ParsesHeaderForms)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool full;
        uint64_t payload;
    };
    // 26 bytes: the 8-byte header, a 16-byte user type running 0xA0 to 0xAF, and 2 payload bytes.
    std::vector<uint8_t> uuid = {0, 0, 0, 26, 'u', 'u', 'i', 'd'};
    for (int i = 0; i < 16; ++i) {
        uuid.push_back(uint8_t(0xA0 + i));
    }
    uuid.insert(uuid.end(), {1, 2});
    // Each declared size is the header plus two payload bytes: 8 + 2; 16 + 2 with size field 1 and
    // a 64-bit size; 8 + 4 + 2 with version 1 and flags 0x123456.
    const std::vector<Case> cases = {
        {"compact", {0, 0, 0, 10, 'f', 'r', 'e', 'e', 1, 2}, false, 2},
        {"large", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 18, 1, 2}, false, 2},
        {"uuid with 16-byte user type", uuid, false, 2},
        {"full", {0, 0, 0, 14, 'm', 'f', 'h', 'd', 1, 0x12, 0x34, 0x56, 7, 8}, true, 2},
    };
    // Writing back has to give the input bytes, so the large-size and user-type forms survive a
    // round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpaqueBox box(0, c.full);
        BitStream stream(c.bytes.data(), c.bytes.size());
        box.parseBox(stream);
        EXPECT_EQ(box.payload.size(), c.payload);
        BitStream written;
        box.writeBox(written);
        EXPECT_EQ(bytesOf(written), c.bytes);
    }

    OpaqueBox large(0, false);
    std::vector<uint8_t> bytes = cases[1].bytes;
    BitStream stream(bytes.data(), bytes.size());
    large.parseBox(stream);
    // Size 1 stays as the marker, and the real size is kept as the large size.
    EXPECT_EQ(large.getSize(), 1u);
    EXPECT_EQ(large.getLargeSize(), 18u);

    OpaqueBox full(0, true);
    bytes = cases[3].bytes;
    BitStream fullStream(bytes.data(), bytes.size());
    full.parseBox(fullStream);
    EXPECT_EQ(full.getVersion(), 1u);
    EXPECT_EQ(full.getFlags(), 0x123456u);
    EXPECT_EQ(full.getType(), fourCC("mfhd"));

    OpaqueBox withUuid(0, false);
    BitStream uuidStream(uuid.data(), uuid.size());
    withUuid.parseBox(uuidStream);
    EXPECT_EQ(withUuid.getUserType()[15], 0xAF);
}

TEST(BoxTest, RefusesSizesThatDoNotFit)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // Each size is below its header (0 and 7 under 8, 12 under 16, and 12 under 24 with a user
    // type) or runs past the 8 bytes given.
    const std::vector<Case> cases = {
        {"size 0", {0, 0, 0, 0, 'f', 'r', 'e', 'e'}},
        {"size 7", {0, 0, 0, 7, 'f', 'r', 'e', 'e'}},
        {"past the data", {0, 0, 0, 9, 'f', 'r', 'e', 'e'}},
        {"large size 12", {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 12}},
        {"uuid size 12", {0, 0, 0, 12, 'u', 'u', 'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpaqueBox box(0, false);
        BitStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(box.parseBox(stream), RuntimeError);
    }
    std::vector<uint8_t> truncated = {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0};
    OpaqueBox box(0, false);
    BitStream stream(truncated.data(), truncated.size());
    // Only two of the eight large-size bytes exist, so the stream read fails before any size
    // check.
    EXPECT_THROW(box.parseBox(stream), std::out_of_range);
}

TEST(BoxTest, SizesAfterConstructionAndGrowth)
{
    OpaqueBox plain(fourCC("free"), false);
    EXPECT_EQ(plain.getSize(), 12u); // constructed as a full box

    OpaqueBox box(fourCC("free"), false);
    box.growSize(0xFFFFFFFCull - 12);
    EXPECT_EQ(box.getSize(), 0xFFFFFFFCu);
    // 0xFFFFFFFC + 8 = 2^32 + 4 no longer fits in 32 bits, so size becomes 1 and the large size
    // adds 8 more bytes for its own field, giving 2^32 + 12.
    box.growSize(8);
    EXPECT_EQ(box.getSize(), 1u);
    EXPECT_EQ(box.getLargeSize(), (1ull << 32) + 12);
    // Once in the large form, growth adds only the amount asked for.
    box.growSize(4);
    EXPECT_EQ(box.getLargeSize(), (1ull << 32) + 16);

    // Header, 20 payload bytes, patched size 28.
    box = OpaqueBox(fourCC("free"), false);
    box.payload.assign(20, 0x55);
    BitStream out;
    out.write8Bits(0xEE); // the header need not start at 0
    box.writeBox(out);
    // Byte 4 is the low byte of the size, one byte past the 0xEE; 28 is the 8-byte plain header
    // plus 20 payload bytes, not the 12 from construction.
    EXPECT_EQ(bytesOf(out)[4], 28);
    EXPECT_EQ(out.getSize(), 29u);
}

// A plain box, to see the base class's own defaults.
class PlainBox : public Box {
public:
    PlainBox() : Box(fourCC("free")) {}
    void parseBox(BitStream& stream) override { parseBoxHeader(stream); }
    void writeBox(BitStream& stream) override
    {
        writeBoxHeader(stream);
        updateSize(stream);
    }
};

TEST(BoxTest, NewBoxesAndSilentLogs)
{
    EXPECT_EQ(PlainBox().getSize(), 8u);

    // Unknown children, zero-length writes: the texts are formed but never printed.
    std::ostringstream captured;
    std::streambuf* out = std::cout.rdbuf(captured.rdbuf());
    std::streambuf* err = std::cerr.rdbuf(captured.rdbuf());
    BoxBytes moof;
    // The unknown zzzz child, with a 4-byte body, has to be skipped without output.
    moof.open("moof").open("zzzz").u32(1).close().close();
    BitStream stream = moof.stream();
    const VMF::Vector<SampleDefaults> noDefaults;
    MovieFragmentBox box(noDefaults);
    box.parseBox(stream);
    BitStream written;
    written.writeBits(1, 0);
    written.writeString("");
    logError() << "error " << 1 << std::endl;
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    // Both streams were restored before this check, so an empty capture means that parsing, the
    // writes and logError printed nothing.
    EXPECT_TRUE(captured.str().empty());
    EXPECT_EQ(written.getSize(), 0u);
}

TEST(BoxTest, FourCCText)
{
    // The four characters in order form a big-endian integer: m, o, o, v are 0x6d, 0x6f, 0x6f,
    // 0x76.
    EXPECT_EQ(fourCC("moov"), 0x6d6f6f76u);
    EXPECT_EQ(fourCCToString(0x7472616bu), "trak");
    std::ostringstream text;
    printFourCC(text, fourCC("mdat")) << '!';
    EXPECT_EQ(text.str(), "mdat!");
}

} // namespace
