// Sample table boxes from small hand-made byte streams: the sample count checks and their
// error texts, the sample-to-chunk expansion and the per-sample lists of each child.
#include "sample_table_fixtures.h"

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/SampleTableBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Wraps the callback's children in an "stbl" and returns the text of whatever failure parsing it
// raises, so each case can state its outcome as one string; cases that expect an empty text are
// the ones expected to parse.
std::string tableFailure(const std::function<void(BoxBytes&)>& children)
{
    BoxBytes b;
    b.open("stbl");
    children(b);
    b.close();
    // The parse runs inside failureText, so a thrown error becomes the returned text instead of
    // ending the test.
    return failureText([&] { parsedAs<SampleTableBox>(b); });
}

TEST(SampleTableBoxTest, SampleCountChecks)
{
    struct Case {
        const char* name;
        std::function<void(BoxBytes&)> children;
        std::string error;
    };
    // Order matters in these cases: the error names the box whose count first crosses the limit,
    // and a count is checked only against totals already read, as the two stss cases show.
    const std::vector<Case> cases = {
        {"no children", [](BoxBytes&) {}, "SampleToTableBox does not determine number of samples"},
        {"only stsd and stco",
            [](BoxBytes& b) {
                b.openFull("stsd", 0, 0).u32(0).close();
                addStco(b, {});
            },
            "SampleToTableBox does not determine number of samples"},
        {"stts at the limit", [](BoxBytes& b) {
             // stts and stsz agree on 0x400000 samples and the parse is expected to pass; the next
             // case shows that one more sample, 0x400001, is refused.
             addStts(b, {{0x400000, 1}});
             addStsz(b, 8, 0x400000);
         },
            ""},
        {"stts over the limit", [](BoxBytes& b) { addStts(b, {{0x400001, 1}}); },
            "Over max sample counts from stts to rest of sample table"},
        {"stsz first and over the limit",
            [](BoxBytes& b) {
                // With stsz read before stts, the error names stsz, so the limit is applied to
                // each box as it is read.
                addStsz(b, 8, 0x400001);
                addStts(b, {{0x400001, 1}});
            },
            "Over max sample counts from stsz to rest of sample table"},
        {"ctts one short",
            [](BoxBytes& b) {
                addStts(b, {{100, 1}});
                // ctts covers 99 of the 100 samples from stts and is refused, so counts must match
                // exactly rather than merely stay within the total.
                addCtts(b, 0, {{99, 0}});
            },
            "Non-matching sample counts from ctts to rest of sample table"},
        {"sbgp covering half",
            [](BoxBytes& b) {
                addStts(b, {{100, 1}});
                // sbgp is held to the same exact match: 50 of 100 samples is refused.
                addSbgp(b, "roll", {{50, 1}});
            },
            "Non-matching sample counts from sbgp to rest of sample table"},
        {"compact sizes instead of stsz",
            [](BoxBytes& b) {
                addStts(b, {{3, 1}});
                // stz2 gives three entries, the same count as stts, yet the table still reports
                // mismatching counts, the same text as the chunk case below.
                b.openFull("stz2", 0, 0).u32(8).u32(3).raw({1, 2, 3}).close();
            },
            "SampleToTableBox contains boxes with mismatching sample counts"},
        {"chunks hold more samples than the table",
            [](BoxBytes& b) {
                addStts(b, {{3, 1}});
                addStsz(b, 8, 3);
                // One entry of 2 samples per chunk over the 2 chunks from stco makes 2 × 2 = 4
                // samples, against the 3 of stts and stsz.
                addStsc(b, {{1, 2, 1}});
                addStco(b, {0, 100});
            },
            "SampleToTableBox contains boxes with mismatching sample counts"},
        {"stss beyond the samples",
            [](BoxBytes& b) {
                addStts(b, {{10, 1}});
                addStsz(b, 8, 10);
                // Eleven sync sample numbers against ten samples.
                addStss(b, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
            },
            "SyncSampleBox::parseBox entryCount is larger than total number of samples"},
        {"stss before any count",
            [](BoxBytes& b) {
                // The same stss placed before stts and stsz passes, because no total is known yet
                // when stss is read.
                addStss(b, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
                addStts(b, {{10, 1}});
                addStsz(b, 8, 10);
            },
            ""},
        {"samples per chunk above the count",
            [](BoxBytes& b) {
                addStts(b, {{10, 1}});
                // 11 samples per chunk exceeds the 10 samples in the table.
                addStsc(b, {{1, 11, 1}});
            },
            "SampleToChunkBox::parseBox samplesPerChunk is larger than total number of samples"},
        {"empty sbgp",
            [](BoxBytes& b) {
                addStts(b, {{10, 1}});
                // An sbgp with no entries is refused even though the table has samples.
                addSbgp(b, "roll", {});
            },
            "Read an empty SampleToGroupBox without entries."},
        {"sbgp beyond any track",
            [](BoxBytes& b) { addSbgp(b, "roll", {{0x300000, 1}, {0x100001, 2}}); },
            "Over max sample counts from sbgp to rest of sample table"},
    };
    // The last case sums its sbgp runs to 0x300000 + 0x100001 = 0x400001, one above the count
    // accepted in "stts at the limit", with no stts present, so sbgp alone is held to the same
    // limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tableFailure(c.children), c.error);
    }
}

// Entries {1,10,1} and {3,5,2} over four chunks: chunks 1 and 2 hold 10 samples each of
// description 1, and chunks 3 and 4 hold 5 each of description 2. That gives 10 + 10 + 5 + 5 = 30,
// matching stts and stsz.
TEST(SampleTableBoxTest, SampleToChunkExpandsPerSample)
{
    BoxBytes b;
    b.open("stbl");
    addStts(b, {{30, 1}});
    addStsz(b, 8, 30);
    addStsc(b, {{1, 10, 1}, {3, 5, 2}});
    addStco(b, {100, 200, 300, 400});
    b.close();
    SampleTableBox table = parsedAs<SampleTableBox>(b);
    const SampleToChunkBox& chunks = table.getSampleToChunkBox();
    // The chunk count passed here, 4, matches the number of stco offsets.
    EXPECT_EQ(chunks.countSamples(4), 30u);
    // The decoded list holds one entry per sample.
    ASSERT_EQ(chunks.getDecodedEntries().size(), 30u);
    // The chosen samples sit on each side of every chunk boundary (9/10, 19/20, 24/25), plus the
    // first and last samples.
    for (uint32_t sample : {0u, 9u, 10u, 19u, 20u, 24u, 25u, 29u}) {
        uint32_t chunk = 0;
        uint32_t description = 0;
        ASSERT_TRUE(chunks.getSampleChunkIndex(sample, chunk));
        ASSERT_TRUE(chunks.getSampleDescriptionIndex(sample, description));
        // Sample numbers are 0-based here, while the chunk and description indexes that come back
        // are 1-based.
        EXPECT_EQ(chunk, sample < 10 ? 1u : sample < 20 ? 2u : sample < 25 ? 3u : 4u) << sample;
        EXPECT_EQ(description, sample < 20 ? 1u : 2u) << sample;
    }
    uint32_t chunk = 0;
    uint32_t description = 0;
    // Sample 30 is one past the last sample; both lookups report false instead of throwing.
    EXPECT_FALSE(chunks.getSampleChunkIndex(30, chunk));
    EXPECT_FALSE(chunks.getSampleDescriptionIndex(30, description));
}

// Each case gives raw stsc entries and a chunk count; countSamples and decodeEntries must both
// fail with the same text, with one exception noted below.
TEST(SampleTableBoxTest, SampleToChunkFirstChunks)
{
    struct Case {
        const char* name;
        std::vector<std::array<uint32_t, 3>> entries;
        uint32_t chunks;
        std::string error;
    };
    // A first_chunk of 5 with 4 chunks is accepted as an empty last run. A first_chunk of 7 is
    // refused even with 0 samples per chunk, so the check is on the chunk number itself.
    const std::vector<Case> cases = {
        {"first entry at chunk 2", {{2, 1, 1}}, 4, "SampleToChunkBox first entry first_chunk != 1"},
        {"first chunks 1, 3, 3", {{1, 1, 1}, {3, 1, 1}, {3, 1, 1}}, 4,
            "Invalid first_chunk value in SampleToChunkBox entry. Must be greater than previous"},
        {"no entries but chunks", {}, 4, "out of range"},
        {"no entries, no chunks", {}, 0, ""},
        {"last run just past the chunks", {{1, 1, 1}, {5, 1, 1}}, 4, ""},
        // A last run beyond chunk count + 1 would wrap to about 2^32 chunks.
        {"last run far past the chunks", {{1, 1, 1}, {7, 1, 1}}, 4,
            "SampleToChunkBox last entry first_chunk is beyond the chunk count"},
        {"far past, no samples per chunk", {{1, 1, 1}, {7, 0, 1}}, 4,
            "SampleToChunkBox last entry first_chunk is beyond the chunk count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxBytes b;
        addStsc(b, c.entries);
        SampleToChunkBox box = parsedAs<SampleToChunkBox>(b);
        EXPECT_EQ(failureText([&] { box.countSamples(c.chunks); }), c.error);
        // The two calls differ only for "no entries but chunks": countSamples gives "out of range"
        // there, while decodeEntries accepts it.
        EXPECT_EQ(failureText([&] { box.decodeEntries(c.chunks); }), c.error == "out of range" ? "" : c.error);
    }
}

TEST(SampleTableBoxTest, PerSampleLists)
{
    BoxBytes sizes;
    // A fixed size of 512 with a count of 3 expands to three equal entries.
    addStsz(sizes, 512, 3);
    EXPECT_EQ(parsedAs<SampleSizeBox>(sizes).getEntrySize(), (VMF::Vector<uint32_t> {512, 512, 512}));

    BoxBytes times;
    addStts(times, {{2, 1000}, {1, 500}});
    TimeToSampleBox stts = parsedAs<TimeToSampleBox>(times);
    // Decode times are running sums of the deltas, starting at 0: 0, 0 + 1000, 1000 + 1000. Each
    // run repeats its delta count times.
    EXPECT_EQ(stts.getDecodeTimes(), (VMF::Vector<uint64_t> {0, 1000, 2000}));
    EXPECT_EQ(stts.getSampleDeltas(), (VMF::Vector<uint32_t> {1000, 1000, 500}));

    BoxBytes offsets;
    // Version 1 offsets are signed, so uint32_t(-100) reads back as -100. The run of 2 gives 50
    // twice.
    addCtts(offsets, 1, {{1, uint32_t(-100)}, {2, 50}});
    EXPECT_EQ(parsedAs<CompositionOffsetBox>(offsets).getSampleCompositionOffsets(),
        (VMF::Vector<int64_t> {-100, 50, 50}));
    BoxBytes unknownVersion;
    // A ctts of version 2 is read as empty, with no samples and no offsets, rather than failing.
    addCtts(unknownVersion, 2, {{5, 1}});
    CompositionOffsetBox version2 = parsedAs<CompositionOffsetBox>(unknownVersion);
    EXPECT_EQ(version2.getSampleCount(), 0u);
    EXPECT_TRUE(version2.getSampleCompositionOffsets().empty());

    BoxBytes wide;
    // co64 keeps offsets wider than 32 bits, such as 0x100000010.
    wide.openFull("co64", 0, 0).u32(2).u64(0x100000010ull).u64(7).close();
    EXPECT_EQ(parsedAs<ChunkOffsetBox>(wide).getChunkOffsets(), (VMF::Vector<uint64_t> {0x100000010ull, 7}));

    BoxBytes groups;
    // Runs of 2, 1 and 1 give 4 samples. The index lookup is 0-based: samples 0 and 1 give 1,
    // sample 2 gives 0, sample 3 gives 3, and 4, past the end, also gives 0.
    addSbgp(groups, "roll", {{2, 1}, {1, 0}, {1, 3}});
    SampleToGroupBox sbgp = parsedAs<SampleToGroupBox>(groups);
    EXPECT_EQ(sbgp.getNumberOfSamples(), 4u);
    EXPECT_EQ(sbgp.getGroupingType(), fourCC("roll"));
    EXPECT_EQ(sbgp.getSampleGroupDescriptionIndex(1), 1u);
    EXPECT_EQ(sbgp.getSampleGroupDescriptionIndex(2), 0u);
    EXPECT_EQ(sbgp.getSampleGroupDescriptionIndex(3), 3u);
    EXPECT_EQ(sbgp.getSampleGroupDescriptionIndex(4), 0u);
}

TEST(SampleTableBoxTest, SampleGroupDescriptions)
{
    BoxBytes references;
    // In version 1 with a default length of 0, each entry carries its own length. Here the entry
    // is 9 bytes: a 4-byte sample id of 7, a 1-byte count of 1, and a 4-byte reference id of 3.
    references.openFull("sgpd", 1, 0).u32(fourCC("refs")).u32(0).u32(1);
    references.u32(9).u32(7).u8(1).u32(3).close();
    SampleGroupDescriptionBox refs = parsedAs<SampleGroupDescriptionBox>(references);
    ASSERT_EQ(refs.getEntryCount(), 1u);
    const auto* entry = dynamic_cast<const DirectReferenceSampleListEntry*>(refs.getEntry(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getSampleId(), 7u);
    EXPECT_EQ(entry->getDirectReferenceSampleIds(), (VMF::Vector<uint32_t> {3}));

    // Version 0 entries have no length, so a "refs" entry cannot be read.
    BoxBytes version0;
    version0.openFull("sgpd", 0, 0).u32(fourCC("refs")).u32(1).u32(7).u8(0).close();
    EXPECT_EQ(failureText([&] { parsedAs<SampleGroupDescriptionBox>(version0); }), "out of range");

    // Entries of other grouping types are kept as bytes, so the box is written back unchanged.
    BoxBytes unknown;
    // A default length of 2 with 2 entries makes each "roll" entry two bytes, 1 and 2, with no
    // per-entry length.
    unknown.openFull("sgpd", 1, 0).u32(fourCC("roll")).u32(2).u32(2).u16(1).u16(2).close();
    SampleGroupDescriptionBox roll = parsedAs<SampleGroupDescriptionBox>(unknown);
    EXPECT_EQ(roll.getEntryCount(), 2u);
    EXPECT_EQ(dynamic_cast<const DirectReferenceSampleListEntry*>(roll.getEntry(0)), nullptr);
    BitStream written;
    roll.writeBox(written);
    // The written box must equal the input byte for byte.
    EXPECT_EQ(bytesOf(written), unknown.bytes());
}

TEST(SampleTableBoxTest, SampleDescriptionsByIndexAndClass)
{
    BoxBytes b;
    // Two entries: an "mp4a" with 28 zero bytes of audio entry fields, and an "xyz1" of a type the
    // model does not read.
    b.openFull("stsd", 0, 0).u32(2);
    b.open("mp4a").raw(std::vector<uint8_t>(28, 0)).close();
    b.open("xyz1").raw(std::vector<uint8_t>(8, 0)).close();
    b.close();
    SampleDescriptionBox descriptions = parsedAs<SampleDescriptionBox>(b);
    ASSERT_EQ(descriptions.getEntryCount(), 2u);
    // Indexes are 1-based; the lookup returns null when the entry at that index is not of the
    // asked class, as for entry 2, the unknown one.
    EXPECT_NE(descriptions.getSampleEntry<AudioSampleEntryBox>(1), nullptr);
    EXPECT_EQ(descriptions.getSampleEntry<VisualSampleEntryBox>(1), nullptr);
    EXPECT_EQ(descriptions.getSampleEntry<AudioSampleEntryBox>(2), nullptr);
    // The list form filters by class, so only the mp4a entry is returned.
    EXPECT_EQ(descriptions.getSampleEntries<MP4AudioSampleEntryBox>().size(), 1u);
    // Indexes 0 and 3 fall outside 1..2 and throw instead of returning null.
    for (uint32_t index : {0u, 3u}) {
        EXPECT_EQ(failureText([&] { descriptions.getSampleEntry<AudioSampleEntryBox>(index); }),
            "SampleDescriptionBox::getSampleEntry invalid sample entry index.");
    }
    // An unknown entry cannot be written back.
    BitStream out;
    EXPECT_EQ(failureText([&] { descriptions.writeBox(out); }),
        "SampleDescriptionBox::writeBox can not write file because an unknown sample entry type was present when "
        "the file was read.");
}

} // namespace
