// Movie extends, movie fragment, track fragment, track run and segment index boxes built
// from small hand-made byte streams: fields, defaults, errors and round trips.
#include "box_bytes.h"

#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/MovieFragmentBox.h"
#include "vmf/boxes/SegmentIndexBox.h"
#include "vmf/boxes/TrackFragmentBox.h"
#include "vmf/boxes/TrackRunBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t kSyncFlags = 0x02000000;    // depends on nothing
constexpr uint32_t kNonSyncFlags = 0x01010000; // depends on others, non-sync
// These are the packed forms as read into flagsAsUInt; the first-flags case shows that 0x8000 is
// the non-sync mark in this form.
constexpr uint32_t kPackedNonSync = 0x8040;    // the same, packed
constexpr uint32_t kPackedSync = 0x80;

// Defaults looked up by trackId: description index 3, duration 512, size 100 and non-sync flags,
// used where a run or header gives no value.
SampleDefaults trackDefaults(uint32_t trackId)
{
    SampleDefaults d;
    d.trackId = trackId;
    d.defaultSampleDescriptionIndex = 3;
    d.defaultSampleDuration = 512;
    d.defaultSampleSize = 100;
    d.defaultSampleFlags = SampleFlags {kPackedNonSync};
    return d;
}

// Returns the message of an Exception, or an empty string if parse returns normally; other
// exception types reach the test.
template <class Parse>
std::string errorOf(Parse parse)
{
    try {
        parse();
    } catch (const Exception& error) {
        return error.what();
    }
    return "";
}

TEST(SampleFlagsTest, PacksFieldsLeastSignificantFirst)
{
    BoxBytes bytes;
    bytes.u32(kNonSyncFlags).u32(0xFFFFFFFF);
    BitStream stream = bytes.stream();
    // 0x01010000 read in packs to 0x8040; the all-ones word packs to itself.
    SampleFlags nonSync = SampleFlags::readSampleFlags(stream);
    EXPECT_EQ(nonSync.flagsAsUInt, kPackedNonSync);
    EXPECT_TRUE(nonSync.isNonSyncSample());
    SampleFlags all = SampleFlags::readSampleFlags(stream);
    EXPECT_EQ(all.flagsAsUInt, 0xFFFFFFFFu);

    BitStream out;
    SampleFlags::writeSampleFlags(out, nonSync);
    // Writing unpacks the flags again, giving the wire word 0x01010000 in big-endian order.
    EXPECT_EQ(bytesOf(out), (std::vector<uint8_t> {0x01, 0x01, 0x00, 0x00}));
}

TEST(TrackRunBoxTest, SampleFieldsFlagsAndDefaults)
{
    struct Case {
        const char* label;
        uint32_t flags;
        std::vector<uint32_t> perSampleFlags; // written when 0x400 is set
        std::vector<uint32_t> expectedFlags;  // packed, per sample
    };
    // Run flags: 0x001 data offset, 0x004 first-sample flags, 0x100 duration, 0x200 size, 0x400
    // per-sample flags. In the last case the first-sample flags (sync) win over sample 0's own
    // non-sync flags, while samples 1 and 2 keep their own.
    const std::vector<Case> cases = {
        {"defaults only", 0x301, {}, {kPackedNonSync, kPackedNonSync, kPackedNonSync}},
        // The later samples repeat the first sample's flags, marked non-sync; not the defaults.
        {"first flags, no per-sample flags", 0x305, {},
            {kPackedSync, kPackedSync | 0x8000, kPackedSync | 0x8000}},
        {"per-sample flags", 0x701, {kSyncFlags, kNonSyncFlags, kSyncFlags}, {kPackedSync, kPackedNonSync, kPackedSync}},
        {"first and per-sample flags", 0x705, {kNonSyncFlags, kSyncFlags, kNonSyncFlags},
            {kPackedSync, kPackedSync, kPackedNonSync}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BoxBytes bytes;
        // Three samples and a data offset of -8 in two's complement.
        bytes.openFull("trun", 0, c.flags).u32(3).u32(uint32_t(-8));
        if (c.flags & 0x004) {
            bytes.u32(kSyncFlags);
        }
        for (uint32_t i = 0; i < 3; ++i) {
            // Sample i has duration 1000 + i and size 10(i + 1).
            bytes.u32(1000 + i).u32(10 * (i + 1));
            if (c.flags & 0x400) {
                bytes.u32(c.perSampleFlags[i]);
            }
        }
        bytes.close();
        BitStream stream = bytes.stream();
        TrackRunBox run;
        // Defaults are given before parsing; the defaults-only case shows that samples without
        // flags take them.
        run.setSampleDefaults(trackDefaults(1));
        run.parseBox(stream);
        EXPECT_EQ(run.getDataOffset(), -8);
        const auto& samples = run.getSampleDetails();
        ASSERT_EQ(samples.size(), 3u);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(samples[i].sampleDuration, 1000 + i);
            EXPECT_EQ(samples[i].sampleSize, 10 * (i + 1));
            EXPECT_EQ(samples[i].sampleFlags.flagsAsUInt, c.expectedFlags[i]) << i;
        }

        // After a write and reparse, flags and sizes have to match the first parse; raw bytes are
        // not compared here.
        BitStream written;
        run.writeBox(written);
        written.reset();
        TrackRunBox reparsed;
        reparsed.setSampleDefaults(trackDefaults(1));
        reparsed.parseBox(written);
        for (uint32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(reparsed.getSampleDetails()[i].sampleFlags, samples[i].sampleFlags);
            EXPECT_EQ(reparsed.getSampleDetails()[i].sampleSize, samples[i].sampleSize);
        }
    }
}

TEST(TrackRunBoxTest, VersionOneCompositionOffsetsRoundTrip)
{
    BoxBytes bytes;
    // Flags 0xA00 give each sample a size and a composition offset, here (5, -1024) and (7, 512),
    // with no data offset present.
    bytes.openFull("trun", 1, 0xA00).u32(2).u32(5).u32(uint32_t(-1024)).u32(7).u32(512).close();
    BitStream stream = bytes.stream();
    TrackRunBox run;
    run.parseBox(stream);
    EXPECT_EQ(int32_t(run.getSampleDetails()[0].sampleCompositionTimeOffset), -1024);
    EXPECT_EQ(run.getSampleDetails()[1].sampleSize, 7u);
    EXPECT_EQ(run.getSampleDetails()[1].sampleDuration, 0u); // no defaults set
    // Without flag 0x001 there is no data offset to return.
    EXPECT_THROW(run.getDataOffset(), RuntimeError);
    BitStream written;
    run.writeBox(written);
    EXPECT_EQ(bytesOf(written), bytes.bytes());
}

TEST(TrackRunBoxTest, HostileCounts)
{
    BoxBytes over;
    // 4194305 is one past 4194304 = 2^22, the most a run may hold.
    over.openFull("trun", 0, 0).u32(4194305).close();
    BitStream overStream = over.stream();
    TrackRunBox overRun;
    EXPECT_EQ(errorOf([&] { overRun.parseBox(overStream); }), "Over max sample counts from TrackRunBox::parseBox");

    // Sizes for 4194304 samples announced in a 24-byte box: refused before any allocation.
    BoxBytes unbacked;
    unbacked.openFull("trun", 0, 0x200).u32(4194304).u32(1).u32(2).close();
    BitStream unbackedStream = unbacked.stream();
    TrackRunBox unbackedRun;
    EXPECT_EQ(errorOf([&] { unbackedRun.parseBox(unbackedStream); }),
        "TrackRunBox::parseBox sample fields exceed the box");

    // The most a run may hold, every field from the defaults.
    BoxBytes most;
    // Flags 0 carry no per-sample fields, so all 4194304 samples come from a 16-byte box.
    most.openFull("trun", 0, 0).u32(4194304).close();
    BitStream mostStream = most.stream();
    TrackRunBox mostRun;
    mostRun.parseBox(mostStream);
    EXPECT_EQ(mostRun.getSampleDetails().size(), 4194304u);
}

// Builds a traf with one two-sample run (data offset 16), a tfhd whose flags choose its fields,
// two tfdt boxes and a free box; runFirst puts the run ahead of the tfhd.
BoxBytes trackFragment(uint32_t trackId, uint32_t tfhdFlags, bool runFirst)
{
    BoxBytes b;
    b.open("traf");
    auto run = [&] { b.openFull("trun", 0, 0x001).u32(2).u32(16).close(); };
    if (runFirst) {
        run();
    }
    b.openFull("tfhd", 0, tfhdFlags).u32(trackId);
    // Header fields in flag order: 0x01 a 64-bit base data offset, 0x02 description index, 0x08
    // duration, 0x10 size, 0x20 flags.
    if (tfhdFlags & 0x01) {
        b.u64(5000);
    }
    if (tfhdFlags & 0x02) {
        b.u32(9);
    }
    if (tfhdFlags & 0x08) {
        b.u32(1024);
    }
    if (tfhdFlags & 0x10) {
        b.u32(77);
    }
    if (tfhdFlags & 0x20) {
        b.u32(kSyncFlags);
    }
    b.close();
    // Two decode-time boxes, 2^40 and then 4096, show which one the fragment keeps.
    b.openFull("tfdt", 1, 0).u64(1ull << 40).close();
    if (!runFirst) {
        run();
    }
    b.openFull("tfdt", 0, 0).u32(4096).close();
    b.open("free").close();
    return b.close();
}

TEST(TrackFragmentBoxTest, HeaderDefaultsReachTheRuns)
{
    VMF::Vector<SampleDefaults> defaults {trackDefaults(1), trackDefaults(2)};
    defaults[1].defaultSampleDescriptionIndex = 4;

    // 0x1B sets base offset, index, duration and size but not flags, so the header's flags getter
    // throws and the runs take their flags from the track.
    BoxBytes bytes = trackFragment(2, 0x1B, false);
    BitStream stream = bytes.stream();
    TrackFragmentBox fragment(defaults);
    fragment.parseBox(stream);
    const TrackFragmentHeaderBox& header = fragment.getTrackFragmentHeaderBox();
    EXPECT_EQ(header.getTrackId(), 2u);
    EXPECT_EQ(header.getBaseDataOffset(), 5000u);
    EXPECT_EQ(header.getSampleDescriptionIndex(), 9u);
    EXPECT_EQ(header.getDefaultSampleDuration(), 1024u);
    EXPECT_EQ(header.getDefaultSampleSize(), 77u);
    EXPECT_THROW(header.getDefaultSampleFlags(), RuntimeError);
    ASSERT_NE(fragment.getTrackFragmentDecodeTimeBox(), nullptr);
    EXPECT_EQ(fragment.getTrackFragmentDecodeTimeBox()->getBaseMediaDecodeTime(), 4096u); // the second tfdt
    auto runs = fragment.getTrackRunBoxes();
    ASSERT_EQ(runs.size(), 1u);
    // The header's duration 1024 and size 77 win over the track's 512 and 100.
    EXPECT_EQ(runs[0]->getSampleDetails()[1].sampleDuration, 1024u);
    EXPECT_EQ(runs[0]->getSampleDetails()[1].sampleSize, 77u);
    EXPECT_EQ(runs[0]->getSampleDetails()[1].sampleFlags.flagsAsUInt, kPackedNonSync);

    // Without the index in the header, the track's default index is taken.
    BoxBytes noIndex = trackFragment(2, 0x00, false);
    BitStream noIndexStream = noIndex.stream();
    TrackFragmentBox fromDefaults(defaults);
    fromDefaults.parseBox(noIndexStream);
    EXPECT_EQ(fromDefaults.getTrackFragmentHeaderBox().getSampleDescriptionIndex(), 4u);
    EXPECT_THROW(fromDefaults.getTrackFragmentHeaderBox().getBaseDataOffset(), RuntimeError);
    EXPECT_EQ(fromDefaults.getTrackRunBoxes()[0]->getSampleDetails()[0].sampleSize, 100u);

    // A run before the header gets no defaults unless track 0 has a record.
    BoxBytes runFirst = trackFragment(2, 0x10, true);
    BitStream runFirstStream = runFirst.stream();
    TrackFragmentBox early(defaults);
    early.parseBox(runFirstStream);
    EXPECT_EQ(early.getTrackRunBoxes()[0]->getSampleDetails()[0].sampleSize, 0u);

    // With a record for track 0 the early run takes that record's defaults.
    VMF::Vector<SampleDefaults> withTrackZero {trackDefaults(0), trackDefaults(2)};
    withTrackZero[0].defaultSampleSize = 55;
    BitStream trackZeroStream = runFirst.stream();
    TrackFragmentBox earlyWithDefaults(withTrackZero);
    earlyWithDefaults.parseBox(trackZeroStream);
    // The early run takes 55 and 512 from track 0's record, not the 77 in the tfhd parsed after
    // it.
    EXPECT_EQ(earlyWithDefaults.getTrackRunBoxes()[0]->getSampleDetails()[0].sampleSize, 55u);
    EXPECT_EQ(earlyWithDefaults.getTrackRunBoxes()[0]->getSampleDetails()[0].sampleDuration, 512u);
}

TEST(TrackFragmentBoxTest, MalformedFragments)
{
    VMF::Vector<SampleDefaults> defaults {trackDefaults(1)};
    struct Case {
        const char* label;
        BoxBytes bytes;
        const char* error;
    };
    BoxBytes twoHeaders;
    twoHeaders.open("traf").openFull("tfhd", 0, 0).u32(1).close().openFull("tfhd", 0, 0).u32(1).close().close();
    BoxBytes noHeader;
    noHeader.open("traf").openFull("tfdt", 0, 0).u32(1).close().close();
    BoxBytes empty;
    empty.open("traf").close();
    BoxBytes badDecodeTime;
    badDecodeTime.open("traf").openFull("tfdt", 2, 0).u32(1).close().close();
    // Track 7 has no record; the other cases break the rule of exactly one tfhd per traf or use
    // tfdt version 2.
    const std::vector<Case> cases = {
        {"unknown track", trackFragment(7, 0, false), "TrackFragmentBox: default sample description index not found"},
        {"two headers", twoHeaders, "TrackFragmentBox: exactly one tfhd expected; found more than one"},
        {"no header", noHeader, "TrackFragmentBox: tfhd box missing (mandatory)"},
        {"empty", empty, "TrackFragmentBox: tfhd box missing (mandatory)"},
        {"tfdt version 2", badDecodeTime,
            "TrackFragmentBaseMediaDecodeTimeBox::parseBox() supports only 'tfdt' version 0 or 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BitStream stream = c.bytes.stream();
        TrackFragmentBox fragment(defaults);
        EXPECT_EQ(errorOf([&] { fragment.parseBox(stream); }), c.error);
    }
}

TEST(MovieFragmentBoxTest, RoundTripAndSampleBudget)
{
    VMF::Vector<SampleDefaults> defaults {trackDefaults(1), trackDefaults(2)};
    BoxBytes moof;
    moof.open("moof").openFull("mfhd", 0, 0).u32(42).close();
    for (uint32_t track : {1u, 2u}) {
        // 0x28 adds a default duration and default flags; 0x020000 adds no field to the header
        // that trackFragment builds.
        BoxBytes traf = trackFragment(track, 0x020000 | 0x28, false);
        for (uint8_t byte : traf.bytes()) {
            moof.u8(byte);
        }
    }
    moof.close();
    BitStream stream = moof.stream();
    MovieFragmentBox box(defaults);
    box.parseBox(stream);
    EXPECT_EQ(box.getMovieFragmentHeaderBox().getSequenceNumber(), 42u);
    ASSERT_EQ(box.getTrackFragmentBoxes().size(), 2u);
    // The offset is set after parsing and read back unchanged.
    box.setMoofFirstByteOffset(1234);
    EXPECT_EQ(box.getMoofFirstByteOffset(), 1234u);

    // Written back and parsed again: the same fragments, runs, samples and decode times.
    BitStream written;
    box.writeBox(written);
    written.reset();
    MovieFragmentBox reparsed(defaults);
    reparsed.parseBox(written);
    ASSERT_EQ(reparsed.getTrackFragmentBoxes().size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        const TrackFragmentBox* a = box.getTrackFragmentBoxes()[t];
        const TrackFragmentBox* b = reparsed.getTrackFragmentBoxes()[t];
        // Header flags, including 0x020000, survive the write.
        EXPECT_EQ(a->getTrackFragmentHeaderBox().getFlags(), b->getTrackFragmentHeaderBox().getFlags());
        EXPECT_EQ(a->getTrackFragmentDecodeTimeBox()->getBaseMediaDecodeTime(),
            b->getTrackFragmentDecodeTimeBox()->getBaseMediaDecodeTime());
        const auto& sa = a->getTrackRunBoxes()[0]->getSampleDetails();
        const auto& sb = b->getTrackRunBoxes()[0]->getSampleDetails();
        ASSERT_EQ(sa.size(), sb.size());
        for (size_t i = 0; i < sa.size(); ++i) {
            EXPECT_EQ(sa[i].sampleDuration, sb[i].sampleDuration);
            EXPECT_EQ(sa[i].sampleFlags, sb[i].sampleFlags);
        }
    }

    // Runs that cost no bytes per sample cannot add up past the per-run limit: the run that would
    // is refused before its samples are read.
    BoxBytes hostile;
    hostile.open("moof");
    for (int traf = 0; traf < 2; ++traf) {
        hostile.open("traf").openFull("tfhd", 0, 0).u32(1).close();
        // 3000000 samples is under 4194304 on its own; the second traf takes the total to 6000000.
        hostile.openFull("trun", 0, 0).u32(3000000).close();
        hostile.close();
    }
    hostile.close();
    BitStream hostileStream = hostile.stream();
    MovieFragmentBox hostileBox(defaults);
    EXPECT_EQ(errorOf([&] { hostileBox.parseBox(hostileStream); }),
        "Over max sample counts from TrackRunBox::parseBox");

    BoxBytes hostileTraf;
    hostileTraf.open("traf").openFull("tfhd", 0, 0).u32(1).close();
    for (int run = 0; run < 100; ++run) {
        // Each run alone is at the single-run maximum, so the error has to come from a count kept
        // across the runs of one traf.
        hostileTraf.openFull("trun", 0, 0).u32(4194304).close();
    }
    hostileTraf.close();
    BitStream hostileTrafStream = hostileTraf.stream();
    TrackFragmentBox hostileFragment(defaults);
    EXPECT_EQ(errorOf([&] { hostileFragment.parseBox(hostileTrafStream); }),
        "Over max sample counts from TrackRunBox::parseBox");

    // A limit given to the fragment holds for its track fragments together.
    BoxBytes small;
    small.open("moof");
    for (int traf = 0; traf < 2; ++traf) {
        small.open("traf").openFull("tfhd", 0, 0).u32(1).close();
        small.openFull("trun", 0, 0).u32(30).close();
        small.close();
    }
    small.close();
    // Two trafs of 30 samples make 60: limit 59 refuses and 60 passes, so the limit includes its
    // own value and covers both trafs.
    for (const uint64_t limit : { 59u, 60u }) {
        SCOPED_TRACE(limit);
        BitStream smallStream = small.stream();
        MovieFragmentBox limited(defaults);
        limited.setSampleLimit(limit);
        EXPECT_EQ(errorOf([&] { limited.parseBox(smallStream); }),
            limit < 60 ? "Over max sample counts from TrackRunBox::parseBox" : "");
    }
}

TEST(MovieExtendsBoxTest, ParsesDefaultsAndRoundTrips)
{
    BoxBytes mvex;
    // mehd version 1 carries a 64-bit fragment duration, here 2^33.
    mvex.open("mvex").openFull("mehd", 1, 0).u64(1ull << 33).close();
    // trex fields in order: track ID, description index, duration, size and flags.
    mvex.openFull("trex", 0, 0).u32(1).u32(1).u32(512).u32(0).u32(kNonSyncFlags).close();
    // An unknown skip box between the trex boxes is read past and not written back.
    mvex.open("skip").close();
    mvex.openFull("trex", 0, 0).u32(2).u32(1).u32(1024).u32(6).u32(kSyncFlags).close();
    mvex.close();
    BitStream stream = mvex.stream();
    MovieExtendsBox box;
    box.parseBox(stream);
    EXPECT_TRUE(box.isMovieExtendsHeaderBoxPresent());
    EXPECT_EQ(box.getMovieExtendsHeaderBox().getFragmentDuration(), 1ull << 33);
    auto trex = box.getTrackExtendsBoxes();
    ASSERT_EQ(trex.size(), 2u);
    EXPECT_EQ(trex[1]->getFragmentSampleDefaults().trackId, 2u);
    EXPECT_EQ(trex[1]->getFragmentSampleDefaults().defaultSampleSize, 6u);
    EXPECT_EQ(trex[0]->getFragmentSampleDefaults().defaultSampleFlags.flagsAsUInt, kPackedNonSync);

    BitStream written;
    box.writeBox(written);
    BoxBytes expected;
    expected.open("mvex");
    const std::vector<uint8_t>& all = mvex.bytes();
    // Everything but the skipped child, in order.
    for (size_t i = 8; i < all.size(); ++i) {
        // Offsets in the input: 8 bytes of mvex header, 20 of mehd (8 + 4 + 8), 32 of trex (8 + 4
        // + 20), then the 8-byte skip box. The loop starts at 8 because expected opens its own
        // header.
        if (i >= 8 + 20 + 32 && i < 8 + 20 + 32 + 8) {
            continue;
        }
        expected.u8(all[i]);
    }
    expected.close();
    EXPECT_EQ(bytesOf(written), expected.bytes());

    BoxBytes onlyHeader;
    // A lone mehd fails, because mvex needs at least one trex.
    onlyHeader.open("mvex").openFull("mehd", 0, 0).u32(5).close().close();
    BitStream onlyHeaderStream = onlyHeader.stream();
    MovieExtendsBox missing;
    EXPECT_EQ(errorOf([&] { missing.parseBox(onlyHeaderStream); }),
        "MovieExtendsBox::parseBox cannot find mandatory TrackExtendsBox box");

    BoxBytes badHeader;
    badHeader.open("mvex").openFull("mehd", 2, 0).u32(5).close().close();
    BitStream badHeaderStream = badHeader.stream();
    MovieExtendsBox bad;
    EXPECT_EQ(errorOf([&] { bad.parseBox(badHeaderStream); }),
        "MovieExtendsHeaderBox::parseBox() supports only 'mehd' version 0 or 1");
}

TEST(SegmentIndexBoxTest, ParsesBothVersionsAndRoundTrips)
{
    for (uint8_t version : {0, 1}) {
        SCOPED_TRACE(int(version));
        BoxBytes bytes;
        // Reference ID 1 and time scale 15360; version 1 widens the earliest time and the first
        // offset to 64 bits.
        bytes.openFull("sidx", version, 0).u32(1).u32(15360);
        if (version == 1) {
            bytes.u64(1ull << 35).u64(1ull << 34);
        } else {
            bytes.u32(7).u32(11);
        }
        bytes.u16(0).u16(3);
        for (uint32_t i = 0; i < 3; ++i) {
            // In word 1 the top bit is the reference type (set only for reference 2) and the low
            // 31 bits are the size, 1000 + i. In word 3, 0x9 in the top nibble sets
            // starts-with-SAP and SAP type 1, and the low bits carry delta i.
            bytes.u32((i == 2 ? 0x80000000u : 0u) | (1000 + i)).u32(15360).u32(0x90000000u | i);
        }
        bytes.close();
        BitStream stream = bytes.stream();
        SegmentIndexBox box;
        box.parseBox(stream);
        EXPECT_EQ(box.getTimescale(), 15360u);
        EXPECT_EQ(box.getEarliestPresentationTime(), version == 1 ? 1ull << 35 : 7u);
        EXPECT_EQ(box.getFirstOffset(), version == 1 ? 1ull << 34 : 11u);
        auto references = box.getReferences();
        ASSERT_EQ(references.size(), 3u);
        EXPECT_FALSE(references[0].referenceType);
        EXPECT_TRUE(references[2].referenceType);
        EXPECT_EQ(references[1].referencedSize, 1001u);
        EXPECT_TRUE(references[1].startsWithSAP);
        EXPECT_EQ(references[1].sapType, 1u);
        EXPECT_EQ(references[2].sapDeltaTime, 2u);
        BitStream written;
        box.writeBox(written);
        EXPECT_EQ(bytesOf(written), bytes.bytes());
    }

    BoxBytes v2;
    v2.openFull("sidx", 2, 0).u32(1).u32(1).close();
    BitStream v2Stream = v2.stream();
    SegmentIndexBox badVersion;
    EXPECT_EQ(errorOf([&] { badVersion.parseBox(v2Stream); }),
        "SegmentIndexBox::parseBox() supports only 'sidx' version 0 or 1");

    BoxBytes unbacked;
    // 65535 references are announced with no bytes for them; each needs 12, so the count is
    // refused against the box size.
    unbacked.openFull("sidx", 0, 0).u32(1).u32(1).u32(0).u32(0).u16(0).u16(65535).close();
    BitStream unbackedStream = unbacked.stream();
    SegmentIndexBox unbackedBox;
    EXPECT_EQ(errorOf([&] { unbackedBox.parseBox(unbackedStream); }),
        "SegmentIndexBox::parseBox reference count exceeds the box");
}

} // namespace
