// Edit box and edit list: versions, repeated children, round trips.
#include "box_bytes.h"

#include "vmf/boxes/EditListBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Every entry lasts 1000 at rate 1 with fraction 0; version 1 writes a 64-bit duration and media
// time, version 0 writes 32-bit ones, and -1 cast to unsigned reads back as -1.
BoxBytes editList(uint8_t version, std::initializer_list<int64_t> mediaTimes)
{
    BoxBytes b;
    b.openFull("elst", version, 0).u32(uint32_t(mediaTimes.size()));
    for (int64_t mediaTime : mediaTimes) {
        if (version == 1) {
            b.u64(1000).u64(uint64_t(mediaTime));
        } else {
            b.u32(1000).u32(uint32_t(mediaTime));
        }
        b.u16(1).u16(0);
    }
    return b.close();
}

TEST(EditListBoxTest, ParsesBothVersionsAndRoundTrips)
{
    for (uint8_t version : {0, 1}) {
        SCOPED_TRACE(int(version));
        BoxBytes bytes = editList(version, {-1, 2048});
        BitStream stream = bytes.stream();
        EditListBox box;
        box.parseBox(stream);
        EXPECT_EQ(box.getEntryCount(), 2u);
        if (version == 1) {
            // Version 1 entries go only to their own list; the version-0 list stays empty.
            EXPECT_TRUE(box.getEntriesVersion0().empty());
            EXPECT_EQ(box.getEntriesVersion1()[0].mediaTime, -1);
            EXPECT_EQ(box.getEntriesVersion1()[1].mediaTime, 2048);
            EXPECT_EQ(box.getEntriesVersion1()[1].mediaRateInteger, 1);
        } else {
            EXPECT_EQ(box.getEntriesVersion0()[0].mediaTime, -1);
            EXPECT_EQ(box.getEntriesVersion0()[1].segmentDuration, 1000u);
        }
        BitStream written;
        box.writeBox(written);
        // Writing has to repeat the input bytes, so the version and the field widths are kept.
        EXPECT_EQ(bytesOf(written), bytes.bytes());
    }
}

TEST(EditListBoxTest, UnknownVersionAndShortEntries)
{
    BoxBytes v2;
    v2.openFull("elst", 2, 0).u32(5).close();
    BitStream stream = v2.stream();
    EditListBox box;
    // Version 2 parses without error; the refusal comes when the count is asked for.
    box.parseBox(stream);
    EXPECT_THROW(box.getEntryCount(), RuntimeError);

    // A count of four billion entries fails at the first missing byte, with no large allocation.
    BoxBytes huge;
    huge.openFull("elst", 1, 0).u32(0xFFFFFFFF).u64(1).close();
    BitStream hugeStream = huge.stream();
    EditListBox hugeBox;
    EXPECT_THROW(hugeBox.parseBox(hugeStream), std::out_of_range);
}

TEST(EditBoxTest, KeepsTheLastEditList)
{
    BoxBytes first = editList(0, {1});
    BoxBytes second = editList(0, {2, 3});
    BoxBytes edts;
    edts.open("edts");
    // The two elst boxes are copied byte for byte into one edts body.
    for (const BoxBytes* child : {&first, &second}) {
        for (uint8_t byte : child->bytes()) {
            edts.u8(byte);
        }
    }
    edts.close();
    BitStream stream = edts.stream();
    EditBox box;
    box.parseBox(stream);
    ASSERT_NE(box.getEditListBox(), nullptr);
    // A count of two means the second elst, with media times 2 and 3, replaced the first.
    EXPECT_EQ(box.getEditListBox()->getEntryCount(), 2u);

    BitStream written;
    box.writeBox(written);
    EditBox reparsed;
    // The written stream is rewound so it can be read back from its start.
    written.reset();
    reparsed.parseBox(written);
    EXPECT_EQ(reparsed.getEditListBox()->getEntriesVersion0()[1].mediaTime, 3);

    BoxBytes other;
    // An edts whose only child is a free box leaves no edit list.
    other.open("edts").open("free").u32(0).close().close();
    BitStream otherStream = other.stream();
    EditBox empty;
    empty.parseBox(otherStream);
    EXPECT_EQ(empty.getEditListBox(), nullptr);
}

} // namespace
