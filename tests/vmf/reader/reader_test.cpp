// The reader on movies built byte by byte: result codes, tables, queries, sample data, decoder
// configurations and property records of whole files.
#include "movie_builder.h"
#include "reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using VMF::DynArray;

// Builds a box of the given four-letter type around the payload. The rows below use it for an
// extra file type box and for a root box the reader skips.
Bytes box(const char (&type)[5], const Bytes& payload)
{
    BoxBytes b;
    b.open(type).raw(payload).close();
    return b.bytes();
}

// A video track of five samples in two chunks, sync samples 1 and 4.
TrackSpec videoTrack()
{
    TrackSpec track;
    track.samples = { sampleBytes(1, 0, 30), sampleBytes(1, 1, 10), sampleBytes(1, 2, 20),
        sampleBytes(1, 3, 40), sampleBytes(1, 4, 5) };
    // With chunkSizes, samples 0 and 1 (30 and 10 bytes) form chunk 1 and samples 2 to 4 form
    // chunk 2. The offsets test expects chunk 2 to start right after chunk 1.
    track.chunkMap = { { 1, 2, 1 }, { 2, 3, 1 } };
    track.chunkSizes = { 2, 3 };
    // Sync numbers are 1-based, so sample ids 0 and 3 are the key frames. The type list
    // {1,0,0,1,0} and the sync searches depend on this.
    track.syncSamples = std::vector<uint32_t> { 1, 4 };
    // Five samples of 40 ticks each: sample 2 starts at 80, and the track lasts 200 ticks, which
    // the test expects as 0.16 seconds.
    track.durations = { { 5, 40 } };
    // A 16.16 fixed-point width of 1920.5. getDisplayWidth is expected to report only its integer
    // part, 1920.
    track.width = (1920u << 16) | 0x8000;
    return track;
}

TrackSpec audioTrack(uint32_t id = 2)
{
    TrackSpec track;
    track.id = id;
    track.handler = "soun";
    track.timeScale = 48000;
    // Two configuration bytes, later read back as type 35, and a channel list of two entries. The
    // second entry, at position 126 with azimuth 30 and elevation 5, is what the layout checks
    // expect.
    track.entries = { mp4aEntry({ 0x11, 0x90 }, uint8_t(0), { { 2, 0, 0 }, { 126, 30, 5 } }) };
    track.samples = samplesOf(2, 4, 8);
    // Four samples of 1024 ticks at 48000 per second: 1024/48000 s is about 21.3 ms, which
    // getSampleDuration reports as 21.
    track.durations = { { 4, 1024 } };
    return track;
}

// Initializes a fresh reader on the stream, and records a test failure rather than aborting if the
// result is not 0.
ReaderPtr opened(MemoryStream& stream)
{
    ReaderPtr reader = makeReader();
    EXPECT_EQ(reader->initialize(&stream), 0);
    return reader;
}

TEST(ReaderResults, CodesOfFailuresAndMisuse)
{
    // The reference file with the video and audio tracks. Several rows prefix it, slice it or read
    // from it.
    const Bytes movie = movieFile({ videoTrack(), audioTrack() });
    const Bytes fileType = box("ftyp", { 'i', 's', 'o', 'm', 0, 0, 0, 0 });
    // One case per row: a name for SCOPED_TRACE, a call that returns a result code, and the code
    // it must return.
    struct Row {
        const char* name;
        std::function<int32_t()> run;
        int32_t expected;
    };
    const std::vector<Row> rows = {
        { "missing file", [] { return makeReader()->initialize("/nonexistent/movie.mp4"); }, 1 },
        { "null stream", [] { return makeReader()->initialize(static_cast<VMF::StreamInterface*>(nullptr)); },
            1 },
        { "empty stream",
            [] {
                // An empty stream is not an error. As the lifecycle test shows, it yields a reader
                // with no tracks.
                MemoryStream s({});
                return makeReader()->initialize(&s);
            },
            0 },
        { "size 0",
            [] {
                // A box size of 0 followed by further bytes is rejected with 3.
                MemoryStream s({ 0, 0, 0, 0, 'f', 'r', 'e', 'e', 1, 2 });
                return makeReader()->initialize(&s);
            },
            3 },
        { "size 7",
            [] {
                // Size 7 is less than the 8-byte size-and-type header, so it cannot describe a
                // box.
                MemoryStream s({ 0, 0, 0, 7, 'f', 'r', 'e', 'e', 1, 2 });
                return makeReader()->initialize(&s);
            },
            3 },
        { "box past the end",
            [] {
                // A declared size of 99 over a stream of only 9 bytes.
                MemoryStream s({ 0, 0, 0, 99, 'f', 'r', 'e', 'e', 1 });
                return makeReader()->initialize(&s);
            },
            3 },
        { "64-bit size past the end",
            [] {
                // Size 1 means a 64-bit size follows the type. Here that size is just under 2^63,
                // far past the 16 bytes present.
                MemoryStream s(
                    { 0, 0, 0, 1, 'f', 'r', 'e', 'e', 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 });
                return makeReader()->initialize(&s);
            },
            3 },
        { "64-bit size",
            [] {
                // A 64-bit size of 16 covers exactly the 8-byte header and the 8-byte size field,
                // so the box is empty and accepted.
                MemoryStream s({ 0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 0, 0, 0, 16 });
                return makeReader()->initialize(&s);
            },
            0 },
        { "unknown root box skipped",
            [&] {
                // A root box the reader does not use, placed ahead of the movie, is skipped
                // without failing initialize.
                MemoryStream s(concat({ box("free", { 1, 2, 3 }), movie }));
                return makeReader()->initialize(&s);
            },
            0 },
        { "second ftyp",
            [&] {
                // Prefixing another file type box makes the movie's own one the second, which is
                // rejected.
                MemoryStream s(concat({ fileType, movie }));
                return makeReader()->initialize(&s);
            },
            3 },
        { "second moov",
            [&] {
                // The movie box and media data again, after the file type box.
                MemoryStream s(concat({ movie, Bytes(movie.begin() + movie[3], movie.end()) }));
                // movie[3] is the low byte of the first box's 32-bit size, so the slice drops
                // exactly that box as long as it is shorter than 256 bytes.
                return makeReader()->initialize(&s);
            },
            3 },
        { "moof first",
            [&] {
                // A movie fragment placed before the movie box it belongs to.
                MemoryStream s(
                    concat({ movieFragment(1, { trafOf(1, 0, { runOf(samplesOf(1, 1)) }) }), movie }));
                return makeReader()->initialize(&s);
            },
            3 },
        { "truncated movie",
            [&] {
                // Only the first 200 bytes are kept. The expected 3 shows that the cut falls
                // inside a box.
                MemoryStream s(Bytes(movie.begin(), movie.begin() + 200));
                return makeReader()->initialize(&s);
            },
            3 },
        { "query before initialize",
            [] {
                // Queries on a reader that was never initialized return 12, as do queries after
                // close in the next row.
                DynArray<VMF::TrackInformation> t;
                return makeReader()->getTrackInformations(t);
            },
            12 },
        { "query after close",
            [&] {
                MemoryStream s(movie);
                ReaderPtr reader = opened(s);
                // Closes explicitly, and the deleter calls close again when reader leaves the
                // lambda.
                reader->close();
                uint32_t width = 0;
                return reader->getDisplayWidth(1, width);
            },
            12 },
        { "unknown track",
            [&] {
                MemoryStream s(movie);
                uint32_t w = 0;
                // The temporary ReaderPtr lives until the end of the full expression, so it is
                // closed and destroyed while s still exists.
                return opened(s)->getDisplayWidth(9, w);
            },
            6 },
        { "track of an unloaded initialization segment",
            [&] {
                MemoryStream s(movie);
                uint32_t w = 0;
                // An id with nonzero upper 16 bits. Per the row name, it names a track of an
                // initialization segment that was never loaded.
                return opened(s)->getDisplayWidth(0x10001, w);
            },
            6 },
        { "sample past the end",
            [&] {
                MemoryStream s(movie);
                DynArray<uint32_t> t;
                // The video track has five samples, ids 0 to 4, so id 5 is out of range and yields
                // 7.
                return opened(s)->getTimestampsOfSample(1, 5, t);
            },
            7 },
        { "list type 5",
            [&] {
                MemoryStream s(movie);
                DynArray<uint32_t> ids;
                // List types 0 to 4 are accepted, as the sync-search test enumerates, and 5 yields
                // 5.
                return opened(s)->getTrackSampleListByType(1, VMF::SampleListType(5), ids);
            },
            5 },
        { "small buffer",
            [&] {
                MemoryStream s(movie);
                // Sample 0 is 30 bytes long. With room for only 29, the call must return 14 and
                // set size to the 30 it needs; otherwise the lambda returns -1 so the row fails.
                uint32_t size = 29;
                char buffer[29];
                const int32_t result = opened(s)->getTrackSampleData(1, 0, buffer, size, false);
                return size == 30 ? result : -1;
            },
            14 },
        { "segment before its initialization segment",
            [&] {
                MemoryStream s(movie);
                // parseSegment with ids 7 and 8 on a reader that has loaded nothing.
                return makeReader()->parseSegment(&s, 7, 8);
            },
            15 },
        { "absent property",
            [&] {
                MemoryStream s(movie);
                VMF::chnlProperty c;
                // Track 1 is the video track and has no channel layout, so the property is absent
                // and the call returns 9.
                return opened(s)->getPropertyChnl(1, 0, c);
            },
            9 },
        { "absent decoder configuration",
            [&] {
                MemoryStream s(movie);
                DynArray<VMF::DecoderSpecificInfo> d;
                // Sample description index 9 does not exist, which yields 7 rather than the 9 of
                // an absent property.
                return opened(s)->getDecoderConfiguration(1, 9, d);
            },
            7 },
        { "unknown segment",
            [&] {
                MemoryStream s(movie);
                VMF::FourCC brand;
                // Segment 4 was never loaded. Both brand queries and invalidateSegment answer 15
                // for it.
                return opened(s)->getMajorBrand(brand, 4);
            },
            15 },
        { "invalidate unknown",
            [&] {
                MemoryStream s(movie);
                return opened(s)->invalidateSegment(4);
            },
            15 },
    };
    // SCOPED_TRACE tags any failure with the row name, and EXPECT_EQ lets the remaining rows run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(), row.expected);
    }
}

TEST(ReaderLifecycle, AFailedOpenLeavesNoFileStreamAndCloseForgetsTheFile)
{
    ReaderPtr reader = makeReader();
    // The failed path open must still leave the reader able to initialize from a stream
    // afterwards.
    EXPECT_EQ(reader->initialize("/nonexistent/movie.mp4"), 1);
    MemoryStream empty({});
    ASSERT_EQ(reader->initialize(&empty), 0);
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    EXPECT_EQ(tracks.size, 0u);
    // Seeded with 1, so the check proves that getFileFeatures wrote 0.
    uint32_t features = 1;
    ASSERT_EQ(reader->getFileFeatures(features, 0), 0);
    EXPECT_EQ(features, 0u);
    reader->close();
    // close must drop every segment and initialization segment the reader held.
    EXPECT_TRUE(implOf(reader).getSegments().empty());
    EXPECT_TRUE(implOf(reader).getInitSegments().empty());
}

TEST(MovieTables, OffsetsSyncFlagsAndTimes)
{
    TrackSpec unsynced = videoTrack();
    unsynced.id = 3;
    // Without a sync table every sample counts as sync, hence the all-1 type list for this third
    // track.
    unsynced.syncSamples.reset();
    MemoryStream stream(movieFile({ videoTrack(), audioTrack(), unsynced }));
    ReaderPtr reader = opened(stream);
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    ASSERT_EQ(tracks.size, 3u);
    // Sample types per track, where 1 marks a sync sample. The audio track has no sync table
    // either, so all four of its samples are 1.
    const std::vector<uint32_t> types[] = { { 1, 0, 0, 1, 0 }, { 1, 1, 1, 1 }, { 1, 1, 1, 1, 1 } };
    for (int t = 0; t < 3; ++t) {
        std::vector<uint32_t> actual;
        for (const auto& sample : tracks[t].sampleProperties) {
            actual.push_back(sample.sampleType);
        }
        EXPECT_EQ(actual, types[t]) << "track " << t;
    }
    // The largest of 30, 10, 20, 40 and 5.
    EXPECT_EQ(tracks[0].maxSampleSize, 40u);
    EXPECT_EQ(fourCCText(tracks[1].sampleProperties[0].sampleEntryType), "mp4a");
    // A track without a URI reports a single terminating zero.
    EXPECT_EQ(tracks[0].trackURI.size, 1u);
    EXPECT_EQ(tracks[0].trackURI[0], '\0');
    // Two chunks: samples follow each other inside a chunk, each chunk starts at its offset.
    const VMF::TrackSegmentInfo& video = implOf(reader).getSegments().at(0).tracks.at(1);
    const uint64_t first = video.dataOffset(0);
    // Sample 1 follows sample 0's 30 bytes. Sample 2, the first of chunk 2, sits at 30+10 = 40,
    // and sample 4 at 30+10+20+40 = 100.
    EXPECT_EQ(video.dataOffset(1), first + 30);
    EXPECT_EQ(video.dataOffset(2), first + 40);
    EXPECT_EQ(video.dataOffset(4), first + 100);
    std::vector<char> buffer(40);
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t size = 40;
        ASSERT_EQ(reader->getTrackSampleData(1, i, buffer.data(), size, false), 0);
        // Byte 1 of each sample holds its index, so this checks that every read came from the
        // right offset.
        EXPECT_EQ(uint8_t(buffer[1]), i);
    }

    DynArray<VMF::TimestampIDPair> times;
    ASSERT_EQ(reader->getTrackTimestamps(1, times), 0);
    ASSERT_EQ(times.size, 5u);
    EXPECT_EQ(times[2].timeStamp, 80u);
    EXPECT_EQ(times[2].itemId, 2u);
    float seconds = 0;
    ASSERT_EQ(reader->getPlaybackDurationInSecs(1, seconds), 0);
    EXPECT_FLOAT_EQ(seconds, 0.16f);
    uint32_t value = 0;
    ASSERT_EQ(reader->getDisplayWidth(1, value), 0);
    EXPECT_EQ(value, 1920u);
    ASSERT_EQ(reader->getWidth(1, 0, value), 0);
    EXPECT_EQ(value, 640u);
    ASSERT_EQ(reader->getWidth(2, 0, value), 0);
    // The audio track has no width; it is reported as 0 with success.
    EXPECT_EQ(value, 0u);
    ASSERT_EQ(reader->getSampleDuration(2, 0, value), 0);
    EXPECT_EQ(value, 21u);
}

// Negative composition offsets put samples before 0, legally: the last of them is shown at 0
// (unless a sample starts there), as a sample an edit begins inside is; no time wraps. A key frame
// among them is shown at 0 in their place, unless the sample at 0 is a key frame itself.
TEST(MovieTables, SamplesBeforeZeroAreShownFromZero)
{
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    // Each row gives composition offsets in decode order and the (time, sample id) pairs
    // getTrackTimestamps must return. For "track run out of order", decode times 0, 100 and 200
    // are shown at -100, 300 and 100. So sample 0 moves to 0, sample 2 stays at 100 and sample 1
    // stays at 300.
    const struct {
        const char* name;
        bool fragment;
        std::vector<int32_t> offsets; // samples last 100 each
        std::vector<uint32_t> sync; // sync sample numbers, 1-based; empty: all
        Pairs times;
    } rows[] = {
        { "movie box, first sample early", false, { -100, 0, 0, 0 }, {}, { { 0, 0 }, { 100, 1 }, { 200, 2 }, { 300, 3 } } },
        { "track run, first sample early", true, { -100, 0, 0 }, {}, { { 0, 0 }, { 100, 1 }, { 200, 2 } } },
        { "movie box, two samples early", false, { -300, -150, 0, 0 }, {}, { { 0, 1 }, { 200, 2 }, { 300, 3 } } },
        { "track run, one early, one at 0", true, { -100, -100, 0, 0 }, {}, { { 0, 1 }, { 200, 2 }, { 300, 3 } } },
        { "track run out of order", true, { -100, 200, -100 }, {}, { { 0, 0 }, { 100, 2 }, { 300, 1 } } },
        // Shown at -200, 300, -100, 0 and 400; only the first is a key frame.
        { "movie box, key frame and a picture early, one at 0", false, { -200, 200, -300, -300, 0 }, { 1 },
            { { 0, 0 }, { 300, 1 }, { 400, 4 } } },
        { "track run, key frame and a picture early, one at 0", true, { -200, 200, -300, -300, 0 }, { 1 },
            { { 0, 0 }, { 300, 1 }, { 400, 4 } } },
        // Shown at -200, 200, -50 and 150.
        { "movie box, key frame and a picture early", false, { -200, 100, -250, -150 }, { 1 },
            { { 0, 0 }, { 150, 3 }, { 200, 1 } } },
        { "track run, key frame and a picture early", true, { -200, 100, -250, -150 }, { 1 },
            { { 0, 0 }, { 150, 3 }, { 200, 1 } } },
        // Shown at -200, 200, 0 and 300: the key frame at 0 keeps it.
        { "movie box, key frames early and at 0", false, { -200, 100, -200, 0 }, { 1, 3 },
            { { 0, 2 }, { 200, 1 }, { 300, 3 } } },
    };
    // For "two samples early", offsets -300 and -150 show samples 0 and 1 at -300 and -50. Only
    // the later one survives, moved to 0, and sample 0 drops out of the list.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t count = uint32_t(row.offsets.size());
        TrackSpec track;
        Bytes file;
        if (row.fragment) {
            RunSpec run = runOf(samplesOf(1, count));
            run.compositionOffsets = row.offsets;
            // Flags are pushed only when the row lists sync samples. 0x10000 is the
            // sample_is_non_sync_sample bit of ISO base media sample flags.
            for (uint32_t i = 0; i < count && !row.sync.empty(); ++i) {
                const bool sync = std::find(row.sync.begin(), row.sync.end(), i + 1) != row.sync.end();
                run.flags.push_back(sync ? 0 : 0x10000);
            }
            // The track spec here has no samples of its own, so every sample comes from the run in
            // the fragment for track 1.
            file = concat({ movieFile({ track }, true), movieFragment(1, { trafOf(1, 0, { run }) }) });
        } else {
            track.samples = samplesOf(1, count);
            track.compositionOffsets = row.offsets;
            if (!row.sync.empty()) {
                // Left unset for rows with an empty list, so the track has no sync table and every
                // sample is sync.
                track.syncSamples = row.sync;
            }
            file = movieFile({ track });
        }
        MemoryStream stream(file);
        ReaderPtr reader = opened(stream);
        DynArray<VMF::TimestampIDPair> times;
        ASSERT_EQ(reader->getTrackTimestamps(1, times), 0);
        Pairs actual;
        for (const VMF::TimestampIDPair& pair : times) {
            actual.emplace_back(pair.timeStamp, pair.itemId);
        }
        EXPECT_EQ(actual, row.times);
    }
}

TEST(MovieTables, SyncSearchAndSampleLists)
{
    MemoryStream stream(movieFile({ videoTrack() }));
    ReaderPtr reader = opened(stream);
    // PREVIOUS includes the start sample (from 3 it finds 3), while NEXT looks strictly after it
    // (from 3 it finds none). 0xFFFFFFFF means no sync sample lies in that direction.
    const struct {
        uint32_t sample;
        VMF::SeekDirection direction;
        uint32_t expected;
    } searches[]
        = { { 0, VMF::PREVIOUS, 0 }, { 0, VMF::NEXT, 3 }, { 2, VMF::PREVIOUS, 0 }, { 2, VMF::NEXT, 3 },
              { 3, VMF::PREVIOUS, 3 }, { 3, VMF::NEXT, 0xFFFFFFFF }, { 4, VMF::NEXT, 0xFFFFFFFF } };
    for (const auto& search : searches) {
        // Seeded with 7, a value no search expects, so each call must write its answer.
        uint32_t found = 7;
        ASSERT_EQ(reader->getSyncSampleId(1, search.sample, search.direction, found), 0);
        EXPECT_EQ(found, search.expected) << search.sample << " " << search.direction;
    }
    // Expected ids per list type: 0 gives the sync samples, 1 the others, 2 none for this track,
    // and 3 and 4 all five.
    const std::vector<uint32_t> lists[] = { { 0, 3 }, { 1, 2, 4 }, {}, { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 } };
    for (uint32_t type = 0; type < 5; ++type) {
        DynArray<uint32_t> ids;
        ASSERT_EQ(reader->getTrackSampleListByType(1, VMF::SampleListType(type), ids), 0);
        EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), lists[type]) << type;
    }
}

// An "avc1" sample of two NAL units (5 and 3 bytes) behind 4-byte lengths.
Bytes twoUnits()
{
    // 16 bytes in all, which fills the test's 16-byte buffer exactly.
    return { 0, 0, 0, 5, 0x65, 1, 2, 3, 4, 0, 0, 0, 3, 0x41, 5, 6 };
}

TEST(SampleData, StartCodesReplaceFourByteLengths)
{
    TrackSpec video;
    // The second sample claims 99 bytes for its second unit, with only 2 bytes left.
    video.samples = { twoUnits(), { 0, 0, 0, 2, 0x65, 1, 0, 0, 0, 99, 7, 7 } };
    TrackSpec shortLengths = video;
    shortLengths.id = 3;
    // The same samples behind an entry that declares two-byte lengths, the case the last checks
    // expect to fail conversion.
    shortLengths.entries = { avc1Entry({ { 0x67 } }, { { 0x68 } }, 2) };
    MemoryStream stream(movieFile({ video, audioTrack(), shortLengths }));
    ReaderPtr reader = opened(stream);
    char buffer[16];
    uint32_t size = sizeof(buffer);
    // With the flag true, each 4-byte length is overwritten by 0,0,0,1 in place, and the size
    // stays 16.
    ASSERT_EQ(reader->getTrackSampleData(1, 0, buffer, size, true), 0);
    const Bytes converted = { 0, 0, 0, 1, 0x65, 1, 2, 3, 4, 0, 0, 0, 1, 0x41, 5, 6 };
    EXPECT_EQ(Bytes(buffer, buffer + size), converted);
    size = sizeof(buffer);
    ASSERT_EQ(reader->getTrackSampleData(1, 0, buffer, size, false), 0);
    EXPECT_EQ(Bytes(buffer, buffer + size), twoUnits());
    // A unit running past the sample ends the conversion; its length stays.
    size = sizeof(buffer);
    // The first length becomes a start code; the 99 that runs past the end stays as it was.
    ASSERT_EQ(reader->getTrackSampleData(1, 1, buffer, size, true), 0);
    EXPECT_EQ(Bytes(buffer, buffer + size), (Bytes { 0, 0, 0, 1, 0x65, 1, 0, 0, 0, 99, 7, 7 }));
    // Sound comes back as it is.
    size = sizeof(buffer);
    ASSERT_EQ(reader->getTrackSampleData(2, 0, buffer, size, true), 0);
    EXPECT_EQ(Bytes(buffer, buffer + size), sampleBytes(2, 0, 8));
    // Two-byte lengths cannot become start codes in place.
    size = sizeof(buffer);
    // Converting two-byte lengths fails with 4, while a plain read of the same sample returns 0.
    EXPECT_EQ(reader->getTrackSampleData(3, 0, buffer, size, true), 4);
    size = sizeof(buffer);
    EXPECT_EQ(reader->getTrackSampleData(3, 0, buffer, size, false), 0);
}

// A stream whose reads fail while armed.
class FlakyStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    int64_t read(char* buffer, int64_t size) override
    {
        // Returning 0 while armed means the reader receives no bytes at all.
        return failing ? 0 : MemoryStream::read(buffer, size);
    }
    bool failing = false;
};

TEST(SampleData, AFailedReadDoesNotFailTheNextOnes)
{
    FlakyStream stream(movieFile({ videoTrack() }));
    ReaderPtr reader = opened(stream);
    char buffer[40];
    uint32_t size = sizeof(buffer);
    stream.failing = true;
    // A read that delivers nothing yields 3. The next call must not inherit that failure, and
    // returns the 10 bytes of sample 1.
    EXPECT_EQ(reader->getTrackSampleData(1, 1, buffer, size, false), 3);
    stream.failing = false;
    size = sizeof(buffer);
    EXPECT_EQ(reader->getTrackSampleData(1, 1, buffer, size, false), 0);
    EXPECT_EQ(size, 10u);
}

TEST(SampleData, ReadingInFileOrderSeeksOnce)
{
    MemoryStream stream(movieFile({ videoTrack() }));
    ReaderPtr reader = opened(stream);
    char buffer[40];
    // Counts only the seeks made after initialize.
    const int before = stream.seeks;
    for (uint32_t i = 0; i < 5; ++i) {
        uint32_t size = sizeof(buffer);
        ASSERT_EQ(reader->getTrackSampleData(1, i, buffer, size, false), 0);
    }
    // Samples 0 to 4 lie back to back, so one seek to sample 0 is enough and each later read
    // continues from the stream position.
    EXPECT_EQ(stream.seeks - before, 1);
}

TEST(DecoderConfigurations, ParameterSetsAudioConfigurationAndProperties)
{
    TrackSpec video;
    // Two parameter sets with NAL type 7 (header 0x67) and no type 8 set.
    video.entries = { avc1Entry({ { 0x67, 1 }, { 0x67, 2 } }, {}) };
    video.samples = samplesOf(1, 1);
    TrackSpec plainAudio = audioTrack(2);
    plainAudio.entries = { mp4aEntry({}, uint8_t(2)) };
    TrackSpec layoutAudio = audioTrack(3);
    TrackSpec spatial;
    spatial.id = 4;
    spatial.handler = "meta";
    spatial.entries = { urimEntry(kSpatialUrn, [](BoxBytes& b) {
        // The spaC payload after its 12-byte full box header is 2+1+2+2 bytes, three 32-bit words,
        // two bytes and, on the next line, three more words. That makes 33 bytes, the size
        // expected for type 36. 0x3F800000 is the IEEE 754 bit pattern of 1.0f.
        b.openFull("spaC", 0, 0).u16(1024).u8(0).u16(16).u16(1).u32(0x3F800000).u32(0).u32(0).u8(1).u8(1);
        b.u32(0).u32(0x3F800000).u32(0).close();
    }) };
    spatial.samples = samplesOf(4, 2);
    // The cdsc reference ties this metadata track to track 3, the layout audio, which then reports
    // HasSpatialAudioMetadata.
    spatial.references = { { "cdsc", { 3 } } };
    TrackSpec vrVideo;
    vrVideo.id = 5;
    vrVideo.handler = "meta";
    vrVideo.entries = { urimEntry(kVideoUrn, vrvcBox({ 0x101, 2 })) };
    vrVideo.samples = samplesOf(5, 2);
    // References track 1 and a nonexistent 7. Both ids still appear in referenceTrackIds.
    vrVideo.references = { { "cdsc", { 1, 7 } } };
    MemoryStream stream(movieFile({ video, plainAudio, layoutAudio, spatial, vrVideo }));
    ReaderPtr reader = opened(stream);

    // Collects configuration 0 of a track into a map from info type to bytes. If a type repeated,
    // only its last bytes would be kept.
    auto configuration = [&](uint32_t track) {
        DynArray<VMF::DecoderSpecificInfo> infos;
        EXPECT_EQ(reader->getDecoderConfiguration(track, 0, infos), 0);
        std::map<uint32_t, Bytes> result;
        for (const auto& info : infos) {
            result[info.decSpecInfoType] = Bytes(info.decSpecInfoData.begin(), info.decSpecInfoData.end());
        }
        return result;
    };
    // Only the first of the two parameter sets comes back as type 7, with a start code in front.
    // Type 8 is present but empty.
    EXPECT_EQ(configuration(1), (std::map<uint32_t, Bytes> { { 7, { 0, 0, 0, 1, 0x67, 1 } }, { 8, {} } }));
    EXPECT_EQ(configuration(2), (std::map<uint32_t, Bytes> {}));
    EXPECT_EQ(configuration(3), (std::map<uint32_t, Bytes> { { 35, { 0x11, 0x90 } } }));
    EXPECT_EQ(configuration(4).size(), 1u);
    EXPECT_EQ(configuration(4).at(36).size(), 33u);

    VMF::chnlProperty layout;
    ASSERT_EQ(reader->getPropertyChnl(2, 0, layout), 0);
    // plainAudio's entry was built with 2 and no channel list.
    EXPECT_EQ(layout.definedLayout, 2);
    EXPECT_EQ(layout.channelLayouts.size, 0u);
    ASSERT_EQ(reader->getPropertyChnl(3, 0, layout), 0);
    EXPECT_EQ(layout.streamStructure, 1);
    EXPECT_EQ(layout.channelCount, 2);
    ASSERT_EQ(layout.channelLayouts.size, 2u);
    EXPECT_EQ(layout.channelLayouts[1].speakerPosition, 126);
    EXPECT_EQ(layout.channelLayouts[1].azimuth, 30);
    EXPECT_EQ(layout.channelLayouts[1].elevation, 5);

    VMF::SpatialAudioProperty spatialAudio;
    // Track 1 has no spatial audio property and yields the absent code 9.
    EXPECT_EQ(reader->getPropertySpatialAudio(1, 0, spatialAudio), 9);
    ASSERT_EQ(reader->getPropertySpatialAudio(4, 0, spatialAudio), 0);
    EXPECT_EQ(spatialAudio.configWord1, 1024);
    EXPECT_EQ(spatialAudio.configWord2, 16);
    ASSERT_EQ(spatialAudio.positions.size, 1u);
    EXPECT_EQ(spatialAudio.positions[0].x, 1.0f);
    ASSERT_EQ(spatialAudio.positionGroups.size, 1u);
    EXPECT_EQ(spatialAudio.positionGroups[0][0].y, 1.0f);

    DynArray<uint16_t> types;
    ASSERT_EQ(reader->getPropertyVRVideoConfig(5, 1, types), 0);
    EXPECT_EQ(std::vector<uint16_t>(types.begin(), types.end()), (std::vector<uint16_t> { 0x101, 2 }));

    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    // tracks[0] is track 1, which VR video metadata track 5 references.
    EXPECT_EQ(tracks[0].vrFeatures, uint32_t(VMF::HasVRVideoMetadata));
    EXPECT_EQ(tracks[2].vrFeatures, uint32_t(VMF::HasChannelLayout | VMF::HasSpatialAudioMetadata));
    EXPECT_EQ(tracks[3].vrFeatures, uint32_t(VMF::IsSpatialAudioMetadataTrack));
    EXPECT_EQ(tracks[4].vrFeatures, uint32_t(VMF::IsVRVideoMetadataTrack));
    EXPECT_EQ(tracks[4].features, uint32_t(VMF::IsMetadataTrack));
    ASSERT_EQ(tracks[4].referenceTrackIds.size, 1u);
    EXPECT_EQ(fourCCText(tracks[4].referenceTrackIds[0].type), "cdsc");
    EXPECT_EQ(tracks[4].referenceTrackIds[0].trackIds.size, 2u);
    uint32_t features = 0;
    ASSERT_EQ(reader->getFileFeatures(features, 0), 0);
    EXPECT_EQ(features, uint32_t(VMF::HasVRVideoTracks | VMF::HasSpatialAudioTracks));
}

TEST(MovieTables, ReferencesGroupsAndTheMakersMarker)
{
    TrackSpec video = videoTrack();
    // Track 1 names 2 as thumbnail and 3 as auxiliary. Those tracks then report
    // IsThumbnailReferenced and IsAuxiliaryReferenced, while track 1 itself gains neither flag.
    video.references = { { "thmb", { 2 } }, { "auxl", { 3 } } };
    TrackSpec thumbnail = videoTrack();
    thumbnail.id = 2;
    // Tracks 2 and 3 share alternate group 4, so each lists the other as its alternate.
    thumbnail.alternateGroup = 4;
    thumbnail.sampleGroups = { { 2, 1 }, { 3, 0 } };
    TrackSpec auxiliary = videoTrack();
    auxiliary.id = 3;
    auxiliary.alternateGroup = 4;
    TrackSpec orientation;
    orientation.id = 4;
    orientation.handler = "meta";
    orientation.entries = { urimEntry(kOrientationUrn) };
    orientation.samples = samplesOf(4, 1);
    MemoryStream stream(movieFile({ video, thumbnail, auxiliary, orientation }, false, true));
    ReaderPtr reader = opened(stream);
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    EXPECT_EQ(tracks[0].features, uint32_t(VMF::IsVideoTrack));
    EXPECT_EQ(tracks[1].features,
        uint32_t(
            VMF::IsVideoTrack | VMF::HasAlternatives | VMF::HasSampleGroups | VMF::IsThumbnailReferenced));
    EXPECT_EQ(
        tracks[2].features, uint32_t(VMF::IsVideoTrack | VMF::HasAlternatives | VMF::IsAuxiliaryReferenced));
    ASSERT_EQ(tracks[1].alternateTrackIds.size, 1u);
    // The list holds only the other member of the group, not track 2 itself.
    EXPECT_EQ(tracks[1].alternateTrackIds[0], 3u);
    EXPECT_EQ(tracks[3].vrFeatures, uint32_t(VMF::IsOrientationMetadataTrack));
    uint32_t features = 0;
    ASSERT_EQ(reader->getFileFeatures(features, 0), 0);
    EXPECT_EQ(features, uint32_t(VMF::HasOrientationTracks | VMF::HasAlternateTracks));
    DynArray<VMF::FourCC> brands;
    ASSERT_EQ(reader->getCompatibleBrands(brands, 0), 0);
    // With movieFile's last argument set to true, the brand list holds three entries, the third
    // being vxvs.
    ASSERT_EQ(brands.size, 3u);
    EXPECT_EQ(fourCCText(brands[2]), "vxvs");
    VMF::FourCC major;
    ASSERT_EQ(reader->getMajorBrand(major, 0), 0);
    EXPECT_EQ(fourCCText(major), "isom");
    uint32_t minor = 0;
    ASSERT_EQ(reader->getMinorVersion(minor, 0), 0);
    EXPECT_EQ(minor, 512u);
}

} // namespace
