// The MP4 parser over small movies built box by box: which brands play, VR video metadata from a
// timed-metadata track (and the defaults when it is short or names too many sources), the suite's
// own package, stream ids of metadata tracks nobody takes, and the limits on alternates and
// decoders. Decoders are stand-ins.
#include "MediaStreamManager.h"
#include "VideoStreamAltGroup.h"

#include "movie_support.h"
#include "tests/vmf/reader/movie_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

using mediatest::FakeVideoDecoder;
using mediatest::fileUri;
using mediatest::MakerScope;
using mediatest::ManagerScope;

TrackSpec videoTrack(uint32_t id, uint16_t alternateGroup = 0)
{
    TrackSpec track;
    track.id = id;
    track.alternateGroup = alternateGroup;
    track.samples = samplesOf(uint8_t(id), 6, 400); // larger than any metadata sample
    track.syncSamples = std::vector<uint32_t> { 1, 4 };
    return track;
}

TrackSpec audioTrack(uint32_t id)
{
    TrackSpec track;
    track.id = id;
    track.handler = "soun";
    track.width = track.height = 0;
    track.entries = { mp4aEntry() };
    track.samples = samplesOf(uint8_t(id), 6, 20);
    return track;
}

// A timed-metadata track of VR video packages for the sources of types, describing track `of`.
TrackSpec metadataTrack(uint32_t id, uint32_t of, std::vector<uint16_t> types, Bytes sample)
{
    TrackSpec track;
    track.id = id;
    track.handler = "meta";
    track.width = track.height = 0;
    track.entries = { urimEntry(kVideoUrn, vrvcBox(types)) };
    track.samples = { sample };
    track.references = { { "cdsc", { of } } };
    return track;
}

void bigEndianFloat(BoxBytes& b, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    b.u32(bits);
}

// A panorama package (type 4): eye and the source rectangle in fractions of the frame.
Bytes panoramaPackage(uint16_t eye, float x, float y, float w, float h)
{
    BoxBytes b;
    b.u16(4).u16(eye);
    for (float value : { x, y, w, h, 90.0f })
        bigEndianFloat(b, value);
    return b.bytes();
}

class BuiltMovie : public ::testing::Test {
protected:
    ~BuiltMovie() override
    {
        for (const std::string& path : m_files)
            std::remove(path.c_str());
    }
    // Writes the movie under name and opens it.
    KVR::Error open(const std::string& name, const Bytes& movie)
    {
        const std::string path = ::testing::TempDir() + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        std::fwrite(movie.data(), 1, movie.size(), file);
        std::fclose(file);
        m_files.push_back(path);
        return m_scope.open(fileUri(path));
    }
    KVR::MediaStreamManager& manager() { return m_scope.manager(); }
    std::vector<uint8_t> sources(size_t entry)
    {
        const KVR::VideoStream* stream = manager().getVideoStreams()[entry];
        return std::vector<uint8_t>(stream->getSources().begin(), stream->getSources().end());
    }

    MakerScope m_fake { &FakeVideoDecoder::make };
    ManagerScope m_scope;
    std::vector<std::string> m_files;
};

TEST_F(BuiltMovie, OnlyPlayableBrandsOpen)
{
    const struct {
        std::vector<std::string> brands;
        KVR::Error result;
    } cases[] = {
        { { "isom", "kvr1" }, KVR::OK },
        { { "mp42" }, KVR::OK },
        { { "vxvs", "iso6" }, KVR::OK },
        { { "kvr1" }, KVR::CONTENT_NOT_SUPPORTED },
        { { "vxvs" }, KVR::CONTENT_NOT_SUPPORTED },
        { { "qt  " }, KVR::CONTENT_NOT_SUPPORTED },
        { {}, KVR::CONTENT_NOT_SUPPORTED },
    };
    for (const auto& c : cases) {
        std::string name = "brands";
        for (const std::string& brand : c.brands)
            name += "_" + brand;
        SCOPED_TRACE(name);
        m_scope.close();
        EXPECT_EQ(open(name + ".mp4", movieFile({ videoTrack(1), audioTrack(2) }, false, false, c.brands)),
            c.result);
    }
}

TEST_F(BuiltMovie, VideoMetadataComesFromItsTrackOrElseFromTheName)
{
    const Bytes first = panoramaPackage(1, 0, 0, 1, 0.5f);
    const Bytes second = panoramaPackage(2, 0, 0.5f, 1, 0.5f);
    const Bytes both = concat({ first, second });
    std::vector<uint16_t> nine;
    Bytes ninePackages;
    for (uint16_t id = 0; id < 9; ++id) {
        nine.push_back(id);
        ninePackages = concat({ ninePackages, first });
    }
    const struct {
        const char* name;
        std::vector<uint16_t> types; // low byte: source id
        Bytes sample;
        std::vector<uint8_t> sources;
        float secondRectY; // of source 1, when there is one
    } cases[] = {
        { "packages_TB.mp4", { 0x0100, 0x0101 }, both, { 0, 1 }, 0.5f },
        // The second package is cut short: the name decides (top-bottom, in pixels).
        { "short_TB.mp4", { 0x0100, 0x0101 }, Bytes(both.begin(), both.end() - 3), { 0, 1 }, 160.0f },
        // Nine sources do not fit one stream.
        { "nine_M.mp4", nine, ninePackages, { 0 }, -1.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_scope.close();
        ASSERT_EQ(
            open(c.name, movieFile({ videoTrack(1), metadataTrack(2, 1, c.types, c.sample) })), KVR::OK);
        ASSERT_EQ(manager().getVideoStreams().getSize(), 1u);
        EXPECT_EQ(sources(0), c.sources);
        KVR::MetadataParser::ImageSourceMap& map = manager().getImageSourceMetadata();
        EXPECT_EQ(map.getSize(), c.sources.size());
        for (auto& entry : map) {
            if (entry.first == 1) {
                EXPECT_EQ(entry.second->getVexoPrwMetadata().sourceRect[1], c.secondRectY);
            }
        }
    }
}

TEST_F(BuiltMovie, AMetadataTrackNobodyTakesStillUsesAStreamId)
{
    const Bytes package = panoramaPackage(1, 0, 0, 1, 1);
    const Bytes movie = movieFile({ videoTrack(1), audioTrack(2), metadataTrack(3, 9, { 0 }, package),
        metadataTrack(4, 1, { 0 }, package) });
    ASSERT_EQ(open("unowned.mp4", movie), KVR::OK);
    KVR::VideoStream* video = manager().getVideoStreams()[0];
    EXPECT_EQ(video->getStreamId(), 0);
    EXPECT_EQ(manager().getAudioStreams()[0]->getStreamId(), 1);
    ASSERT_NE(video->getMetadataStream(), nullptr);
    EXPECT_EQ(video->getMetadataStream()->getStreamId(), 3); // 2 went to the track of nobody
    EXPECT_EQ(manager().getAudioStreams()[0]->getMetadataStream(), nullptr);

    // A stream holding a filled packet reads nothing more and answers it again.
    KVR::VMFMediaPacket* packet = manager().getNextFrame(video);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(manager().getNextFrame(video), packet);
    EXPECT_EQ(video->getCount(), 1u);
    EXPECT_EQ(packet->getDataSize(), 400u);
    EXPECT_TRUE(packet->isReferenceFrame());
}

TEST_F(BuiltMovie, SamplesWithoutDurationGiveNoFrameRate)
{
    TrackSpec still = videoTrack(1);
    still.durations = { { 6, 0 } };
    ASSERT_EQ(open("still.mp4", movieFile({ still })), KVR::OK);
    const KVR::MediaFormat* format = manager().getVideoStreams()[0]->getFormat();
    EXPECT_EQ(format->frameRate(), 0.0f);
    EXPECT_EQ(format->durationUs(), 0);
}

// Stray bytes after the last box, as some download tools leave them, are left alone.
TEST_F(BuiltMovie, StrayBytesAfterTheLastBoxAreLeftAlone)
{
    const Bytes movie = movieFile({ videoTrack(1), audioTrack(2) });
    for (size_t count : { 5, 8 }) {
        SCOPED_TRACE(count);
        m_scope.close();
        ASSERT_EQ(
            open("stray_" + std::to_string(count) + ".mp4", concat({ movie, Bytes(count, 0) })), KVR::OK);
        EXPECT_EQ(manager().getVideoStreams().getSize(), 1u);
        EXPECT_EQ(manager().getAudioStreams().getSize(), 1u);
    }
}

TEST_F(BuiltMovie, TheSuitesPackageNamesSourcesAndStreams)
{
    // One image source (id 5, stream 0) and one audio source (id 6, stream 1), little-endian.
    Bytes package(92, 0);
    package[1] = 5;
    package[2] = KVR::LensType::Equirectangular;
    const float rect[4] = { 0, 0, 1, 1 };
    std::memcpy(&package[28], rect, sizeof(rect));
    package[88] = 0;
    Bytes audioRecord(20, 0);
    audioRecord[0] = 1;
    audioRecord[1] = 6;
    audioRecord[2] = 1;
    TrackSpec packageTrack;
    packageTrack.id = 3;
    packageTrack.entries = { [](BoxBytes& b) {
        b.open("mp4v");
        visualEntryFields(b, 16, 16);
        b.close();
    } };
    packageTrack.samples = { concat({ package, audioRecord }) };
    ASSERT_EQ(
        open("suite.vexoprw",
            movieFile({ videoTrack(1), audioTrack(2), packageTrack }, false, false, { "isom", "vxvs" })),
        KVR::OK);
    ASSERT_EQ(manager().getVideoStreams().getSize(), 1u); // the package track is no stream
    ASSERT_EQ(manager().getAudioStreams().getSize(), 1u);
    const KVR::AudioStream* audio = manager().getAudioStreams()[0];
    EXPECT_EQ(KVR::StringCompare(audio->getFormat()->getMimeType(), KVR::MIMETYPE_AUDIO_VORBIS), 1);
    EXPECT_EQ(audio->getStreamId(), 1);
    EXPECT_EQ(manager().getVideoStreams()[0]->getStreamId(), 0);
    EXPECT_EQ(sources(0), std::vector<uint8_t> { 5 });
}

TEST_F(BuiltMovie, AGroupTakesFourAlternatesAndThePoolTwoDecoders)
{
    // Five alternates of one picture: four fit, the fifth track is skipped.
    ASSERT_EQ(open("five_MRC.mp4",
                  movieFile({ videoTrack(1, 1), videoTrack(2, 1), videoTrack(3, 1), videoTrack(4, 1),
                      videoTrack(5, 1) })),
        KVR::OK);
    ASSERT_EQ(manager().getVideoStreams().getSize(), 1u);
    EXPECT_EQ(manager().getNrStreams(), 1u);
    auto* group = static_cast<KVR::VideoStreamAltGroup*>(manager().getVideoStreams()[0]);
    ASSERT_TRUE(group->hasAlternates());
    EXPECT_EQ(group->getNrAltStreams(), 4);
    EXPECT_EQ(FakeVideoDecoder::live, 1);
    // The multi-resolution default gives each alternate its quarter by track id.
    const float starts[4] = { 315, 225, 135, 45 };
    for (int32_t i = 0; i < 4; ++i) {
        float start = 0, end = 0;
        group->getAltStream(i)->getFormat()->getOptimizedViewport(start, end);
        EXPECT_EQ(start, starts[i]) << i;
    }

    // Three plain video tracks: the third finds no decoder and is dropped.
    m_scope.close();
    ASSERT_EQ(open("three.mp4", movieFile({ videoTrack(1), videoTrack(2), videoTrack(3) })), KVR::OK);
    ASSERT_EQ(manager().getVideoStreams().getSize(), 2u);
    EXPECT_EQ(manager().getVideoStreams()[1]->getTrackId(), 2u);
    EXPECT_EQ(FakeVideoDecoder::live, 2);
}

// A first group of pictures whose key frame is composed before 0, and another picture with it
// (shown at -200, 300, -100, 0, 400, 500, then the next group at 600): a seek to 0 and one into
// the middle of the group start from that key frame, in a movie box and in a track run.
TEST_F(BuiltMovie, SeeksIntoAFirstGroupComposedBeforeZero)
{
    const std::vector<int32_t> offsets = { -200, 200, -300, -300, 0, 0, 0, 0 };
    const std::vector<uint32_t> keyFrames = { 1, 7 };
    TrackSpec inMovie = videoTrack(1);
    inMovie.samples = samplesOf(1, 8, 400);
    inMovie.compositionOffsets = offsets;
    inMovie.syncSamples = keyFrames;
    RunSpec run = runOf(samplesOf(1, 8, 400));
    run.compositionOffsets = offsets;
    for (uint32_t number = 1; number <= 8; ++number)
        run.flags.push_back(std::count(keyFrames.begin(), keyFrames.end(), number) ? 0 : 0x10000);
    TrackSpec described = videoTrack(1);
    described.samples.clear();
    described.syncSamples.reset();
    const struct {
        const char* name;
        Bytes movie;
    } movies[] = {
        { "first_group_moov.mp4", movieFile({ inMovie }) },
        { "first_group_trun.mp4", concat({ movieFile({ described }, true), movieFragment(1, { trafOf(1, 0, { run }) }) }) },
    };
    for (const auto& movie : movies) {
        SCOPED_TRACE(movie.name);
        m_scope.close();
        ASSERT_EQ(open(movie.name, movie.movie), KVR::OK);
        KVR::MediaStream* video = manager().getVideoStreams()[0];
        // To the picture shown at 0 or after: the time it lands on, decoding from sample 0.
        const std::pair<int64_t, int64_t> targets[] = { { 0, 0 }, { 250'000, 300'000 } };
        for (const auto& [target, landing] : targets) {
            SCOPED_TRACE(target);
            int64_t timeUs = target;
            const bool seeks = manager().seekToUs(timeUs, KVR::SeekSyncFrame::PREVIOUS);
            EXPECT_TRUE(seeks);
            if (!seeks)
                continue;
            EXPECT_EQ(timeUs, landing);
            uint32_t next = UINT32_MAX;
            video->peekNextSample(next);
            EXPECT_EQ(next, 0u);
        }
    }
}

// A movie cut the usual way: its samples from the key frame before the cut on are kept and its
// edits start at the cut (pictures 0 to 2 and sound samples 0 and 1 before it, sound sample 5 after
// the sound's edit). The pictures before the edit are read for decoding only, before every time
// shown; the sound outside its edit is not read; seeks to the edit's start and into it decode from
// the key frame and land on the times shown.
TEST_F(BuiltMovie, ACutMovieDecodesFromTheKeyFrameBeforeItsEdit)
{
    TrackSpec video = videoTrack(1);
    video.samples = samplesOf(1, 8, 400);
    video.syncSamples = std::vector<uint32_t> { 1, 7 };
    video.edits = { { 500, 300, 1 } };
    TrackSpec sound = audioTrack(2);
    sound.edits = { { 300, 200, 1 } };
    ASSERT_EQ(open("cut.mp4", movieFile({ video, sound })), KVR::OK);
    KVR::MediaStream* pictures = manager().getVideoStreams()[0];
    KVR::MediaStream* audio = manager().getAudioStreams()[0];
    auto read = [&](KVR::MediaStream* stream) {
        std::vector<std::tuple<uint32_t, bool, int64_t>> packets;
        while (KVR::VMFMediaPacket* packet = manager().getNextFrame(stream)) {
            packets.emplace_back(packet->getSampleId(), packet->isOutput(), packet->getPresentationTimeUs());
            stream->popFirstFilledPacket();
            stream->returnEmptyPacket(packet);
        }
        return packets;
    };
    const auto videoPackets = read(pictures);
    ASSERT_EQ(videoPackets.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const auto& [sample, output, timeUs] = videoPackets[i];
        EXPECT_EQ(sample, i);
        EXPECT_EQ(output, i >= 3);
        if (i >= 3)
            EXPECT_EQ(timeUs, int64_t(i - 3) * 100'000);
        else
            EXPECT_LT(timeUs, i < 2 ? std::get<2>(videoPackets[i + 1]) : int64_t(0));
    }
    using Shown = std::vector<std::tuple<uint32_t, bool, int64_t>>;
    EXPECT_EQ(read(audio), (Shown { { 2, true, 0 }, { 3, true, 100'000 }, { 4, true, 200'000 } }));

    // Seeks to the edit's start and into it: from the key frame, landing where pictures are shown.
    const std::pair<int64_t, int64_t> targets[] = { { 0, 0 }, { 150'000, 200'000 } };
    for (const auto& [target, landing] : targets) {
        SCOPED_TRACE(target);
        int64_t timeUs = target;
        ASSERT_TRUE(manager().seekToUs(timeUs, KVR::SeekSyncFrame::PREVIOUS));
        EXPECT_EQ(timeUs, landing);
        uint32_t next = UINT32_MAX;
        pictures->peekNextSample(next);
        EXPECT_EQ(next, 0u);
    }
    // By frame number the landing is the first time shown after the key frame.
    int64_t frameUs = -1;
    ASSERT_TRUE(manager().seekToFrame(2, frameUs));
    EXPECT_EQ(frameUs, 0);
}

} // namespace
