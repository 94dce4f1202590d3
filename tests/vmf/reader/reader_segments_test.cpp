// Initialization segments and media segments in streams of their own: arrival order, time lines
// without decode time boxes, segment indexes, invalidation and retries.
#include "movie_builder.h"
#include "reader_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using VMF::DynArray;

TrackSpec emptyTrack(uint32_t id, const char* handler, uint32_t timeScale)
{
    TrackSpec track;
    track.id = id;
    track.handler = handler;
    track.timeScale = timeScale;
    if (track.handler == "soun") {
        track.entries = { mp4aEntry() };
    }
    return track;
}

Bytes initSegment()
{
    return movieFile({ emptyTrack(1, "vide", 1000), emptyTrack(2, "soun", 48000) }, true);
}

Bytes segmentType()
{
    BoxBytes b;
    b.open("styp").text("msdh", false).u32(0).text("msdh", false).text("msix", false).close();
    return b.bytes();
}

// Version 1 when the earliest time takes more than 32 bits.
Bytes segmentIndex(uint32_t referenceId, uint32_t timeScale, uint64_t earliest,
    std::vector<uint32_t> sizes = { 100 }, uint32_t duration = 500)
{
    BoxBytes b;
    if (earliest > UINT32_MAX) {
        b.openFull("sidx", 1, 0).u32(referenceId).u32(timeScale).u64(earliest).u64(16);
    } else {
        b.openFull("sidx", 0, 0).u32(referenceId).u32(timeScale).u32(uint32_t(earliest)).u32(16);
    }
    b.u16(0).u16(uint16_t(sizes.size()));
    for (uint32_t size : sizes) {
        b.u32(size).u32(duration).u32(0x90000000);
    }
    b.close();
    return b.bytes();
}

// Segment number k (sequence k): three video samples of 100 ms and two sound samples of 1024.
Bytes mediaSegment(uint32_t k, bool decodeTimes = true)
{
    auto time = [&](uint64_t t) { return decodeTimes ? std::optional<uint64_t>(t) : std::nullopt; };
    return concat({ segmentType(),
        movieFragment(k,
            { trafOf(1, time(300ull * (k - 1)), { runOf(samplesOf(uint8_t(10 + k), 3, 7)) }),
                trafOf(2, time(2048ull * (k - 1)), { runOf(samplesOf(uint8_t(20 + k), 2, 5), 1024) }) }) });
}

struct Sample {
    Bytes bytes;
    std::vector<uint32_t> times;
    uint32_t type = 0; // 1 sync, 0 not, 2 decoded and not shown
    bool operator==(const Sample& other) const
    {
        return bytes == other.bytes && times == other.times && type == other.type;
    }
};

void PrintTo(const Sample& sample, std::ostream* out)
{
    *out << "{ " << sample.bytes.size() << " bytes, type " << sample.type << ", times "
         << ::testing::PrintToString(sample.times) << " }";
}

// Every sample of a track by id.
std::map<uint32_t, Sample> samplesOfTrack(const ReaderPtr& reader, uint32_t track)
{
    std::map<uint32_t, Sample> samples;
    DynArray<VMF::TrackInformation> tracks;
    EXPECT_EQ(reader->getTrackInformations(tracks), 0);
    for (const VMF::TrackInformation& info : tracks) {
        for (uint64_t i = 0; info.trackId == track && i < info.sampleProperties.size; ++i) {
            samples[info.sampleProperties[i].sampleId].type = info.sampleProperties[i].sampleType;
        }
    }
    DynArray<uint32_t> ids;
    EXPECT_EQ(reader->getTrackSampleListByType(track, VMF::AllSamplesInDecodingOrder, ids), 0);
    for (uint32_t id : ids) {
        Sample& sample = samples[id];
        sample.bytes.resize(64);
        uint32_t size = 64;
        EXPECT_EQ(
            reader->getTrackSampleData(track, id, reinterpret_cast<char*>(sample.bytes.data()), size, false),
            0);
        sample.bytes.resize(size);
        DynArray<uint32_t> times;
        EXPECT_EQ(reader->getTimestampsOfSample(track, id, times), 0);
        sample.times.assign(times.begin(), times.end());
    }
    return samples;
}

TEST(Segments, SampleIdsFollowSequenceOrderWhateverTheArrivalOrder)
{
    MemoryStream init(initSegment());
    std::vector<MemoryStream> media;
    for (uint32_t k = 1; k <= 3; ++k) {
        media.emplace_back(mediaSegment(k));
    }
    ReaderPtr inOrder = makeReader();
    ReaderPtr shuffled = makeReader();
    ASSERT_EQ(inOrder->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(shuffled->parseInitializationSegment(&init, 1), 0);
    for (uint32_t k : { 1, 2, 3 }) {
        ASSERT_EQ(inOrder->parseSegment(&media[k - 1], 1, 10 + k), 0);
    }
    for (uint32_t k : { 3, 1, 2 }) {
        ASSERT_EQ(shuffled->parseSegment(&media[k - 1], 1, 10 + k), 0);
    }
    for (uint32_t track : { 0x10001u, 0x10002u }) {
        const std::map<uint32_t, Sample> expected = samplesOfTrack(inOrder, track);
        ASSERT_EQ(expected.size(), track == 0x10001u ? 9u : 6u);
        EXPECT_EQ(samplesOfTrack(shuffled, track), expected);
    }
    // Sample 4 of the video is the second of segment 2, at 400 ms; the sound starts at 0.
    const std::map<uint32_t, Sample> video = samplesOfTrack(shuffled, 0x10001);
    EXPECT_EQ(video.at(4).bytes, sampleBytes(12, 1, 7));
    EXPECT_EQ(video.at(4).times, std::vector<uint32_t> { 400 });
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(shuffled->getTrackInformations(tracks), 0);
    ASSERT_EQ(tracks.size, 2u);
    EXPECT_EQ(tracks[0].trackId, 0x10001u);
    EXPECT_EQ(tracks[0].sampleProperties[4].segmentId, 12u);
    EXPECT_EQ(tracks[0].sampleProperties[4].earliestTimestamp, 400u);
    uint32_t sync = 0;
    ASSERT_EQ(shuffled->getSyncSampleId(0x10001, 8, VMF::PREVIOUS, sync), 0);
    EXPECT_EQ(sync, 8u);
    VMF::FourCC brand;
    ASSERT_EQ(shuffled->getMajorBrand(brand, 12), 0);
    EXPECT_EQ(fourCCText(brand), "msdh");
}

TEST(Segments, WithoutDecodeTimesATrackContinuesWhereItsPrecedingSegmentEnded)
{
    MemoryStream init(initSegment());
    MemoryStream first(mediaSegment(1, false));
    MemoryStream second(mediaSegment(2, false));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&first, 1, 11), 0);
    ASSERT_EQ(reader->parseSegment(&second, 1, 12), 0);
    EXPECT_EQ(samplesOfTrack(reader, 0x10001).at(3).times, std::vector<uint32_t> { 300 });
    EXPECT_EQ(samplesOfTrack(reader, 0x10002).at(2).times, std::vector<uint32_t> { 42 });
}

// A version 1 track header's duration is the initialization segment's end time, all 64 bits.
TEST(Segments, AVersionOneTrackHeaderDurationIsKeptWhole)
{
    const struct {
        uint64_t header;
        uint64_t duration;
    } rows[] = {
        { (1ull << 32) + 5, (1ull << 32) + 5 },
        { UINT64_MAX, 0xFFFFFFFFu }, // unknown, and no samples to estimate it from
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        TrackSpec track;
        track.headerDuration = row.header;
        MemoryStream init(movieFile({ track }, true));
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
        const VMF::TrackSegmentInfo& table = implOf(reader).getSegments().at(1).tracks.at(1);
        EXPECT_EQ(table.duration, row.duration);
        EXPECT_EQ(table.endTime, row.duration);
    }
}

TEST(Segments, ASegmentIndexStartsOnlyTheTrackItReferences)
{
    MemoryStream init(initSegment());
    // Track 2 at 2 s in a 1000 Hz index: 96000 in its own time scale. Track 1 has no index.
    MemoryStream media(concat({ segmentIndex(2, 1000, 2000), mediaSegment(1, false) }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&media, 1, 11), 0);
    EXPECT_EQ(samplesOfTrack(reader, 0x10001).at(0).times, std::vector<uint32_t> { 0 });
    EXPECT_EQ(samplesOfTrack(reader, 0x10002).at(0).times, std::vector<uint32_t> { 2000 });

    MemoryStream broken(concat({ segmentIndex(2, 0, 2000), mediaSegment(2, false) }));
    EXPECT_EQ(reader->parseSegment(&broken, 1, 12), 3);
    EXPECT_EQ(implOf(reader).getSegments().count(12), 0u);
}

TEST(Segments, TheIndexOfAnInitializationSegment)
{
    const Bytes index = segmentIndex(1, 1000, 1500, { 100, 200, 300 });
    MemoryStream init(concat({ initSegment(), index }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    DynArray<VMF::SegmentInformation> segments;
    ASSERT_EQ(reader->getSegmentIndex(1, segments), 0);
    ASSERT_EQ(segments.size, 3u);
    const uint64_t anchor = init.bytes().size();
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(segments[k].segmentId, k + 1);
        EXPECT_EQ(segments[k].earliestPresentationTime, 1500 + 500 * k);
        EXPECT_EQ(segments[k].duration, 500u);
        EXPECT_EQ(segments[k].dataSize, 100 * (k + 1));
        EXPECT_EQ(segments[k].startsWithSAP, 1);
        EXPECT_EQ(segments[k].sapType, 1);
    }
    EXPECT_EQ(segments[0].startDataOffset, anchor + 16);
    EXPECT_EQ(segments[2].startDataOffset, anchor + 16 + 300);
    EXPECT_EQ(reader->getSegmentIndex(2, segments), 15);

    MemoryStream zeroTimeScale(concat({ initSegment(), segmentIndex(1, 0, 0) }));
    EXPECT_EQ(reader->parseInitializationSegment(&zeroTimeScale, 2), 3);
}

// Fragment k of a stream whose picture starts `seconds` from 0 and its sound lag units (of 48 kHz)
// later: three video samples of 100 ms and two sound samples of 1024, with decode time boxes
// when asked for.
Bytes fragmentFrom(uint32_t k, uint64_t seconds, uint32_t lag, bool decodeTimes = true)
{
    auto time = [&](uint64_t t) { return decodeTimes ? std::optional<uint64_t>(t) : std::nullopt; };
    return movieFragment(k,
        { trafOf(1, time(seconds * 1000 + 300 * (k - 1)), { runOf(samplesOf(uint8_t(10 + k), 3, 7)) }),
            trafOf(2, time(seconds * 48000 + lag + 2048 * (k - 1)),
                { runOf(samplesOf(uint8_t(20 + k), 2, 5), 1024) }) });
}

// A time line that starts far from 0 (a wall clock's, 2^31 ms or further) counts from its
// earliest first decode time, one for all tracks: sound that starts 20 ms after the picture stays
// 20 ms after it, and times that cross 2^32 ms go on rising. Nearer time lines keep their times.
// An initialization segment's index starts the time line of the segments it indexes.
TEST(Segments, AFarTimeLineCountsFromItsFirstDecodeTime)
{
    constexpr uint64_t kEpoch = 1700000000; // seconds: a capture timed from 1970
    constexpr uint64_t kCrossing = 4294966; // 1.296 s before 2^32 ms
    using Times = std::vector<uint32_t>;
    const Times video = { 0, 100, 200, 300, 400, 500 };
    const Times lagging = { 20, 41, 62, 84 };
    auto later = [](Times times, uint32_t ms) {
        for (uint32_t& time : times) {
            time += ms;
        }
        return times;
    };
    const struct {
        const char* name;
        bool segments; // else one whole file
        uint64_t seconds;
        uint32_t lag;
        bool laterDecodeTimes; // the second fragment has decode time boxes
        Times video;
        Times sound;
    } rows[] = {
        { "a file from the epoch", false, kEpoch, 960, true, video, lagging },
        { "a file across 2^32 ms", false, kCrossing, 960, true, video, lagging },
        { "a file 5 s from 0", false, 5, 960, true, later(video, 5000), later(lagging, 5000) },
        { "segments from the epoch, the second without decode times", true, kEpoch, 0, false, video,
            { 0, 21, 42, 64 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes first = fragmentFrom(1, row.seconds, row.lag);
        const Bytes second = fragmentFrom(2, row.seconds, row.lag, row.laterDecodeTimes);
        ReaderPtr reader = makeReader();
        MemoryStream whole(concat({ initSegment(), first, second }));
        MemoryStream init(initSegment());
        MemoryStream media[] = { MemoryStream(first), MemoryStream(second) };
        uint32_t context = 0;
        if (row.segments) {
            ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
            ASSERT_EQ(reader->parseSegment(&media[0], 1, 11), 0);
            ASSERT_EQ(reader->parseSegment(&media[1], 1, 12), 0);
            context = 0x10000;
        } else {
            ASSERT_EQ(reader->initialize(&whole), 0);
        }
        for (const auto& [track, expected] :
            { std::pair(context + 1, row.video), std::pair(context + 2, row.sound) }) {
            Times times;
            for (const auto& [id, sample] : samplesOfTrack(reader, track)) {
                ASSERT_EQ(sample.times.size(), 1u);
                times.push_back(sample.times[0]);
            }
            EXPECT_EQ(times, expected) << "track " << track;
        }
    }

    // The same reader given another file counts that file's time line anew.
    MemoryStream epoch(concat({ initSegment(), fragmentFrom(1, kEpoch, 0) }));
    MemoryStream near(concat({ initSegment(), fragmentFrom(1, 5, 0) }));
    ReaderPtr again = makeReader();
    ASSERT_EQ(again->initialize(&epoch), 0);
    ASSERT_EQ(again->initialize(&near), 0);
    EXPECT_EQ(samplesOfTrack(again, 1).at(0).times, std::vector<uint32_t> { 5000 });

    // An initialization segment's index from the epoch counts from its earliest time, and the
    // segments it indexes count from there too.
    MemoryStream init(
        concat({ initSegment(), segmentIndex(1, 1000, kEpoch * 1000, { 100, 200, 300 }, 300) }));
    MemoryStream media(fragmentFrom(2, kEpoch, 0));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&media, 1, 12), 0);
    DynArray<VMF::SegmentInformation> index;
    ASSERT_EQ(reader->getSegmentIndex(1, index), 0);
    ASSERT_EQ(index.size, 3u);
    for (uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(index[k].earliestPresentationTime, 300 * k);
    }
    EXPECT_EQ(samplesOfTrack(reader, 0x10001).at(0).times, std::vector<uint32_t> { 300 });
}

// A stream timed from the epoch as live encoders time it. Media segment k (sequence k unless given)
// starts 300 ms after segment k - 1 and holds three pictures of 100 ms, a key frame shown before the
// two that follow it as B-frames are (composition offsets, and an edit that starts the picture
// 100 ms into its media), and two sound frames of 1024 at 48 kHz. Tracks left out of `tracks` are
// not in it; the picture starts `picture` ms and the sound `sound` ms after the epoch time.
constexpr uint64_t kEpochSeconds = 1700000000;

Bytes epochInit()
{
    TrackSpec video = emptyTrack(1, "vide", 1000);
    video.edits = { { 0, 100, 1 } };
    return movieFile({ video, emptyTrack(2, "soun", 48000) }, true);
}

Bytes epochFragment(uint32_t k, std::vector<uint32_t> tracks = { 1, 2 }, uint64_t picture = 0,
    uint64_t sound = 0, std::optional<uint32_t> sequence = std::nullopt)
{
    std::vector<TrafSpec> trafs;
    for (uint32_t track : tracks) {
        if (track == 1) {
            RunSpec run = runOf(samplesOf(uint8_t(10 + k), 3, 7));
            run.flags = { 0, 0x10000, 0x10000 };
            run.compositionOffsets = { 100, 200, 0 };
            trafs.push_back(trafOf(1, kEpochSeconds * 1000 + picture + 300 * (k - 1), { run }));
        } else {
            trafs.push_back(trafOf(2, (kEpochSeconds * 1000 + sound + 300 * (k - 1)) * 48,
                { runOf(samplesOf(uint8_t(20 + k), 2, 5), 1024) }));
        }
    }
    return movieFragment(sequence.value_or(k), trafs);
}

// Times of every sample, by sample id.
using SampleTimes = std::vector<std::vector<uint32_t>>;

SampleTimes timesOf(const ReaderPtr& reader, uint32_t track)
{
    SampleTimes times;
    for (const auto& [id, sample] : samplesOfTrack(reader, track)) {
        times.push_back(sample.times);
    }
    return times;
}

// Far from 0 the time line counts from the earliest first decode time of all a reader has read,
// whatever order the segments came in: a segment read after a later one keeps every picture, with
// the times, types and order it has when they come in order. One time line serves every
// representation of one reader, and both tracks of a file whose movie fragments carry one each.
TEST(Segments, FarSegmentsInAnyOrderKeepTheirTimes)
{
    MemoryStream init(epochInit());
    std::vector<Bytes> media;
    for (uint32_t k = 1; k <= 3; ++k) {
        media.push_back(epochFragment(k));
    }
    auto readSegments = [&](std::vector<uint32_t> order) {
        ReaderPtr reader = makeReader();
        EXPECT_EQ(reader->parseInitializationSegment(&init, 1), 0);
        std::vector<std::unique_ptr<MemoryStream>> streams;
        for (uint32_t k : order) {
            streams.push_back(std::make_unique<MemoryStream>(media[k - 1]));
            EXPECT_EQ(reader->parseSegment(streams.back().get(), 1, 10 + k), 0);
        }
        return std::pair(std::move(reader), std::move(streams));
    };
    auto [inOrder, inOrderStreams] = readSegments({ 1, 2, 3 });
    const SampleTimes pictures
        = { { 0 }, { 200 }, { 100 }, { 300 }, { 500 }, { 400 }, { 600 }, { 800 }, { 700 } };
    EXPECT_EQ(timesOf(inOrder, 0x10001), pictures);
    EXPECT_EQ(timesOf(inOrder, 0x10002), (SampleTimes { { 0 }, { 21 }, { 300 }, { 321 }, { 600 }, { 621 } }));
    EXPECT_EQ(samplesOfTrack(inOrder, 0x10001).at(3).type, 1u);
    for (const auto& order : { std::vector<uint32_t> { 3, 2, 1 }, std::vector<uint32_t> { 2, 3, 1 } }) {
        SCOPED_TRACE(::testing::PrintToString(order));
        auto [reader, streams] = readSegments(order);
        for (uint32_t track : { 0x10001u, 0x10002u }) {
            EXPECT_EQ(samplesOfTrack(reader, track), samplesOfTrack(inOrder, track)) << "track " << track;
        }
    }

    // Between parses the times count from the earliest read so far. Invalidating a segment, or a
    // segment that fails to parse, does not move them later.
    {
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
        MemoryStream third(media[2]);
        MemoryStream first(media[0]);
        ASSERT_EQ(reader->parseSegment(&third, 1, 13), 0);
        EXPECT_EQ(timesOf(reader, 0x10001), (SampleTimes { { 0 }, { 200 }, { 100 } }));
        ASSERT_EQ(reader->parseSegment(&first, 1, 11), 0);
        EXPECT_EQ(
            timesOf(reader, 0x10001), (SampleTimes { { 0 }, { 200 }, { 100 }, { 600 }, { 800 }, { 700 } }));
        RunSpec outside = runOf(samplesOf(1, 1));
        outside.dataOffsetOverride = 1 << 20;
        MemoryStream broken(movieFragment(4, { trafOf(1, kEpochSeconds * 1000 - 5000, { outside }) }));
        EXPECT_EQ(reader->parseSegment(&broken, 1, 14), 3);
        ASSERT_EQ(reader->invalidateSegment(11), 0);
        EXPECT_EQ(timesOf(reader, 0x10001), (SampleTimes { { 600 }, { 800 }, { 700 } }));
    }

    // One file whose picture and sound come in movie fragments of their own, the picture's first,
    // starting a second after the sound's.
    {
        MemoryStream file(
            concat({ epochInit(), epochFragment(1, { 1 }, 1000), epochFragment(1, { 2 }, 0, 0, 2) }));
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->initialize(&file), 0);
        EXPECT_EQ(timesOf(reader, 1), (SampleTimes { { 1000 }, { 1200 }, { 1100 } }));
        EXPECT_EQ(timesOf(reader, 2), (SampleTimes { { 0 }, { 21 } }));
    }

    // Two representations, a picture and a sound one, each from its own initialization segment;
    // the sound starts 40 ms before the picture, and stays so whichever comes first.
    for (const bool pictureFirst : { true, false }) {
        SCOPED_TRACE(pictureFirst ? "picture first" : "sound first");
        MemoryStream initPicture(epochInit());
        MemoryStream initSound(epochInit());
        MemoryStream picture(epochFragment(1, { 1 }, 40));
        MemoryStream sound(epochFragment(1, { 2 }));
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->parseInitializationSegment(&initPicture, 1), 0);
        ASSERT_EQ(reader->parseInitializationSegment(&initSound, 2), 0);
        ASSERT_EQ(reader->parseSegment(pictureFirst ? &picture : &sound, pictureFirst ? 1 : 2, 11), 0);
        ASSERT_EQ(reader->parseSegment(pictureFirst ? &sound : &picture, pictureFirst ? 2 : 1, 21), 0);
        EXPECT_EQ(timesOf(reader, 0x10001), (SampleTimes { { 40 }, { 240 }, { 140 } }));
        EXPECT_EQ(timesOf(reader, 0x20002), (SampleTimes { { 0 }, { 21 } }));
    }
}

// Times near their limits saturate instead of wrapping to early ones: a presentation time past
// 2^32 ms from the start of its time line is held at 4,294,967,295 ms, and decode times,
// durations and index times past their 64 or 32 bits at the greatest.
TEST(Segments, TimesPastTheirLimitsSaturate)
{
    constexpr uint32_t kLast = UINT32_MAX;
    const uint64_t nearLimit = (1ull << 32) - 150; // milliseconds: the video's time scale is 1000
    TrackSpec edited = emptyTrack(1, "vide", 1000);
    edited.samples = samplesOf(1, 3, 7);
    edited.edits = { { int64_t(nearLimit), -1, 1 }, { 300, 0, 1 } };
    auto run = [] { return runOf(samplesOf(1, 3, 7)); };
    using Times = std::vector<std::vector<uint32_t>>;
    const Times nearTheEnd = { { 4294967146u }, { 4294967246u }, { kLast } };
    const struct {
        const char* name;
        Bytes init; // empty: the media is a whole file
        Bytes media;
        Times times; // of the video's samples
    } rows[] = {
        { "track runs from 0 and from 150 ms before 2^32 ms", initSegment(),
            concat({ movieFragment(1, { trafOf(1, 0, { run() }) }),
                movieFragment(2, { trafOf(1, nearLimit, { run() }) }) }),
            { { 0 }, { 100 }, { 200 }, nearTheEnd[0], nearTheEnd[1], nearTheEnd[2] } },
        { "movie box edit from 150 ms before 2^32 ms", {}, movieFile({ edited }), nearTheEnd },
        // The runs' media times all saturate to one: only the first of them is shown.
        { "runs from 0, from 100 units before 2^64, and one that continues it", initSegment(),
            concat({ movieFragment(1, { trafOf(1, 0, { run() }) }),
                movieFragment(2, { trafOf(1, UINT64_MAX - 100, { run() }) }),
                movieFragment(3, { trafOf(1, std::nullopt, { run() }) }) }),
            { { 0 }, { 100 }, { 200 }, { kLast }, {}, {}, {}, {}, {} } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReaderPtr reader = makeReader();
        MemoryStream init(row.init);
        MemoryStream media(row.media);
        uint32_t track = 1;
        if (row.init.empty()) {
            ASSERT_EQ(reader->initialize(&media), 0);
        } else {
            ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
            ASSERT_EQ(reader->parseSegment(&media, 1, 11), 0);
            track = 0x10001;
        }
        Times times;
        for (const auto& [id, sample] : samplesOfTrack(reader, track)) {
            times.push_back(sample.times);
        }
        EXPECT_EQ(times, row.times);
    }

    // A version 1 track header's duration 11 short of all ones, grown by the runs of its file.
    TrackSpec described = emptyTrack(1, "vide", 1000);
    described.headerDuration = UINT64_MAX - 11;
    MemoryStream whole(
        concat({ movieFile({ described }, true), movieFragment(1, { trafOf(1, std::nullopt, { run() }) }) }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(&whole), 0);
    EXPECT_EQ(implOf(reader).getSegments().at(0).tracks.at(1).duration, UINT64_MAX);

    // A segment index of time scale 1 from 0 whose subsegments last 2^32 - 1 s: its times in
    // milliseconds take 32 bits.
    MemoryStream indexed(concat({ initSegment(), segmentIndex(1, 1, 0, { 100, 200 }, UINT32_MAX) }));
    ASSERT_EQ(reader->parseInitializationSegment(&indexed, 2), 0);
    DynArray<VMF::SegmentInformation> index;
    ASSERT_EQ(reader->getSegmentIndex(2, index), 0);
    ASSERT_EQ(index.size, 2u);
    EXPECT_EQ(index[0].earliestPresentationTime, 0u);
    EXPECT_EQ(index[0].duration, kLast);
    EXPECT_EQ(index[1].earliestPresentationTime, kLast);
}

TEST(Segments, InvalidationAndRetries)
{
    MemoryStream init(initSegment());
    MemoryStream media(mediaSegment(1));
    MemoryStream empty({});
    ReaderPtr reader = makeReader();
    EXPECT_EQ(reader->parseSegment(&media, 1, 11), 15);
    EXPECT_EQ(reader->parseInitializationSegment(&empty, 1), 3);
    EXPECT_TRUE(implOf(reader).getSegments().empty());
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    EXPECT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    // A failed parse of an empty stream leaves nothing behind, so the retry reads.
    EXPECT_EQ(reader->parseSegment(&empty, 1, 11), 3);
    EXPECT_EQ(implOf(reader).getSegments().count(11), 0u);
    ASSERT_EQ(reader->parseSegment(&media, 1, 11), 0);
    EXPECT_EQ(reader->parseSegment(&media, 1, 11), 0);
    EXPECT_EQ(samplesOfTrack(reader, 0x10001).size(), 3u);
    EXPECT_EQ(reader->invalidateSegment(1), 15);
    EXPECT_EQ(reader->invalidateSegment(11), 0);
    DynArray<uint32_t> ids;
    EXPECT_EQ(reader->getTrackSampleListByType(0x10001, VMF::AllSamplesInDecodingOrder, ids), 6);
    uint32_t size = 0;
    EXPECT_EQ(reader->getTrackSampleData(0x10001, 0, nullptr, size, false), 7);
    EXPECT_EQ(reader->invalidateSegment(1), 0);
    EXPECT_EQ(reader->invalidateSegment(1), 15);
    EXPECT_EQ(reader->getTrackSampleData(0x10001, 0, nullptr, size, false), 6);
}

TEST(Segments, SamplesOfTwoSegmentsAtOneTime)
{
    MemoryStream init(initSegment());
    MemoryStream first(movieFragment(1, { trafOf(1, 0, { runOf(samplesOf(1, 1)) }) }));
    MemoryStream second(movieFragment(2, { trafOf(1, 0, { runOf(samplesOf(2, 1)) }) }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&first, 1, 11), 0);
    ASSERT_EQ(reader->parseSegment(&second, 1, 12), 0);
    DynArray<VMF::TimestampIDPair> once;
    ASSERT_EQ(reader->getTrackTimestamps(0x10001, once), 0);
    ASSERT_EQ(once.size, 1u);
    EXPECT_EQ(once[0].itemId, 0u);
    DynArray<VMF::TimestampIDPair> both;
    ASSERT_EQ(reader->getTrackTimestampsInSampleOrder(0x10001, both), 0);
    EXPECT_EQ(both.size, 2u);
}

TEST(Segments, RunsThatGoBackInTime)
{
    MemoryStream init(initSegment());
    // Fragment 2 starts before fragment 1 and shows its second sample at 1000 ms, where
    // fragment 1 showed its first: the time given first stays.
    MemoryStream media(concat({ movieFragment(1, { trafOf(1, 1000, { runOf(samplesOf(1, 2)) }) }),
        movieFragment(2, { trafOf(1, 900, { runOf(samplesOf(2, 3)) }) }) }));
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->parseInitializationSegment(&init, 1), 0);
    ASSERT_EQ(reader->parseSegment(&media, 1, 11), 0);
    const std::map<uint32_t, Sample> samples = samplesOfTrack(reader, 0x10001);
    ASSERT_EQ(samples.size(), 5u);
    const std::vector<std::vector<uint32_t>> expected = { { 1000 }, { 1100 }, { 900 }, {}, {} };
    for (uint32_t id = 0; id < 5; ++id) {
        EXPECT_EQ(samples.at(id).times, expected[id]) << id;
    }
    DynArray<VMF::TimestampIDPair> times;
    ASSERT_EQ(reader->getTrackTimestamps(0x10001, times), 0);
    ASSERT_EQ(times.size, 3u);
    EXPECT_EQ(times[0].timeStamp, 900u);
    EXPECT_EQ(times[0].itemId, 2u);
}

} // namespace
