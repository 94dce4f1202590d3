// Hostile files: sizes, offsets and counts that would make the reader allocate without bound,
// read outside its streams or divide by zero are refused with result 3.
#include "movie_builder.h"
#include "reader_support.h"

#include "vmf/reader/base/CustomAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

using VMF::DynArray;

// The C heap, refusing blocks above a limit and remembering the largest one asked for.
class LimitedAllocator : public VMF::CustomAllocator {
public:
    explicit LimitedAllocator(uint64_t limit)
        : mLimit(limit)
    {
    }
    void* allocate(uint64_t count, uint64_t size) override
    {
        if (size != 0 && count > UINT64_MAX / size) {
            return nullptr;
        }
        largest = std::max(largest, count * size);
        return count * size > mLimit ? nullptr : std::malloc(count * size);
    }
    void free(void* block) override { std::free(block); }
    uint64_t largest = 0;

private:
    uint64_t mLimit;
};

Bytes rootHeader(const char (&type)[5], uint64_t size)
{
    BoxBytes b;
    if (size > 0xFFFFFFFFu) {
        b.u32(1).u32(fourCC(type)).u64(size);
    } else {
        b.u32(uint32_t(size)).u32(fourCC(type));
    }
    b.raw(Bytes(64, 0));
    return b.bytes();
}

TEST(HostileFiles, RootBoxesAreBoundedBeforeAnythingIsAllocated)
{
    LimitedAllocator allocator(1 << 20);
    AllocatorScope scope(&allocator);
    const struct {
        const char* name;
        Bytes bytes;
        bool knownSize;
    } rows[] = {
        { "moov past a known end", rootHeader("moov", 1ull << 30), true },
        { "moov ending past 2^63", rootHeader("moov", 0xFFFFFFFFFFFFFFF0ull), true },
        { "unsized stream, moov over the cap", rootHeader("moov", 1ull << 30), false },
        { "unsized stream, moov the heap refuses", rootHeader("moov", 100ull << 20), false },
        { "unsized stream, moof the heap refuses", rootHeader("moof", 100ull << 20), false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        allocator.largest = 0;
        ReaderPtr reader = makeReader();
        MemoryStream stream(row.bytes, row.knownSize);
        EXPECT_EQ(reader->initialize(&stream), 3);
        EXPECT_LE(allocator.largest, 100ull << 20);
    }
    // Media data of a stream of unknown size is skipped, whatever its size.
    ReaderPtr reader = makeReader();
    MemoryStream mediaData(rootHeader("mdat", 1ull << 40), false);
    EXPECT_EQ(reader->initialize(&mediaData), 0);
}

// The first stco entry of a movie built by movieFile set to offset.
Bytes withChunkOffset(Bytes movie, uint32_t offset)
{
    auto at = std::search(movie.begin(), movie.end(), std::begin("stco"), std::end("stco") - 1);
    const size_t field = size_t(at - movie.begin()) + 12;
    for (int i = 0; i < 4; ++i) {
        movie[field + i] = uint8_t(offset >> (24 - 8 * i));
    }
    return movie;
}

TEST(HostileFiles, EverySampleLiesInsideItsStream)
{
    TrackSpec video;
    video.samples = samplesOf(1, 3, 10);
    const Bytes movie = movieFile({ video });
    const Bytes init = movieFile({ TrackSpec {} }, true);
    auto fragmentWithOffset = [](int32_t offset) {
        RunSpec run = runOf(samplesOf(1, 2));
        run.dataOffsetOverride = offset;
        return movieFragment(1, { trafOf(1, 0, { run }) });
    };
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        { "chunk past the end", withChunkOffset(movie, uint32_t(movie.size() - 15)) },
        { "chunk far past the end", withChunkOffset(movie, 0xFFFFFFF0u) },
        { "run past the end", concat({ init, fragmentWithOffset(4000) }) },
        { "run before the start", concat({ init, fragmentWithOffset(-int32_t(init.size()) - 1) }) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReaderPtr reader = makeReader();
        MemoryStream stream(row.bytes);
        EXPECT_EQ(reader->initialize(&stream), 3);
    }
    // A negative offset that stays inside the stream is taken.
    ReaderPtr reader = makeReader();
    MemoryStream stream(concat({ init, fragmentWithOffset(-8) }));
    ASSERT_EQ(reader->initialize(&stream), 0);
    const VMF::TrackSegmentInfo& table = implOf(reader).getSegments().at(0).tracks.at(1);
    EXPECT_EQ(table.dataOffset(0), init.size() - 8);
}

// A track run of count samples with no per-sample fields: sizes and durations are the defaults.
Bytes countOnlyFragment(uint32_t sequence, uint32_t count, uint32_t trackId = 1,
    std::optional<uint64_t> decodeTime = std::nullopt)
{
    BoxBytes b;
    b.open("moof").openFull("mfhd", 0, 0).u32(sequence).close();
    b.open("traf").openFull("tfhd", 0, 0x020000).u32(trackId).close();
    if (decodeTime) {
        b.openFull("tfdt", 1, 0).u64(*decodeTime).close();
    }
    b.openFull("trun", 0, 0).u32(count).close();
    b.close().close();
    return b.bytes();
}

TEST(HostileFiles, SamplesOfATrackAcrossSegmentsAreBounded)
{
    TrackSpec track;
    track.entries = { avc1Entry() };
    MemoryStream init(movieFile({ track }, true));
    // Each segment's samples are backed by its own media data; two are more than a track holds.
    auto segment = [](uint32_t sequence) {
        SparseStream stream;
        stream.bytes(countOnlyFragment(sequence, 2100000)).mediaData(4 * 2100000);
        return stream;
    };
    SparseStream first = segment(1);
    SparseStream second = segment(2);
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&first, 1, 11), 0);
    EXPECT_EQ(reader->parseSegment(&second, 1, 12), 3);
    // Once the first is dropped there is room again.
    ASSERT_EQ(reader->invalidateSegment(11), 0);
    EXPECT_EQ(reader->parseSegment(&second, 1, 12), 0);
}

// A few kilobytes can claim millions of samples in each of many tracks: a reader holds 65,536
// samples and one more for every 4 bytes of its streams, and a claim past that fails before its
// memory is taken. A walk's work is bounded too.
TEST(HostileFiles, ClaimsPastTheReaderBudgetFailBeforeTheirMemoryIsTaken)
{
    // 8 empty tracks (samples of size 0 by default), one fragment per track claiming count.
    auto fragmentedTracks = [](uint32_t count) {
        std::vector<TrackSpec> tracks(8);
        for (uint32_t id = 1; id <= 8; ++id) {
            tracks[id - 1].id = id;
        }
        Bytes file = movieFile(tracks, true);
        for (uint32_t id = 1; id <= 8; ++id) {
            file = concat({ file, countOnlyFragment(id, count, id) });
        }
        return file;
    };
    // 16 movie box tracks of count one-byte samples, all over the same count bytes of media data.
    auto movieTracks = [](uint32_t count) {
        std::vector<TrackSpec> tracks(16);
        for (uint32_t id = 1; id <= 16; ++id) {
            tracks[id - 1].id = id;
            tracks[id - 1].uniformSamples = std::make_pair(count, 1u);
        }
        BoxBytes mediaData;
        mediaData.open("mdat").raw(Bytes(count, 0)).close();
        return concat({ movieFile(tracks), mediaData.bytes() });
    };
    const Bytes fragmentedTrack = movieFile({ TrackSpec {} }, true);
    // 2,000 edits that show nothing, tried against each of 200,000 fragment samples.
    TrackSpec edited;
    edited.edits.assign(2000, { 1, 2000000000, 1 });
    const Bytes manyEdits = concat({ movieFile({ edited }, true), countOnlyFragment(1, 200000) });
    // 33 fragments of a track the movie box left out, each of 1,048,576 zero-size samples: they
    // take no entries, but reading them is work.
    TrackSpec subtitles;
    subtitles.id = 2;
    subtitles.handler = "text";
    subtitles.entries = { unknownEntry("tx3g") };
    Bytes leftOut = movieFile({ TrackSpec {}, subtitles }, true);
    for (uint32_t sequence = 1; sequence <= 33; ++sequence) {
        leftOut = concat({ leftOut, countOnlyFragment(sequence, 1048576, 2) });
    }
    // 4,000 edits each showing all 1,000 samples of a movie box track again: 4,000,000 times.
    TrackSpec repeated;
    repeated.samples = samplesOf(1, 1000);
    repeated.edits.assign(4000, { 100000, 0, 1 });
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t mediaBytes; // zeros in a media data box after the bytes
        uint64_t peak;
    } rows[] = {
        { "8 fragmented tracks of 4,194,304 zero-size samples", fragmentedTracks(4194304), 0, 16ull << 20 },
        { "8 fragmented tracks of 1,048,576 zero-size samples", fragmentedTracks(1048576), 0, 96ull << 20 },
        { "16 movie box tracks of 4,194,304 samples", movieTracks(4194304), 0, 16ull << 20 },
        { "16 movie box tracks of 1,048,576 samples", movieTracks(1048576), 0, 96ull << 20 },
        { "1,000,000 zero-size samples over 3.6 MB",
            concat({ fragmentedTrack, countOnlyFragment(1, 1000000) }), 3600000, 16ull << 20 },
        { "edits tried against every sample of a run", manyEdits, 4 * 200000, 16ull << 20 },
        { "movie box edits showing every sample 4,000 times", movieFile({ repeated }), 0, 16ull << 20 },
        { "fragments of a left-out track past the work of a walk", leftOut, 4 * 1048576, 96ull << 20 },
    };
    PeakAllocator allocator;
    AllocatorScope scope(&allocator);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        allocator.peak = allocator.live;
        ReaderPtr reader = makeReader();
        SparseStream stream;
        stream.bytes(row.bytes);
        if (row.mediaBytes != 0) {
            stream.mediaData(row.mediaBytes);
        }
        EXPECT_EQ(reader->initialize(&stream), 3);
        EXPECT_LT(allocator.peak, row.peak);
    }
}

// Segments timed from far past 0 are timed again when an earlier one comes, and that work counts in
// the walk of the segment that came: past a walk's bound the segment is refused, and the ones read
// before keep their sample ids and times.
TEST(HostileFiles, SegmentsTimedAgainAreBounded)
{
    // 200 edits tried against each sample, the first showing them all: the 100,000 samples of a
    // segment take 20.1 M steps to time, those of two more than a walk may do.
    TrackSpec edited;
    edited.edits.assign(200, { 1, 2000000000, 1 });
    edited.edits[0] = { 20000000, 0, 1 };
    MemoryStream init(movieFile({ edited }, true));
    const uint64_t epoch = 1700000000000; // milliseconds, the track's units
    auto segment = [&](uint32_t sequence, uint32_t count, uint64_t start) {
        SparseStream stream;
        stream.bytes(countOnlyFragment(sequence, count, 1, epoch + start)).mediaData(4 * count);
        return stream;
    };
    SparseStream second = segment(2, 100000, 20000000);
    SparseStream third = segment(3, 100000, 30000000);
    SparseStream first = segment(1, 1, 0);
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&second, 1, 12), 0);
    ASSERT_EQ(reader->parseSegment(&third, 1, 13), 0);
    EXPECT_EQ(reader->parseSegment(&first, 1, 11), 3);
    for (const auto& [sample, time] :
        { std::pair(0u, 0u), std::pair(1u, 100u), std::pair(100000u, 10000000u) }) {
        DynArray<uint32_t> times;
        ASSERT_EQ(reader->getTimestampsOfSample(0x10001, sample, times), 0);
        EXPECT_EQ(std::vector<uint32_t>(times.begin(), times.end()), std::vector<uint32_t> { time })
            << sample;
    }
}

// Samples open when the bytes of the streams back them; a stream that cannot tell its size
// backs none beyond what every reader holds.
TEST(HostileFiles, SamplesOpenWhenTheirStreamsBackThem)
{
    const Bytes fragment = concat({ movieFile({ TrackSpec {} }, true), countOnlyFragment(1, 300000) });
    SparseStream backed;
    backed.bytes(fragment).mediaData(4 * 300000);
    ReaderPtr reader = makeReader();
    EXPECT_EQ(reader->initialize(&backed), 0);

    BoxBytes mediaData;
    mediaData.open("mdat").raw(Bytes(4 * 300000, 0)).close();
    const Bytes whole = concat({ fragment, mediaData.bytes() });
    for (bool knownSize : { true, false }) {
        SCOPED_TRACE(knownSize ? "size known" : "size unknown");
        MemoryStream stream(whole, knownSize);
        EXPECT_EQ(makeReader()->initialize(&stream), knownSize ? 0 : 3);
    }
}

// Every initialization segment and segment of a reader shares one budget, backed by the bytes
// of all their streams together.
TEST(HostileFiles, InitializationSegmentsShareTheReaderBudget)
{
    TrackSpec track;
    track.entries = { avc1Entry() };
    MemoryStream firstInit(movieFile({ track }, true));
    MemoryStream secondInit(movieFile({ track }, true));
    // 40,000 zero-size samples each: one fits in what the reader holds without bytes, two do not.
    MemoryStream first(countOnlyFragment(1, 40000));
    MemoryStream second(countOnlyFragment(1, 40000));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&firstInit, 1), 0);
    ASSERT_EQ(reader->parseInitializationSegment(&secondInit, 2), 0);
    ASSERT_EQ(reader->parseSegment(&first, 1, 11), 0);
    EXPECT_EQ(reader->parseSegment(&second, 2, 21), 3);
    ASSERT_EQ(reader->invalidateSegment(11), 0);
    EXPECT_EQ(reader->parseSegment(&second, 2, 21), 0);
    // The media data of one segment backs the samples of another.
    SparseStream backing;
    backing.bytes(countOnlyFragment(2, 1)).mediaData(4 * 400000);
    MemoryStream claiming(countOnlyFragment(2, 400000));
    EXPECT_EQ(reader->parseSegment(&claiming, 2, 22), 3);
    ASSERT_EQ(reader->parseSegment(&backing, 1, 12), 0);
    EXPECT_EQ(reader->parseSegment(&claiming, 2, 22), 0);
}

// The samples of a track the movie box left out take none of the reader's entries.
TEST(HostileFiles, FragmentsOfALeftOutTrackTakeNoEntries)
{
    TrackSpec subtitles;
    subtitles.id = 2;
    subtitles.handler = "text";
    subtitles.entries = { unknownEntry("tx3g") };
    const Bytes head = movieFile({ TrackSpec {}, subtitles }, true);
    // 3 x 40,000 zero-size samples: more than the reader holds without bytes.
    for (uint32_t trackId : { 2u, 1u }) {
        SCOPED_TRACE(trackId == 2 ? "left out" : "kept");
        Bytes file = head;
        for (uint32_t sequence = 1; sequence <= 3; ++sequence) {
            file = concat({ file, countOnlyFragment(sequence, 40000, trackId) });
        }
        MemoryStream stream(file);
        EXPECT_EQ(makeReader()->initialize(&stream), trackId == 2 ? 0 : 3);
    }
}

// However large its streams, a reader holds at most 16,777,216 entries.
TEST(HostileFiles, TheBudgetHasACeiling)
{
    EXPECT_EQ(VMF::ReaderBudget(0, 1ull << 40).entriesLeft(), 16777216u);
    EXPECT_EQ(VMF::ReaderBudget(16777216 - 5, UINT64_MAX).entriesLeft(), 5u);
    EXPECT_EQ(VMF::ReaderBudget(16777216 + 5, UINT64_MAX).entriesLeft(), 0u);
}

TEST(HostileFiles, SampleDurationsDoNotOverflow)
{
    TrackSpec track;
    track.samples = samplesOf(1, 2);
    track.durations = { { 1, 4300000 }, { 1, 7 } };
    MemoryStream stream(movieFile({ track }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(&stream), 0);
    uint32_t milliseconds = 0;
    ASSERT_EQ(reader->getSampleDuration(1, 0, milliseconds), 0);
    EXPECT_EQ(milliseconds, 4300000u);
}

TEST(HostileFiles, AFileStreamThatFailsLeavesNoSegmentReadingThroughIt)
{
    TrackSpec video;
    video.samples = samplesOf(1, 2);
    // A second file type box fails the walk and keeps the tables; the file stream goes.
    BoxBytes fileType;
    fileType.open("ftyp").text("isom", false).u32(0).close();
    const Bytes movie = concat({ movieFile({ video }), fileType.bytes() });
    const std::string path = ::testing::TempDir() + "/reader_hostile_two_ftyp.mp4";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(movie.data(), 1, movie.size(), file);
        std::fclose(file);
    }
    ReaderPtr reader = makeReader();
    EXPECT_EQ(reader->initialize(path.c_str()), 3);
    char buffer[16];
    uint32_t size = sizeof(buffer);
    EXPECT_EQ(reader->getTrackSampleData(1, 0, buffer, size, false), 3);
    std::remove(path.c_str());
}

} // namespace
