// Counts in hostile boxes: every counted list is checked against the bytes the box has left
// before anything is reserved, so a claim of billions of entries ends in a clear error, never
// in a large allocation. The library allocator refuses blocks above 1 MB here to prove it.
#include "sample_table_fixtures.h"

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/MetaBox.h"
#include "vmf/boxes/SampleTableBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

// The C heap, like the default allocator, but refusing any block above 1 MB.
class CappedAllocator : public VMF::CustomAllocator {
public:
    // Refuses any request whose total would pass 1 MB (2^20 bytes). The bound is found by dividing
    // 2^20 by size rather than multiplying count by size, so a huge count cannot wrap the product.
    // For example, with size 4 the limit is 262144 items, so a count of 262145 returns nullptr.
    void* allocate(uint64_t count, uint64_t size) override
    {
        if (size != 0 && count > (uint64_t(1) << 20) / size) {
            return nullptr;
        }
        // A zero-byte request still gets a one-byte block, so an empty list receives a usable
        // non-null pointer rather than looking like a refusal.
        return std::malloc(count * size == 0 ? 1 : count * size);
    }
    void free(void* block) override { std::free(block); }
};

// Every test in this fixture parses under the capped allocator. An over-large reservation
// therefore fails inside the library instead of succeeding quietly.
class HostileInputTest : public ::testing::Test {
protected:
    // Saves whatever allocator was installed before, so TearDown can put it back and later tests
    // run under their usual allocator.
    void SetUp() override { mPrevious = VMF::setCustomAllocator(&mCapped); }
    void TearDown() override { VMF::setCustomAllocator(mPrevious); }

private:
    // A member, so it stays alive for the whole time it is installed, from SetUp to TearDown.
    CappedAllocator mCapped;
    VMF::CustomAllocator* mPrevious = nullptr;
};

// Wraps parsing as T into a callable that returns the failure text. This lets the table below hold
// one kind of parse function for many box types.
template <class T>
std::function<std::string(const BoxBytes&)> parses()
{
    return [](const BoxBytes& bytes) { return failureText([&] { parsedAs<T>(bytes); }); };
}

// This is 2^30 entries. At four bytes or more per entry, that would be at least 4 GiB, far past
// the 1 MB cap. Yet every box below carries only a few bytes after the count, so the count check
// must reject it before any reservation.
constexpr uint32_t kHuge = 0x40000000;

TEST_F(HostileInputTest, CountsBeyondTheBoxAreRefused)
{
    // name labels the trace, build writes the hostile bytes, parse runs the box class, and error
    // is the exact expected failure text.
    struct Case {
        const char* name;
        std::function<void(BoxBytes&)> build;
        std::function<std::string(const BoxBytes&)> parse;
        std::string error;
    };
    // Each box claims kHuge (or 0xFFFF) entries but then holds at most one entry's worth of bytes.
    // For example, the stts box gives 2^30 entries followed by only 8 bytes. In stsz the first u32
    // is a zero sample size, so per-sample sizes would follow the count. In sbgp and altr the
    // count comes second, after a grouping type or group id. In the iloc cases 0x44 selects
    // four-byte offsets and lengths, while 0 selects none. The last iloc case therefore shows the
    // extent count is still checked when extents take no bytes.
    const std::vector<Case> cases = {
        {"stts", [](BoxBytes& b) { b.openFull("stts", 0, 0).u32(kHuge).u32(1).u32(1).close(); },
            parses<TimeToSampleBox>(), "TimeToSampleBox::parseBox entry count exceeds the box"},
        {"ctts", [](BoxBytes& b) { b.openFull("ctts", 1, 0).u32(kHuge).u32(1).u32(1).close(); },
            parses<CompositionOffsetBox>(), "CompositionOffsetBox::parseBox entry count exceeds the box"},
        {"stss", [](BoxBytes& b) { b.openFull("stss", 0, 0).u32(kHuge).u32(1).close(); },
            parses<SyncSampleBox>(), "SyncSampleBox::parseBox entry count exceeds the box"},
        {"stsz", [](BoxBytes& b) { b.openFull("stsz", 0, 0).u32(0).u32(kHuge).u32(1).close(); },
            parses<SampleSizeBox>(), "SampleSizeBox::parseBox sample count exceeds the box"},
        {"stsc", [](BoxBytes& b) { b.openFull("stsc", 0, 0).u32(kHuge).u32(1).u32(1).u32(1).close(); },
            parses<SampleToChunkBox>(), "SampleToChunkBox::parseBox entry count exceeds the box"},
        {"stco", [](BoxBytes& b) { b.openFull("stco", 0, 0).u32(kHuge).u32(1).close(); },
            parses<ChunkOffsetBox>(), "ChunkOffsetBox::parseBox entry count exceeds the box"},
        {"co64", [](BoxBytes& b) { b.openFull("co64", 0, 0).u32(kHuge).u32(1).u32(1).close(); },
            parses<ChunkOffsetBox>(), "ChunkOffsetBox::parseBox entry count exceeds the box"},
        {"sbgp", [](BoxBytes& b) { b.openFull("sbgp", 0, 0).u32(1).u32(kHuge).u32(1).u32(1).close(); },
            parses<SampleToGroupBox>(), "SampleToGroupBox::parseBox entry count exceeds the box"},
        {"stsd", [](BoxBytes& b) { b.openFull("stsd", 0, 0).u32(kHuge).open("mp4a").close().close(); },
            parses<SampleDescriptionBox>(), "SampleDescriptionBox::parseBox entry count exceeds the box"},
        {"dref", [](BoxBytes& b) { b.openFull("dref", 0, 0).u32(kHuge).openFull("url ", 0, 1).close().close(); },
            parses<DataReferenceBox>(), "DataReferenceBox::parseBox entry count exceeds the box"},
        {"sgpd with lengths",
            [](BoxBytes& b) { b.openFull("sgpd", 1, 0).u32(fourCC("refs")).u32(0).u32(kHuge).u32(0).close(); },
            parses<SampleGroupDescriptionBox>(), "SampleGroupDescriptionBox::parseBox entry count exceeds the box"},
        {"sgpd without lengths",
            [](BoxBytes& b) { b.openFull("sgpd", 0, 0).u32(fourCC("roll")).u32(kHuge).u16(0).close(); },
            parses<SampleGroupDescriptionBox>(), "SampleGroupDescriptionBox::parseBox entry count exceeds the box"},
        {"chnl",
            [](BoxBytes& b) {
                // An audio sample entry laid out as in the ISO base media format: six reserved
                // bytes, data reference index 1, eight reserved bytes, then channel count 0xFFFF
                // and sample size 16. The chnl box inside it is checked against that channel
                // count.
                b.open("mp4a").raw({0, 0, 0, 0, 0, 0}).u16(1).u16(0).u16(0).u32(0).u16(0xFFFF).u16(16).u32(0);
                // After the sample rate, the chnl box gives a channel-structured layout with
                // defined layout 0, so one record per channel would follow. Only one byte is
                // present for 0xFFFF channels.
                b.u32(0).openFull("chnl", 0, 0).u8(1).u8(0).u8(2).close().close();
            },
            parses<MP4AudioSampleEntryBox>(), "ChannelLayoutBox channel count exceeds the box"},
        {"iloc items", [](BoxBytes& b) { b.openFull("iloc", 0, 0).u8(0x44).u8(0).u16(0xFFFF).u16(1).close(); },
            parses<ItemLocationBox>(), "ItemLocationBox item count exceeds the box"},
        {"iloc extents",
            [](BoxBytes& b) { b.openFull("iloc", 0, 0).u8(0x44).u8(0).u16(1).u16(1).u16(0).u16(0xFFFF).close(); },
            parses<ItemLocationBox>(), "ItemLocationBox extent count exceeds the box"},
        {"iloc extents without bytes",
            [](BoxBytes& b) { b.openFull("iloc", 0, 0).u8(0).u8(0).u16(1).u16(1).u16(0).u16(0xFFFF).close(); },
            parses<ItemLocationBox>(), "ItemLocationBox extent count exceeds the box"},
        {"iinf", [](BoxBytes& b) { b.openFull("iinf", 1, 0).u32(kHuge).openFull("infe", 2, 0).close().close(); },
            parses<ItemInfoBox>(), "ItemInfoBox entry count exceeds the box"},
        {"ipma entries", [](BoxBytes& b) { b.openFull("ipma", 0, 0).u32(kHuge).u16(1).u8(0).close(); },
            parses<ItemPropertyAssociation>(), "ItemPropertyAssociation entry count exceeds the box"},
        {"ipma associations", [](BoxBytes& b) { b.openFull("ipma", 0, 1).u32(1).u16(1).u8(255).u16(1).close(); },
            parses<ItemPropertyAssociation>(), "ItemPropertyAssociation association count exceeds the box"},
        {"iref", [](BoxBytes& b) { b.openFull("iref", 0, 0).open("thmb").u16(1).u16(0xFFFF).u16(2).close().close(); },
            parses<ItemReferenceBox>(), "SingleItemTypeReferenceBox reference count exceeds the box"},
        {"ipro", [](BoxBytes& b) { b.openFull("ipro", 0, 0).u16(0xFFFF).open("sinf").close().close(); },
            parses<ItemProtectionBox>(), "ItemProtectionBox count exceeds the box"},
        {"altr", [](BoxBytes& b) { b.openFull("altr", 0, 0).u32(1).u32(kHuge).u32(1).close(); },
            parses<EntityToGroupBox>(), "EntityToGroupBox entity count exceeds the box"},
    };
    // SCOPED_TRACE names the failing case in the output. Each case also builds its bytes afresh,
    // so one case cannot leak state into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxBytes bytes;
        c.build(bytes);
        // The comparison is exact. A case that parses without error, or fails with a different
        // message, fails the test.
        EXPECT_EQ(c.parse(bytes), c.error);
    }
}

TEST_F(HostileInputTest, PerSampleListsStayWithinATrack)
{
    // Tiny boxes describing billions of samples: the lists that would expand them refuse.
    BoxBytes stts;
    // A 24-byte box claiming 0xFFFFFFFF samples of delta 1 parses, because its single entry fits.
    // Only the accessors that expand it into one value per sample refuse.
    addStts(stts, {{0xFFFFFFFF, 1}});
    TimeToSampleBox timeToSample = parsedAs<TimeToSampleBox>(stts);
    EXPECT_EQ(failureText([&] { timeToSample.getDecodeTimes(); }), "TimeToSampleBox::getDecodeTimes too many samples");
    EXPECT_EQ(failureText([&] { timeToSample.getSampleDeltas(); }), "TimeToSampleBox::getSampleDeltas too many samples");

    BoxBytes stsz;
    // A constant size of 100 for 0xFFFFFFFF samples. The single stored size is fine, but expanding
    // it into a per-sample list is refused.
    addStsz(stsz, 100, 0xFFFFFFFF);
    SampleSizeBox sizes = parsedAs<SampleSizeBox>(stsz);
    EXPECT_EQ(failureText([&] { sizes.getEntrySize(); }), "Over max sample counts from stsz to rest of sample table");

    // Without a sample count the expansion still stops at the most a track may hold.
    BoxBytes stsc;
    // A single run starting at chunk 1, with 0xFFFF samples per chunk and description index 1.
    addStsc(stsc, {{1, 0xFFFF, 1}});
    SampleToChunkBox chunks = parsedAs<SampleToChunkBox>(stsc);
    EXPECT_EQ(failureText([&] { chunks.decodeEntries(0xFFFF); }),
        "SampleToChunkBox::parseBox samplesPerChunk is larger than total number of samples");

    // stts and stsz agree on 0x400000 (4194304) samples. The chunk table, however, puts 0x400000
    // samples in chunk 1 and one more in chunk 2, which totals 4194305. The parse therefore fails
    // on the mismatch rather than building the lists.
    BoxBytes table;
    table.open("stbl");
    addStts(table, {{0x400000, 1}});
    addStsz(table, 1, 0x400000);
    addStsc(table, {{1, 0x400000, 1}, {2, 1, 1}});
    addStco(table, {1, 2});
    table.close();
    EXPECT_EQ(failureText([&] { parsedAs<SampleTableBox>(table); }),
        "SampleToTableBox contains boxes with mismatching sample counts");
}

} // namespace
