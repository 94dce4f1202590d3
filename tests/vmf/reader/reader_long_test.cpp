// Long films the reader must open: millions of samples over several tracks, backed by the
// bytes of a file of hundreds of megabytes. The media data is claimed by size and read as
// zeros (SparseStream), so only the boxes are held.
#include "movie_builder.h"
#include "reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// A film: video at fps, AAC tracks at 48 kHz (1,024 samples a frame), key frames every 2 s,
// and sample sizes of a low bit rate (the 3-hour film comes to 214 MB, 94 bytes a sample).
struct Film {
    const char* name;
    uint32_t seconds;
    uint32_t fps;
    uint32_t audioTracks;
    uint32_t videoSize; // bytes a frame
    uint32_t audioSize;
    bool fragmented; // in 2-second movie fragments
};

uint32_t videoCount(const Film& film)
{
    return film.seconds * film.fps;
}

uint32_t audioCount(const Film& film)
{
    return uint32_t((uint64_t(film.seconds) * 48000 + 1023) / 1024);
}

// Track 1 is the video, 2 and on the sound; each without samples when empty.
std::vector<TrackSpec> filmTracks(const Film& film, bool empty)
{
    std::vector<TrackSpec> tracks(1 + film.audioTracks);
    TrackSpec& video = tracks[0];
    video.timeScale = film.fps * 100;
    if (!empty) {
        const uint32_t count = videoCount(film);
        video.uniformSamples = std::make_pair(count, film.videoSize);
        video.syncSamples = std::vector<uint32_t>();
        for (uint32_t number = 1; number <= count; number += 2 * film.fps) {
            video.syncSamples->push_back(number);
        }
    }
    for (uint32_t k = 1; k <= film.audioTracks; ++k) {
        TrackSpec& audio = tracks[k];
        audio.id = 1 + k;
        audio.handler = "soun";
        audio.width = audio.height = 0;
        audio.entries = { mp4aEntry() };
        audio.timeScale = 48000;
        if (!empty) {
            audio.uniformSamples = std::make_pair(audioCount(film), film.audioSize);
            audio.durations = { { audioCount(film), 1024 } };
        }
    }
    return tracks;
}

// One 2-second fragment: a track fragment per track with the sizes, durations and flags as
// defaults, and a track run of the samples [first, end) of each; then its media data.
void addFragment(SparseStream& stream, const Film& film, uint32_t sequence,
    const std::vector<std::pair<uint32_t, uint32_t>>& ranges)
{
    auto build = [&](uint64_t moofSize) {
        BoxBytes b;
        b.open("moof").openFull("mfhd", 0, 0).u32(sequence).close();
        uint64_t data = moofSize + 8;
        for (uint32_t k = 0; k < ranges.size(); ++k) {
            const bool video = k == 0;
            const auto [first, end] = ranges[k];
            const uint32_t size = video ? film.videoSize : film.audioSize;
            b.open("traf");
            b.openFull("tfhd", 0, 0x020000 | 0x08 | 0x10 | 0x20).u32(1 + k);
            b.u32(video ? 100 : 1024).u32(size).u32(video ? 0x10000 : 0).close();
            b.openFull("tfdt", 1, 0).u64(uint64_t(first) * (video ? 100 : 1024)).close();
            b.openFull("trun", 0, video ? 0x5 : 0x1).u32(end - first).u32(uint32_t(data));
            if (video) {
                b.u32(0);
            }
            b.close().close();
            data += uint64_t(end - first) * size;
        }
        b.close();
        return b;
    };
    BoxBytes moof = build(build(0).bytes().size());
    uint64_t media = 0;
    for (uint32_t k = 0; k < ranges.size(); ++k) {
        media += uint64_t(ranges[k].second - ranges[k].first) * (k == 0 ? film.videoSize : film.audioSize);
    }
    BoxBytes header;
    header.u32(uint32_t(8 + media)).u32(fourCC("mdat"));
    stream.bytes(moof.bytes()).bytes(header.bytes()).zeros(media);
}

void makeFilm(const Film& film, SparseStream& stream)
{
    if (!film.fragmented) {
        const SparseMovie movie = sparseMovie(filmTracks(film, false));
        stream.bytes(movie.head).zeros(movie.mediaBytes);
        return;
    }
    stream.bytes(movieFile(filmTracks(film, true), true));
    for (uint32_t second = 0, sequence = 1; second < film.seconds; second += 2, ++sequence) {
        const uint32_t until = std::min(second + 2, film.seconds);
        std::vector<std::pair<uint32_t, uint32_t>> ranges = { { second * film.fps, until * film.fps } };
        for (uint32_t k = 0; k < film.audioTracks; ++k) {
            auto frames = [&](uint32_t at) {
                return at == film.seconds ? audioCount(film) : uint32_t(uint64_t(at) * 48000 / 1024);
            };
            ranges.emplace_back(frames(second), frames(until));
        }
        addFragment(stream, film, sequence, ranges);
    }
}

TEST(LongFilms, OpenWithEveryTrack)
{
    const Film films[] = {
        { "3-hour 24 fps film, four AAC tracks", 3 * 3600, 24, 4, 160, 85, false },
        { "4-hour 120 fps capture, one AAC track", 4 * 3600, 120, 1, 100, 85, false },
        { "10-hour 30 fps recording, two AAC tracks", 10 * 3600, 30, 2, 150, 85, false },
        { "4-hour 120 fps capture in fragments", 4 * 3600, 120, 1, 100, 85, true },
    };
    for (const Film& film : films) {
        SCOPED_TRACE(film.name);
        SparseStream stream;
        makeFilm(film, stream);
        ReaderPtr reader = makeReader();
        const int32_t opened = reader->initialize(&stream);
        EXPECT_EQ(opened, 0);
        if (opened != 0) {
            continue;
        }
        const VMF::SegmentInfo& segment = implOf(reader).getSegments().at(0);
        for (uint32_t track = 1; track <= 1 + film.audioTracks; ++track) {
            SCOPED_TRACE("track " + std::to_string(track));
            const uint32_t count = track == 1 ? videoCount(film) : audioCount(film);
            ASSERT_EQ(segment.tracks.at(track).size(), count);
            // The last sample: its time, and its bytes at the end of the track's data.
            VMF::DynArray<uint32_t> times;
            ASSERT_EQ(reader->getTimestampsOfSample(track, count - 1, times), 0);
            ASSERT_EQ(times.size, 1u);
            const uint64_t lastMs = track == 1 ? uint64_t(count - 1) * 1000 / film.fps
                                               : uint64_t(count - 1) * 1024 * 1000 / 48000;
            EXPECT_EQ(times[0], lastMs);
            char buffer[256] = {};
            uint32_t size = sizeof(buffer);
            ASSERT_EQ(reader->getTrackSampleData(track, count - 1, buffer, size, false), 0);
            EXPECT_EQ(size, track == 1 ? film.videoSize : film.audioSize);
        }
        uint32_t sync = 0;
        ASSERT_EQ(reader->getSyncSampleId(1, videoCount(film) - 1, VMF::PREVIOUS, sync), 0);
        EXPECT_EQ(sync, (videoCount(film) - 1) / (2 * film.fps) * (2 * film.fps));
    }
}

} // namespace
