// The reader on files made by ffmpeg (whole files, fragmented files, DASH segments and a movie
// with a timed-metadata track added here), compared with ffprobe sample by sample: bytes (MD5),
// sizes, offsets, sync flags and presentation times, and the decoder configurations.
#include "probe.h"
#include "reader_support.h"

#include "vmf/boxes/MovieBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>

namespace {

using VMF::DynArray;

struct Located {
    uint32_t segmentId = 0;
    uint64_t offset = 0;
};

// Where the reader's tables put a sample.
Located locate(const ReaderPtr& reader, uint32_t publicTrackId, uint32_t sampleId)
{
    for (const auto& [segmentId, segment] : implOf(reader).getSegments()) {
        if (segment.initSegmentId != (publicTrackId >> 16)) {
            continue;
        }
        auto track = segment.tracks.find(publicTrackId & 0xFFFF);
        if (track != segment.tracks.end() && sampleId >= track->second.firstSampleId
            && sampleId < track->second.nextSampleId()) {
            return { segmentId, track->second.dataOffset(sampleId - track->second.firstSampleId) };
        }
    }
    ADD_FAILURE() << "sample " << sampleId << " of track " << publicTrackId << " is in no segment";
    return {};
}

// Expected byte position of a packet in the reader's segment streams: (segment id, offset).
using PositionOf = std::function<Located(const ProbePacket&)>;

// How presentation times are compared: exactly, or up to one constant per track where ffprobe
// shifts a track's times (smooth-streaming time boxes; negative composition offsets in
// fragments, which it moves to start at or after the decode time).
enum class Times { Exact, ShiftedByFfprobe };

void expectTrackMatches(const ReaderPtr& reader, uint32_t publicTrackId, const ProbeStream& probe,
    const PositionOf& positionOf, Times timing = Times::Exact)
{
    SCOPED_TRACE("track " + std::to_string(publicTrackId));
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    const VMF::TrackInformation* info = nullptr;
    for (const auto& track : tracks) {
        if (track.trackId == publicTrackId) {
            info = &track;
        }
    }
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->sampleProperties.size, probe.packets.size());
    std::vector<char> buffer;
    int64_t shift = 0;
    bool shiftKnown = timing == Times::Exact;
    for (uint32_t i = 0; i < probe.packets.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const ProbePacket& packet = probe.packets[i];
        const uint32_t sampleId = info->sampleProperties[i].sampleId;
        ASSERT_EQ(sampleId, i);
        uint32_t size = 0;
        ASSERT_EQ(reader->getTrackSampleData(publicTrackId, sampleId, nullptr, size, false), 14);
        EXPECT_EQ(size, packet.size);
        buffer.resize(size);
        ASSERT_EQ(reader->getTrackSampleData(publicTrackId, sampleId, buffer.data(), size, false), 0);
        if (!packet.md5.empty()) {
            EXPECT_EQ(md5Hex(buffer.data(), size), packet.md5);
        }
        const Located expected = positionOf(packet);
        const Located actual = locate(reader, publicTrackId, sampleId);
        EXPECT_EQ(actual.segmentId, expected.segmentId);
        EXPECT_EQ(actual.offset, expected.offset);
        EXPECT_EQ(info->sampleProperties[i].segmentId, expected.segmentId);
        EXPECT_EQ(info->sampleProperties[i].sampleType, packet.key ? 1u : 0u);
        DynArray<uint32_t> times;
        ASSERT_EQ(reader->getTimestampsOfSample(publicTrackId, sampleId, times), 0);
        if (packet.discard || !packet.hasPts) {
            EXPECT_EQ(times.size, 0u);
        } else {
            ASSERT_GE(times.size, 1u);
            if (!shiftKnown) {
                shift = probe.milliseconds(packet) - int64_t(times[0]);
                shiftKnown = true;
                EXPECT_GE(shift, 0);
            }
            if (timing == Times::Exact) {
                EXPECT_EQ(int64_t(times[0]), probe.milliseconds(packet));
            } else {
                // The shift is known to the millisecond only: each side truncates on its own.
                EXPECT_NEAR(double(int64_t(times[0]) + shift), double(probe.milliseconds(packet)), 1.0);
            }
            EXPECT_EQ(info->sampleProperties[i].earliestTimestamp, times[0]);
        }
    }
}

void expectDecoderConfigurationMatches(
    const ReaderPtr& reader, uint32_t publicTrackId, const ProbeStream& probe)
{
    SCOPED_TRACE("decoder configuration of track " + std::to_string(publicTrackId));
    VMF::FourCC codeType;
    ASSERT_EQ(reader->getDecoderCodeType(publicTrackId, 0, codeType), 0);
    const std::string code = fourCCText(codeType);
    std::map<uint32_t, std::vector<uint8_t>> expected;
    if (code == "avc1") {
        expected = parameterSetsOf(probe.extradata, false);
    } else if (code == "hvc1" || code == "hev1") {
        expected = parameterSetsOf(probe.extradata, true);
    } else if (code == "mp4a") {
        expected[35] = probe.extradata;
    } else {
        return;
    }
    DynArray<VMF::DecoderSpecificInfo> infos;
    ASSERT_EQ(reader->getDecoderConfiguration(publicTrackId, 0, infos), 0);
    std::map<uint32_t, std::vector<uint8_t>> actual;
    for (const auto& info : infos) {
        actual[info.decSpecInfoType].assign(info.decSpecInfoData.begin(), info.decSpecInfoData.end());
    }
    EXPECT_EQ(actual, expected);
}

// Every track and sample of a whole file against ffprobe.
void expectFileMatches(const std::string& path, Times timing = Times::Exact)
{
    SCOPED_TRACE(path);
    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(path.c_str()), 0);
    const std::map<uint32_t, ProbeStream> streams = probeStreams(path);
    ASSERT_FALSE(streams.empty());
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    EXPECT_EQ(tracks.size, streams.size());
    for (const auto& [trackId, probe] : streams) {
        expectTrackMatches(
            reader, trackId, probe,
            [](const ProbePacket& p) {
                return Located { 0, p.pos };
            },
            timing);
        expectDecoderConfigurationMatches(reader, trackId, probe);
    }
}

class MovieFileTest : public ::testing::TestWithParam<const char*> { };

TEST_P(MovieFileTest, EverySampleMatchesFfprobe)
{
    expectFileMatches(mediaDir() + "/" + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, MovieFileTest,
    ::testing::Values("plain.mp4", "faststart.mp4", "hevc.mp4", "hev1.mp4", "edit_cut.mp4",
        "edit_delayed.mp4", "negative_cts.mp4", "frag_empty_moov.mp4", "frag_default_base_moof.mp4",
        "frag_omit_tfhd_offset.mp4", "aac_5_1.m4a", "two_audio.mp4"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        std::string name = param.param;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
        return name;
    });

TEST(MovieFiles, FfprobeShiftsTheTimesOfSomeFragmentedFiles)
{
    // ffprobe times smooth-streaming fragments by their own time boxes, which the reader does not
    // read, and moves fragments with negative composition offsets later by the largest of them.
    expectFileMatches(mediaDir() + "/plain.ismv", Times::ShiftedByFfprobe);
    expectFileMatches(mediaDir() + "/frag_negative_cts.mp4", Times::ShiftedByFfprobe);
}

// The alternate group field of each "tkhd" of a file, in file order, and its byte positions.
std::vector<std::pair<size_t, uint16_t>> alternateGroups(const std::vector<uint8_t>& file)
{
    std::vector<std::pair<size_t, uint16_t>> groups;
    for (size_t at = 4; at + 4 <= file.size(); ++at) {
        if (std::equal(file.begin() + long(at), file.begin() + long(at + 4), "tkhd")) {
            const size_t field = at + 8 + (file[at + 4] == 1 ? 32 : 20) + 10;
            groups.emplace_back(field, uint16_t(file.at(field) << 8 | file.at(field + 1)));
        }
    }
    return groups;
}

TEST(MovieFiles, TwoAudioTracksAreAlternatesOfEachOther)
{
    // ffmpeg gives the two sound tracks groups 1 and 2: the reader reports them as they stand.
    std::vector<uint8_t> file = readFile(mediaDir() + "/two_audio.mp4");
    const auto groups = alternateGroups(file);
    ASSERT_EQ(groups.size(), 3u);
    {
        ReaderPtr reader = makeReader();
        MemoryStream stream(file);
        ASSERT_EQ(reader->initialize(&stream), 0);
        DynArray<VMF::TrackInformation> tracks;
        ASSERT_EQ(reader->getTrackInformations(tracks), 0);
        ASSERT_EQ(tracks.size, 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tracks[i].alternateGroupId, groups[i].second);
        }
    }
    // In one group they list each other.
    file[groups[2].first] = 0;
    file[groups[2].first + 1] = 1;
    file[groups[1].first] = 0;
    file[groups[1].first + 1] = 1;
    ReaderPtr reader = makeReader();
    MemoryStream stream(file);
    ASSERT_EQ(reader->initialize(&stream), 0);
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    ASSERT_EQ(tracks.size, 3u);
    EXPECT_EQ(tracks[1].alternateGroupId, 1u);
    EXPECT_EQ(tracks[2].alternateGroupId, 1u);
    ASSERT_EQ(tracks[1].alternateTrackIds.size, 1u);
    EXPECT_EQ(tracks[1].alternateTrackIds[0], tracks[2].trackId);
    EXPECT_EQ(tracks[2].alternateTrackIds[0], tracks[1].trackId);
    EXPECT_EQ(tracks[1].features, uint32_t(VMF::IsAudioTrack | VMF::HasAlternatives | VMF::HasSampleGroups));
    uint32_t features = 0;
    ASSERT_EQ(reader->getFileFeatures(features, 0), 0);
    EXPECT_EQ(features, uint32_t(VMF::HasAlternateTracks));
}

} // namespace
