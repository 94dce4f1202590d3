// The root walk through the caller's stream: how often it calls the stream, what it reads of
// it, box headers across the end of its read-ahead, streams that fail, and where it leaves the
// stream.
#include "movie_builder.h"
#include "reader_support.h"

#include <gtest/gtest.h>

namespace {

using VMF::DynArray;
using VMF::StreamReader;

uint32_t bigEndian32(const Bytes& bytes, size_t at)
{
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8)
        | bytes[at + 3];
}

Bytes initSegment()
{
    return movieFile({ TrackSpec {} }, true);
}

// A "free" box of size bytes in all, 64-bit size when large.
Bytes freeBox(uint64_t size, bool large = false)
{
    BoxBytes b;
    if (large) {
        b.u32(1).u32(fourCC("free")).u64(size).raw(Bytes(size_t(size - 16), 0));
    } else {
        b.u32(uint32_t(size)).u32(fourCC("free")).raw(Bytes(size_t(size - 8), 0));
    }
    return b.bytes();
}

// The data of sample id of track 1 equals bytes.
void expectSample(VMF::VMFFileReaderInterface& reader, uint32_t id, const Bytes& bytes)
{
    std::vector<char> buffer(bytes.size());
    uint32_t size = uint32_t(buffer.size());
    ASSERT_EQ(reader.getTrackSampleData(1, id, buffer.data(), size, false), 0);
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(std::memcmp(buffer.data(), bytes.data(), bytes.size()), 0);
}

TEST(RootWalk, BoxHeadersCostNoCallOfTheStreamEach)
{
    // A sample a fragment: 600 small root boxes.
    Bytes file = initSegment();
    for (uint32_t i = 0; i < 300; ++i) {
        const Bytes fragment
            = movieFragment(i + 1, { trafOf(1, std::nullopt, { runOf({ sampleBytes(1, i, 10) }) }) });
        file.insert(file.end(), fragment.begin(), fragment.end());
    }
    MemoryStream stream(file);
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(&stream), 0);
    // One read a window at most, and never a seek without a read.
    const int64_t windows = 1 + int64_t(file.size()) / StreamReader::kMinFill;
    EXPECT_LE(stream.reads, windows);
    EXPECT_LE(stream.seeks, windows);
    expectSample(*reader, 299, sampleBytes(1, 299, 10));
}

TEST(RootWalk, MediaDataIsSkippedNotRead)
{
    TrackSpec video;
    video.samples = samplesOf(1, 3, 10);
    SparseStream stream;
    stream.bytes(movieFile({ video })).mediaData(64u << 20).mediaData(64u << 20).bytes(freeBox(8));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(&stream), 0);
    // The walk read its boxes and, after each header, no more than one window of what follows.
    EXPECT_LT(stream.bytesRead, 4 * StreamReader::kMaxFill);
    expectSample(*reader, 2, sampleBytes(1, 2, 10));
}

// Box headers, of 32-bit and of 64-bit size, that begin a few bytes before the end of the first
// window: read in two pieces, and the walk's seek back to their start.
TEST(RootWalk, BoxHeadersAcrossTheEndOfTheReadAhead)
{
    const Bytes init = initSegment();
    const std::vector<Bytes> samples = samplesOf(1, 3, 10);
    const Bytes fragment = movieFragment(1, { trafOf(1, std::nullopt, { runOf(samples) }) });
    for (const bool large : { false, true }) {
        for (int64_t before = 1; before <= StreamReader::kKeep; ++before) {
            SCOPED_TRACE(testing::Message() << (large ? "64-bit size, " : "32-bit size, ") << before);
            // Padding up to the header; a 64-bit size box ahead of the fragment, or the fragment.
            const int64_t header = StreamReader::kMinFill - before;
            Bytes file = concat({ init, freeBox(uint64_t(header) - init.size()) });
            if (large) {
                const Bytes box = freeBox(40, true);
                file.insert(file.end(), box.begin(), box.end());
            }
            file.insert(file.end(), fragment.begin(), fragment.end());
            MemoryStream stream(file);
            ReaderPtr reader = makeReader();
            ASSERT_EQ(reader->initialize(&stream), 0);
            DynArray<VMF::TrackInformation> tracks;
            ASSERT_EQ(reader->getTrackInformations(tracks), 0);
            ASSERT_EQ(tracks.size, 1u);
            EXPECT_EQ(tracks[0].sampleProperties.size, 3u);
            expectSample(*reader, 2, samples[2]);
        }
    }
}

// A stream that stops giving bytes inside a box, with bytes of the window already read, ends
// the walk with 3; where it stops at the end of a box, the walk takes it for the end of the data.
TEST(RootWalk, AStreamThatFailsInsideABoxGives3)
{
    const Bytes init = initSegment();
    const Bytes fragment = movieFragment(1, { trafOf(1, std::nullopt, { runOf(samplesOf(1, 3)) }) });
    const Bytes file = concat({ init, fragment, fragment });
    const int64_t fileType = bigEndian32(init, 0);
    const int64_t moof = int64_t(init.size());
    const int64_t mediaData = moof + bigEndian32(fragment, 0);
    const int64_t secondMoof = moof + int64_t(fragment.size());
    const struct {
        const char* name;
        int64_t failFrom;
        int32_t result;
    } rows[] = {
        { "inside the ftyp header", 5, 3 },
        { "inside the moov header", fileType + 6, 3 },
        { "inside the moov", fileType + 40, 3 },
        { "inside the moof header", moof + 3, 3 },
        { "inside the moof", moof + 30, 3 },
        { "inside the mdat header", mediaData + 4, 3 },
        { "inside the second moof", secondMoof + 30, 3 },
        { "at the second moof", secondMoof, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryStream stream(file);
        stream.failFrom = row.failFrom;
        EXPECT_EQ(makeReader()->initialize(&stream), row.result);
    }
}

// After a walk the stream stands where the reader stopped: at the end, or at the start of the
// box that stopped it, and samples are read from it again.
TEST(RootWalk, TheStreamStandsWhereTheWalkStopped)
{
    TrackSpec video;
    video.samples = samplesOf(1, 3, 10);
    const Bytes movie = movieFile({ video });
    BoxBytes fileType;
    fileType.open("ftyp").text("isom", false).u32(0).close();
    const struct {
        const char* name;
        Bytes file;
        int32_t result;
        int64_t position;
    } rows[] = {
        { "whole walk", movie, 0, int64_t(movie.size()) },
        { "second ftyp", concat({ movie, fileType.bytes(), freeBox(100) }), 3, int64_t(movie.size()) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryStream stream(row.file);
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->initialize(&stream), row.result);
        EXPECT_EQ(stream.tell(), row.position);
        const int reads = stream.reads;
        expectSample(*reader, 1, video.samples[1]);
        EXPECT_EQ(stream.reads, reads + 1);
    }
}

// After the last box, bytes that are no box end the walk as the end of the data would, whether
// or not the stream tells its size: a tail too short for a header, a header of size 0 (to the
// end of the data) or of a size below 8, or one whose type is no four printable characters and
// whose size runs past the data.
TEST(RootWalk, BytesAfterTheLastBoxThatAreNoBoxEndTheWalk)
{
    TrackSpec video;
    video.samples = samplesOf(1, 3, 10);
    const Bytes movie = movieFile({ video });
    const Bytes fragmented
        = concat({ initSegment(), movieFragment(1, { trafOf(1, std::nullopt, { runOf(samplesOf(1, 3)) }) }),
            movieFragment(2, { trafOf(1, std::nullopt, { runOf(samplesOf(2, 2)) }) }) });
    auto tails = strayTails();
    tails.push_back({ "media data of size 0", concat({ { 0, 0, 0, 0, 'm', 'd', 'a', 't' }, Bytes(20, 7) }) });
    tails.push_back(
        { "a movie box of size 0", concat({ { 0, 0, 0, 0, 'm', 'o', 'o', 'v' }, Bytes(20, 7) }) });
    tails.push_back({ "a box of size 7", concat({ { 0, 0, 0, 7, 'f', 'r', 'e', 'e' }, Bytes(20, 7) }) });
    tails.push_back({ "a 64-bit size of 7",
        concat({ { 0, 0, 0, 1, 'f', 'r', 'e', 'e' }, { 0, 0, 0, 0, 0, 0, 0, 7 }, Bytes(20, 7) }) });
    tails.push_back({ "a type with a byte past 0x7E",
        concat({ { 0, 0, 0, 100 }, { 'f', 'r', 'e', 0x7F }, Bytes(8, 7) }) });
    tails.push_back(
        { "a type with a control byte", concat({ { 0, 0, 0, 100 }, { 'f', 0x1F, 'e', 'e' }, Bytes(8, 7) }) });
    tails.push_back({ "a type with a control byte and a 64-bit size cut short",
        concat({ { 0, 0, 0, 1 }, { 'f', 0x1F, 'e', 'e' }, { 0, 0, 0 } }) });
    for (const auto& [name, file] :
        { std::pair { "movie", movie }, std::pair { "fragmented", fragmented } }) {
        SCOPED_TRACE(name);
        MemoryStream plainStream(file);
        ReaderPtr plain = makeReader();
        ASSERT_EQ(plain->initialize(&plainStream), 0);
        const std::string expected = answersOf(*plain);
        for (const bool knownSize : { true, false }) {
            SCOPED_TRACE(knownSize ? "known size" : "unknown size");
            for (const auto& [tailName, tail] : tails) {
                SCOPED_TRACE(tailName);
                MemoryStream stream(concat({ file, tail }), knownSize);
                ReaderPtr reader = makeReader();
                const int32_t result = reader->initialize(&stream);
                EXPECT_EQ(result, 0);
                if (result != 0) {
                    continue;
                }
                // The stream stands where the tail starts.
                EXPECT_EQ(stream.tell(), int64_t(file.size()));
                EXPECT_EQ(answersOf(*reader), expected);
            }
        }
    }
}

// A header whose size fits in the data is a box whatever its type: a damaged or unknown one
// between the movie box and the fragments, or between two fragments, is skipped by its size
// and every fragment after it is read.
TEST(RootWalk, ABoxOfAnyTypeThatFitsIsSkippedAndTheBoxesAfterItAreRead)
{
    const Bytes init = initSegment();
    const Bytes first = movieFragment(1, { trafOf(1, std::nullopt, { runOf(samplesOf(1, 3)) }) });
    const Bytes second = movieFragment(2, { trafOf(1, std::nullopt, { runOf(samplesOf(2, 2)) }) });
    MemoryStream plainStream(concat({ init, first, second }));
    ReaderPtr plain = makeReader();
    ASSERT_EQ(plain->initialize(&plainStream), 0);
    const std::string expected = answersOf(*plain);
    const struct {
        const char* name;
        Bytes box;
    } rows[] = {
        { "a type of no printable character", concat({ { 0, 0, 0, 16, 0xA9, 'x', 'y', 'z' }, Bytes(8, 7) }) },
        { "a type with a zero byte", concat({ { 0, 0, 0, 12, 'm', 'o', 0, 'f' }, Bytes(4, 0) }) },
        { "a 64-bit size and a control byte",
            concat({ { 0, 0, 0, 1, 'f', 0x1F, 'e', 'e' }, { 0, 0, 0, 0, 0, 0, 0, 24 }, Bytes(8, 7) }) },
        { "an unknown printable type", concat({ { 0, 0, 0, 16, 'j', 'u', 'n', 'k' }, Bytes(8, 7) }) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const Bytes& file : { concat({ init, row.box, first, second }), concat({ init, first, row.box, second }) }) {
            MemoryStream stream(file);
            ReaderPtr reader = makeReader();
            ASSERT_EQ(reader->initialize(&stream), 0);
            EXPECT_EQ(answersOf(*reader), expected);
        }
    }
}

// Bytes with no box before them are no tail; a header after the last box that claims more
// than the stream holds (a file cut inside its last box) is refused as before.
TEST(RootWalk, ACutBoxOrBytesBeforeAnyBoxAreRefused)
{
    TrackSpec video;
    video.samples = samplesOf(1, 3, 10);
    const Bytes movie = movieFile({ video });
    const Bytes init = initSegment();
    const Bytes fragment = movieFragment(1, { trafOf(1, std::nullopt, { runOf(samplesOf(1, 3)) }) });
    const size_t mediaData = init.size() + bigEndian32(fragment, 0);
    const Bytes fragmented = concat({ init, fragment });
    auto cut
        = [](const Bytes& bytes, size_t size) { return Bytes(bytes.begin(), bytes.begin() + long(size)); };
    const struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        { "movie cut inside its media data", cut(movie, movie.size() - 3) },
        { "fragmented cut inside its last moof", cut(fragmented, init.size() + 40) },
        { "fragmented cut after its mdat header", cut(fragmented, mediaData + 8) },
        { "fragmented cut inside its mdat", cut(fragmented, fragmented.size() - 1) },
        { "a free box past the end", concat({ movie, { 0, 0, 0, 100, 'f', 'r', 'e', 'e' }, Bytes(56, 0) }) },
        { "media data of 64-bit size past the end",
            concat({ movie, { 0, 0, 0, 1, 'm', 'd', 'a', 't' }, { 0, 0, 0, 1, 0, 0, 0, 0 }, Bytes(56, 0) }) },
        { "a 64-bit size cut short", concat({ movie, { 0, 0, 0, 1, 'm', 'd', 'a', 't' }, { 0, 0, 0 } }) },
        { "5 zero bytes alone", Bytes(5, 0) },
        { "64 random bytes alone", strayTails().back().second },
        { "8 zero bytes alone", Bytes(8, 0) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryStream stream(row.bytes);
        EXPECT_EQ(makeReader()->initialize(&stream), 3);
    }
}

} // namespace
