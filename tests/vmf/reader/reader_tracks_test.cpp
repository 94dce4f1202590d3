// Tracks the player cannot play, left out of the reader's tables: sound, metadata and video
// tracks whose first sample entry is not one read for their kind, and the movie fragments of
// any track the movie box left out.
#include "movie_builder.h"
#include "reader_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using VMF::DynArray;

TrackSpec videoTrack()
{
    TrackSpec track;
    track.samples = samplesOf(1, 3);
    return track;
}

// Track 2 of the handler and entries, with four small samples.
TrackSpec secondTrack(const std::string& handler, EntryWriter entry)
{
    TrackSpec track;
    track.id = 2;
    track.handler = handler;
    track.width = 0;
    track.height = 0;
    track.entries = { std::move(entry) };
    track.samples = samplesOf(2, 4, 8);
    return track;
}

std::vector<uint32_t> trackIdsOf(const ReaderPtr& reader)
{
    DynArray<VMF::TrackInformation> tracks;
    EXPECT_EQ(reader->getTrackInformations(tracks), 0);
    std::vector<uint32_t> ids;
    for (const auto& track : tracks) {
        ids.push_back(track.trackId);
    }
    return ids;
}

// The three samples of videoTrack() read back by id, in order.
void expectVideoSamples(const ReaderPtr& reader)
{
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        Bytes data(10);
        uint32_t size = uint32_t(data.size());
        ASSERT_EQ(reader->getTrackSampleData(1, i, reinterpret_cast<char*>(data.data()), size, false), 0);
        EXPECT_EQ(data, sampleBytes(1, i, 10));
        DynArray<uint32_t> times;
        ASSERT_EQ(reader->getTimestampsOfSample(1, i, times), 0);
        ASSERT_EQ(times.size, 1u);
        EXPECT_EQ(times[0], 100 * i);
    }
}

TEST(LeftOutTracks, MoviesKeepTheTracksThePlayerPlays)
{
    TrackSpec longPcm = secondTrack("soun", unknownEntry("sowt"));
    longPcm.samples.clear();
    longPcm.uniformSamples = std::make_pair(4194305u, 2u);
    TrackSpec longAac = secondTrack("soun", mp4aEntry());
    longAac.samples.clear();
    longAac.uniformSamples = std::make_pair(4194305u, 2u);
    const struct {
        const char* name;
        TrackSpec track;
        bool kept;
        int32_t result;
    } rows[] = {
        { "AAC sound", secondTrack("soun", mp4aEntry()), true, 0 },
        { "AC-3 sound", secondTrack("soun", unknownEntry("ac-3")), false, 0 },
        { "PCM sound past the samples a track may hold", longPcm, false, 0 },
        { "camera telemetry", secondTrack("meta", unknownEntry("gpmd")), false, 0 },
        { "VR video metadata", secondTrack("meta", urimEntry(kVideoUrn, vrvcBox({ 1 }))), true, 0 },
        { "video of a sound entry", secondTrack("vide", mp4aEntry()), false, 0 },
        { "AAC sound past the samples a track may hold", longAac, true, 3 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MemoryStream stream(movieFile({ videoTrack(), row.track }));
        ReaderPtr reader = makeReader();
        const int32_t result = reader->initialize(&stream);
        EXPECT_EQ(result, row.result);
        if (result != 0 || row.result != 0) {
            continue;
        }
        EXPECT_EQ(
            trackIdsOf(reader), row.kept ? (std::vector<uint32_t> { 1, 2 }) : (std::vector<uint32_t> { 1 }));
        // A track left out is unknown to every query.
        uint32_t width = 0;
        EXPECT_EQ(reader->getDisplayWidth(2, width), row.kept ? 0 : 6);
        expectVideoSamples(reader);
    }
}

// A movie fragment of a subtitle track (left out) then one of the video track, whose data
// follows the subtitles' without a data offset of its own: the subtitle fragment's data
// offset is absolute, and the video's base is where the subtitles' data ends.
Bytes fragmentAfterLeftOutData(uint64_t start)
{
    const Bytes subtitles = sampleBytes(9, 0, 7);
    auto build = [&](uint64_t moofSize) {
        BoxBytes b;
        b.open("moof").openFull("mfhd", 0, 0).u32(1).close();
        b.open("traf").openFull("tfhd", 0, 0x000001).u32(2).u64(start + moofSize + 8).close();
        b.openFull("trun", 0, 0x200).u32(2).u32(7).u32(7).close().close();
        b.open("traf").openFull("tfhd", 0, 0).u32(1).close();
        b.openFull("trun", 0, 0x300).u32(3);
        for (uint32_t i = 0; i < 3; ++i) {
            b.u32(100).u32(10);
        }
        b.close().close().close();
        return b;
    };
    BoxBytes file = build(build(0).bytes().size());
    file.open("mdat").raw(subtitles).raw(subtitles);
    for (uint32_t i = 0; i < 3; ++i) {
        file.raw(sampleBytes(1, i, 10));
    }
    file.close();
    return file.bytes();
}

TEST(LeftOutTracks, FragmentsOfALeftOutTrackAreSkipped)
{
    TrackSpec video = videoTrack();
    video.samples.clear();
    TrackSpec subtitles = secondTrack("text", unknownEntry("tx3g"));
    subtitles.samples.clear();
    const Bytes head = movieFile({ video, subtitles }, true);
    const std::vector<Bytes> videoSamples = samplesOf(1, 3);
    const struct {
        const char* name;
        Bytes fragments;
        bool segment; // the fragments are a media segment of the head's initialization segment
    } rows[] = {
        { "data offsets from the movie fragment",
            movieFragment(
                1, { trafOf(2, 0, { runOf(samplesOf(9, 2, 7)) }), trafOf(1, 0, { runOf(videoSamples) }) }),
            false },
        { "video data after the subtitles'", fragmentAfterLeftOutData(head.size()), false },
        { "a media segment",
            movieFragment(1,
                { trafOf(2, std::nullopt, { runOf(samplesOf(9, 2, 7)) }),
                    trafOf(1, std::nullopt, { runOf(videoSamples) }) }),
            true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReaderPtr reader = makeReader();
        MemoryStream whole(concat({ head, row.fragments }));
        MemoryStream init(head);
        MemoryStream segment(row.fragments);
        int32_t result = 0;
        if (row.segment) {
            ASSERT_EQ(reader->parseInitializationSegment(&init, 0), 0);
            result = reader->parseSegment(&segment, 0, 1);
        } else {
            result = reader->initialize(&whole);
        }
        EXPECT_EQ(result, 0);
        if (result != 0) {
            continue;
        }
        EXPECT_EQ(trackIdsOf(reader), std::vector<uint32_t> { 1 });
        expectVideoSamples(reader);
    }
}

} // namespace
