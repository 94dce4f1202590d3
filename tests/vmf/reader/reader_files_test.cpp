// The reader on files made by ffmpeg (whole files, fragmented files, DASH segments and a movie
// with a timed-metadata track added here), compared with ffprobe sample by sample: bytes (MD5),
// sizes, offsets, sync flags and presentation times, and the decoder configurations.
#include "movie_builder.h"
#include "probe.h"
#include "reader_support.h"
#include "tests/support/shift_decode_times.h"

#include "vmf/boxes/MovieBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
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
    // ffprobe leaves out the sound samples of a cut that lie long before its edit: the track's
    // first ones, decoded and not shown.
    ASSERT_GE(info->sampleProperties.size, probe.packets.size());
    const uint32_t unlisted = uint32_t(info->sampleProperties.size - probe.packets.size());
    for (uint32_t i = 0; i < unlisted; ++i) {
        EXPECT_EQ(info->sampleProperties[i].sampleType, 2u) << "sample " << i << " that ffprobe leaves out";
    }
    std::vector<char> buffer;
    int64_t shift = 0;
    bool shiftKnown = timing == Times::Exact;
    for (uint32_t k = 0; k < probe.packets.size(); ++k) {
        const uint32_t i = unlisted + k;
        SCOPED_TRACE("sample " + std::to_string(i));
        const ProbePacket& packet = probe.packets[k];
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
        DynArray<uint32_t> times;
        ASSERT_EQ(reader->getTimestampsOfSample(publicTrackId, sampleId, times), 0);
        // A packet that ends before the presentation starts is not shown: ffprobe marks it
        // discarded in movie boxes but not in fragments. It is decoded and not output, type 2.
        // (ffprobe gives a fragment's first sample no duration where the decode times jump.)
        const bool shown
            = !(packet.discard || !packet.hasPts || (packet.pts < 0 && packet.pts + packet.duration <= 0));
        EXPECT_EQ(info->sampleProperties[i].sampleType, !shown ? 2u : packet.key ? 1u : 0u);
        if (!shown) {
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
        "frag_omit_tfhd_offset.mp4", "frag_separate_moof.mp4", "aac_5_1.m4a", "two_audio.mp4", "cut_3s.mp4",
        "cut_7s.mp4", "cut_3s_frag.mp4"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        std::string name = param.param;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
        return name;
    });

// A second sound track in AC-3, Opus or ALAC, and a subtitle track of a fragmented movie, are left
// out; the video and AAC tracks match ffprobe as in the movie without them.
TEST(MovieFiles, TracksThePlayerCannotPlayAreLeftOut)
{
    for (const char* name : { "sound_ac3.mp4", "sound_opus.mp4", "sound_alac.mp4", "frag_subtitle.mp4" }) {
        SCOPED_TRACE(name);
        const std::string path = mediaDir() + "/" + name;
        ReaderPtr reader = makeReader();
        ASSERT_EQ(reader->initialize(path.c_str()), 0);
        const std::map<uint32_t, ProbeStream> streams = probeStreams(path);
        ASSERT_EQ(streams.size(), 3u);
        DynArray<VMF::TrackInformation> tracks;
        ASSERT_EQ(reader->getTrackInformations(tracks), 0);
        ASSERT_EQ(tracks.size, 2u);
        for (const VMF::TrackInformation& track : tracks) {
            expectTrackMatches(reader, track.trackId, streams.at(track.trackId),
                [](const ProbePacket& p) { return Located { 0, p.pos }; });
            expectDecoderConfigurationMatches(reader, track.trackId, streams.at(track.trackId));
        }
        EXPECT_EQ(tracks[0].features, uint32_t(VMF::IsVideoTrack));
        EXPECT_EQ(tracks[1].features & VMF::IsAudioTrack, uint32_t(VMF::IsAudioTrack));
    }
}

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
    auto tracksOf = [](const std::vector<uint8_t>& bytes) {
        ReaderPtr reader = makeReader();
        MemoryStream stream(bytes);
        EXPECT_EQ(reader->initialize(&stream), 0);
        DynArray<VMF::TrackInformation> tracks;
        EXPECT_EQ(reader->getTrackInformations(tracks), 0);
        return tracks;
    };
    DynArray<VMF::TrackInformation> tracks = tracksOf(file);
    ASSERT_EQ(tracks.size, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tracks[i].alternateGroupId, groups[i].second);
    }
    // In one group they list each other.
    file[groups[2].first] = 0;
    file[groups[2].first + 1] = 1;
    file[groups[1].first] = 0;
    file[groups[1].first + 1] = 1;
    tracks = tracksOf(file);
    ASSERT_EQ(tracks.size, 3u);
    EXPECT_EQ(tracks[1].alternateGroupId, 1u);
    EXPECT_EQ(tracks[2].alternateGroupId, 1u);
    ASSERT_EQ(tracks[1].alternateTrackIds.size, 1u);
    EXPECT_EQ(tracks[1].alternateTrackIds[0], tracks[2].trackId);
    EXPECT_EQ(tracks[2].alternateTrackIds[0], tracks[1].trackId);
    EXPECT_EQ(tracks[1].features, uint32_t(VMF::IsAudioTrack | VMF::HasAlternatives | VMF::HasSampleGroups));
}

Bytes fileBytes(const std::string& path)
{
    return readFile(path);
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// One DASH representation: its initialization segment and media segments as ffmpeg wrote them.
struct Representation {
    Bytes init;
    std::vector<Bytes> chunks;
};

Representation representation(int index)
{
    Representation result;
    const std::string dir = mediaDir() + "/dash/";
    result.init = fileBytes(dir + "init-stream" + std::to_string(index) + ".m4s");
    for (int k = 1;; ++k) {
        char name[64];
        std::snprintf(name, sizeof(name), "chunk-stream%d-%05d.m4s", index, k);
        Bytes chunk = fileBytes(dir + name);
        if (chunk.empty()) {
            break;
        }
        result.chunks.push_back(std::move(chunk));
    }
    return result;
}

// ffprobe's view of a file whose decode times were moved `seconds` later, moved back, and counted
// from `base` (in baseScale units, before the shift): in each stream's own units, rounded down.
std::map<uint32_t, ProbeStream> probeShifted(
    const std::string& path, uint64_t seconds, uint64_t base = 0, uint32_t baseScale = 1)
{
    std::map<uint32_t, ProbeStream> streams = probeStreams(path);
    for (auto& [trackId, stream] : streams) {
        EXPECT_EQ(stream.timeBaseNum, 1);
        const int64_t shift
            = int64_t(seconds) * stream.timeBaseDen + int64_t(base * stream.timeBaseDen / baseScale);
        for (ProbePacket& packet : stream.packets) {
            packet.pts -= shift;
        }
    }
    return streams;
}

enum class Arrival { InOrder, Reversed, Shuffled };

const char* arrivalName(Arrival arrival)
{
    return arrival == Arrival::InOrder ? "in order" : arrival == Arrival::Reversed ? "reversed" : "shuffled";
}

// Both representations of the DASH movie into one reader, from media segment `from` on (where a
// player joining the stream there starts), their media segments arriving in order, reversed or
// shuffled, against ffprobe on each representation's concatenation; every decode time moved
// `seconds` later when asked. Both count from one time: the earliest first decode time read.
// `alter` changes each representation's bytes first.
void expectRepresentationsMatch(Arrival arrival, uint64_t seconds = 0, size_t from = 0,
    const std::function<void(Representation&)>& alter = {})
{
    Representation representations[] = { representation(0), representation(1) };
    if (alter) {
        for (Representation& r : representations) {
            alter(r);
        }
    }
    uint64_t base = 0;
    uint32_t baseScale = 0;
    for (Representation& r : representations) {
        ASSERT_LT(from, r.chunks.size());
        r.chunks.erase(r.chunks.begin(), r.chunks.begin() + long(from));
        const shifted::TimeScales scales = shifted::timeScalesOf(r.init);
        ASSERT_EQ(scales.size(), 1u);
        const uint64_t start = shifted::firstDecodeTime(r.chunks.front());
        const uint32_t scale = scales.begin()->second;
        if (baseScale == 0 || start * baseScale < base * scale) {
            base = start;
            baseScale = scale;
        }
        if (seconds != 0) {
            for (Bytes& chunk : r.chunks) {
                chunk = shifted::shiftDecodeTimes(chunk, seconds, scales);
            }
        }
    }
    ReaderPtr reader = makeReader();
    std::vector<std::unique_ptr<MemoryStream>> streams;
    // (representation, chunk) in arrival order.
    std::vector<std::pair<int, size_t>> arrivals;
    for (int r = 0; r < 2; ++r) {
        streams.push_back(std::make_unique<MemoryStream>(representations[r].init));
        ASSERT_EQ(reader->parseInitializationSegment(streams.back().get(), uint32_t(r + 1)), 0);
        for (size_t k = 0; k < representations[r].chunks.size(); ++k) {
            arrivals.emplace_back(r, k);
        }
    }
    if (arrival == Arrival::Reversed) {
        std::reverse(arrivals.begin(), arrivals.end());
    } else if (arrival == Arrival::Shuffled) {
        std::mt19937 random(7);
        std::shuffle(arrivals.begin(), arrivals.end(), random);
    }
    for (const auto& [r, k] : arrivals) {
        streams.push_back(std::make_unique<MemoryStream>(representations[r].chunks[k]));
        ASSERT_EQ(
            reader->parseSegment(streams.back().get(), uint32_t(r + 1), uint32_t(100 * (r + 1) + k)), 0);
    }
    for (int r = 0; r < 2; ++r) {
        const Bytes whole = [&] {
            Bytes all = representations[r].init;
            for (const Bytes& chunk : representations[r].chunks) {
                all.insert(all.end(), chunk.begin(), chunk.end());
            }
            return all;
        }();
        const std::string path = ::testing::TempDir() + "/dash_representation_" + std::to_string(r) + "_"
            + std::to_string(int(arrival)) + "_" + std::to_string(seconds) + "_" + std::to_string(from) + "_"
            + (alter ? "altered_" : "") + std::to_string(getpid()) + ".mp4";
        writeBytes(path, whole);
        const std::map<uint32_t, ProbeStream> probe = probeShifted(path, seconds, base, baseScale);
        ASSERT_EQ(probe.size(), 1u);
        // ffprobe's positions lie in the concatenation; each chunk starts after the ones before it.
        std::vector<uint64_t> starts;
        uint64_t at = representations[r].init.size();
        for (const Bytes& chunk : representations[r].chunks) {
            starts.push_back(at);
            at += chunk.size();
        }
        const uint32_t trackId = (uint32_t(r + 1) << 16) | probe.begin()->first;
        expectTrackMatches(reader, trackId, probe.begin()->second, [&](const ProbePacket& packet) {
            size_t k
                = size_t(std::upper_bound(starts.begin(), starts.end(), packet.pos) - starts.begin()) - 1;
            return Located { uint32_t(100 * (r + 1) + k), packet.pos - starts[k] };
        });
        expectDecoderConfigurationMatches(reader, trackId, probe.begin()->second);
        std::remove(path.c_str());
    }
}

TEST(DashSegments, InAnyOrderMatchFfprobeOnTheConcatenatedRepresentation)
{
    for (Arrival arrival : { Arrival::InOrder, Arrival::Reversed, Arrival::Shuffled }) {
        SCOPED_TRACE(arrivalName(arrival));
        expectRepresentationsMatch(arrival);
    }
}

// ffmpeg's fragmented movies and DASH segments as a capture timed from far past 0 has them: every
// decode time moved later by whole seconds (from the epoch, or to 1.296 s before 2^32 ms). Read,
// they count from the earliest first decode time of all that was read, whatever order it came
// in: each sample as ffprobe gives it, minus the shift.
TEST(MovieFiles, ARecordingTimedFromFarPastZeroReadsAsFromZero)
{
    for (uint64_t seconds : { 1700000000ull, 4294966ull }) {
        SCOPED_TRACE(seconds);
        // The fragmented movie; and the one with each track in movie fragments of its own, where
        // the picture's fragments come first and start a second after the sound's.
        for (const bool separate : { false, true }) {
            SCOPED_TRACE(separate ? "separate movie fragments, the sound first" : "fragmented movie");
            const std::string path = ::testing::TempDir() + "/frag_from_" + std::to_string(seconds) + "_"
                + std::to_string(separate) + "_" + std::to_string(getpid()) + ".mp4";
            const Bytes file
                = fileBytes(mediaDir() + (separate ? "/frag_separate_moof.mp4" : "/frag_empty_moov.mp4"));
            const std::map<uint32_t, uint64_t> secondsOfTrack
                = { { 1, seconds + (separate ? 1 : 0) }, { 2, seconds } };
            writeBytes(path, shifted::shiftDecodeTimes(file, secondsOfTrack, shifted::timeScalesOf(file)));
            ReaderPtr reader = makeReader();
            ASSERT_EQ(reader->initialize(path.c_str()), 0);
            const std::map<uint32_t, ProbeStream> streams = probeShifted(path, seconds);
            ASSERT_EQ(streams.size(), 2u);
            for (const auto& [trackId, probe] : streams) {
                expectTrackMatches(reader, trackId, probe, [](const ProbePacket& p) {
                    return Located { 0, p.pos };
                });
            }
            std::remove(path.c_str());
        }
        for (Arrival arrival : { Arrival::InOrder, Arrival::Reversed, Arrival::Shuffled }) {
            SCOPED_TRACE(arrivalName(arrival));
            expectRepresentationsMatch(arrival, seconds);
        }
        // Joined at the second segment, the sound's starts 40 ms before the picture's: the picture
        // counts from there too.
        for (Arrival arrival : { Arrival::InOrder, Arrival::Reversed }) {
            SCOPED_TRACE(std::string("from the second segment, ") + arrivalName(arrival));
            expectRepresentationsMatch(arrival, seconds, 1);
        }
    }
}

// Stray bytes after the last box of ffmpeg's plain and fragmented movies are left alone: the
// reader answers as without them, and as ffprobe on the same file.
TEST(StrayBytes, AfterAMoviesLastBoxTheyAreLeftAlone)
{
    for (const char* name : { "plain.mp4", "frag_empty_moov.mp4" }) {
        SCOPED_TRACE(name);
        const Bytes movie = fileBytes(mediaDir() + "/" + name);
        MemoryStream plainStream(movie);
        ReaderPtr plain = makeReader();
        ASSERT_EQ(plain->initialize(&plainStream), 0);
        const std::string expected = answersOf(*plain);
        for (const auto& [tailName, tail] : strayTails()) {
            SCOPED_TRACE(tailName);
            MemoryStream stream(concat({ movie, tail }));
            ReaderPtr reader = makeReader();
            const int32_t result = reader->initialize(&stream);
            EXPECT_EQ(result, 0);
            if (result == 0) {
                EXPECT_EQ(answersOf(*reader), expected);
            }
        }
        const std::string path = ::testing::TempDir() + "/stray_" + std::to_string(getpid()) + "_" + name;
        writeBytes(path, concat({ movie, strayTails().back().second }));
        expectFileMatches(path);
        std::remove(path.c_str());
    }
}

// The same after each of ffmpeg's DASH segments, the initialization segment's included.
TEST(StrayBytes, AfterASegmentsLastBoxTheyAreLeftAlone)
{
    const Representation representations[] = { representation(0), representation(1) };
    auto answersWith = [&](const Bytes& tail) {
        ReaderPtr reader = makeReader();
        std::vector<std::unique_ptr<MemoryStream>> streams;
        for (uint32_t r = 0; r < 2; ++r) {
            streams.push_back(std::make_unique<MemoryStream>(concat({ representations[r].init, tail })));
            EXPECT_EQ(reader->parseInitializationSegment(streams.back().get(), r + 1), 0);
            for (size_t k = 0; k < representations[r].chunks.size(); ++k) {
                streams.push_back(
                    std::make_unique<MemoryStream>(concat({ representations[r].chunks[k], tail })));
                EXPECT_EQ(reader->parseSegment(streams.back().get(), r + 1, uint32_t(100 * (r + 1) + k)), 0);
            }
        }
        return answersOf(*reader, 1);
    };
    const std::string expected = answersWith({});
    for (const auto& [tailName, tail] : strayTails()) {
        SCOPED_TRACE(tailName);
        EXPECT_EQ(answersWith(tail), expected);
    }
}

// The root boxes of a file of 32-bit box sizes: offset and size of each, by type.
std::multimap<std::string, std::pair<size_t, size_t>> rootBoxes(const Bytes& bytes)
{
    std::multimap<std::string, std::pair<size_t, size_t>> boxes;
    for (size_t at = 0; at + 8 <= bytes.size();) {
        const size_t size = (size_t(bytes[at]) << 24) | (size_t(bytes[at + 1]) << 16)
            | (size_t(bytes[at + 2]) << 8) | bytes[at + 3];
        if (size < 8) {
            break;
        }
        boxes.emplace(std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8),
            std::make_pair(at, size));
        at += size;
    }
    return boxes;
}

// Damage done to the middle one of a file's root boxes of a type.
using Damage = std::function<Bytes(const Bytes&)>;

Damage atMiddleBox(const std::string& type, std::function<void(Bytes&, size_t, size_t)> change)
{
    return [type, change](const Bytes& file) {
        const auto boxes = rootBoxes(file);
        auto [first, last] = boxes.equal_range(type);
        const long count = std::distance(first, last);
        EXPECT_GT(count, 0) << type;
        Bytes damaged = file;
        if (count > 0) {
            const auto& [offset, size] = std::next(first, count / 2)->second;
            change(damaged, offset, size);
        }
        return damaged;
    };
}

Damage typeByteZeroed(const std::string& type)
{
    return atMiddleBox(type, [](Bytes& file, size_t offset, size_t) { file[offset + 6] = 0; });
}

Damage sizeLessBy(const std::string& type, size_t less)
{
    return atMiddleBox(type, [less](Bytes& file, size_t offset, size_t size) {
        for (int i = 0; i < 4; ++i) {
            file[offset + size_t(i)] = uint8_t((size - less) >> (24 - 8 * i));
        }
    });
}

// A box of a type that is no printable text, as QuickTime's "\xA9"-named items, after the box.
Damage junkBoxAfter(const std::string& type)
{
    return atMiddleBox(type, [](Bytes& file, size_t offset, size_t size) {
        const Bytes junk = concat({ { 0, 0, 0, 16, 0xA9, 'x', 'y', 'z' }, Bytes(8, 0x5A) });
        file.insert(file.begin() + long(offset + size), junk.begin(), junk.end());
    });
}

// A damaged box in a file's middle costs that box alone: ffmpeg's plain, fragmented and DASH
// files with a box's type byte zeroed, a size made short or a box of junk put in keep every
// sample that ffprobe keeps of the same damaged copy, read as it reads it.
TEST(DamagedFiles, KeepEverySampleFfprobeKeeps)
{
    const struct {
        const char* file;
        const char* damage;
        Damage apply;
    } files[] = {
        { "plain.mp4", "the media data's type", typeByteZeroed("mdat") },
        { "plain.mp4", "junk before the movie box", junkBoxAfter("mdat") },
        { "frag_empty_moov.mp4", "a middle fragment's type", typeByteZeroed("moof") },
        { "frag_empty_moov.mp4", "a middle media data's type", typeByteZeroed("mdat") },
        // The walk goes on inside the media data after it; ffprobe keeps what came before.
        { "frag_empty_moov.mp4", "a middle media data 1000 bytes short", sizeLessBy("mdat", 1000) },
        { "frag_separate_moof.mp4", "a middle fragment's type", typeByteZeroed("moof") },
        { "frag_default_base_moof.mp4", "junk between fragments", junkBoxAfter("mdat") },
    };
    for (const auto& row : files) {
        SCOPED_TRACE(std::string(row.file) + ", " + row.damage);
        const std::string path = ::testing::TempDir() + "/damaged_" + std::to_string(getpid()) + "_" + row.file;
        writeBytes(path, row.apply(fileBytes(mediaDir() + "/" + row.file)));
        expectFileMatches(path);
        std::remove(path.c_str());
    }
    // The second media segment of each DASH representation damaged.
    const struct {
        const char* damage;
        Damage apply;
    } segments[] = {
        { "its segment index's type", typeByteZeroed("sidx") },
        { "junk after its segment type", junkBoxAfter("styp") },
        { "its fragment's type", typeByteZeroed("moof") },
    };
    for (const auto& row : segments) {
        SCOPED_TRACE(std::string("DASH, ") + row.damage);
        expectRepresentationsMatch(
            Arrival::InOrder, 0, 0, [&](Representation& r) { r.chunks.at(1) = row.apply(r.chunks.at(1)); });
    }
}

// A copy of plain.mp4 with a timed-metadata track: a "urim" entry of the VR video kind with a
// "vrvC", describing the video track, and three samples in a media data box of its own.
Bytes withMetadataTrack(const Bytes& plain)
{
    size_t moovAt = 0;
    for (size_t at = 0; at + 8 <= plain.size();) {
        const uint32_t size
            = uint32_t(plain[at] << 24 | plain[at + 1] << 16 | plain[at + 2] << 8 | plain[at + 3]);
        if (std::equal(plain.begin() + long(at + 4), plain.begin() + long(at + 8), "moov")) {
            moovAt = at;
        }
        at += size;
    }
    const uint32_t moovSize = uint32_t(
        plain[moovAt] << 24 | plain[moovAt + 1] << 16 | plain[moovAt + 2] << 8 | plain[moovAt + 3]);
    TrackSpec metadata;
    metadata.id = 3;
    metadata.handler = "meta";
    metadata.width = 0;
    metadata.height = 0;
    metadata.entries = { urimEntry(kVideoUrn, vrvcBox({ 1, 2 })) };
    metadata.samples = { sampleBytes(7, 0, 12), sampleBytes(7, 1, 20), sampleBytes(7, 2, 16) };
    metadata.durations = { { 3, 1000 } };
    metadata.references = { { "cdsc", { 1 } } };
    auto moovWith = [&](uint64_t dataStart) {
        BoxBytes trak;
        writeTrack(trak, metadata, dataStart);
        Bytes moov(plain.begin() + long(moovAt), plain.begin() + long(moovAt + moovSize));
        moov.insert(moov.end(), trak.bytes().begin(), trak.bytes().end());
        const uint32_t size = uint32_t(moov.size());
        for (int i = 0; i < 4; ++i) {
            moov[i] = uint8_t(size >> (24 - 8 * i));
        }
        MovieBox movie;
        BitStream in(moov.data(), moov.size());
        movie.parseBox(in);
        BitStream out;
        movie.writeBox(out);
        return Bytes(out.data(), out.data() + out.getSize());
    };
    const uint64_t moovBytes = moovWith(0).size();
    const Bytes moov = moovWith(moovAt + moovBytes + 8);
    BoxBytes data;
    data.open("mdat");
    for (const Bytes& sample : metadata.samples) {
        data.raw(sample);
    }
    data.close();
    return concat({ Bytes(plain.begin(), plain.begin() + long(moovAt)), moov, data.bytes() });
}

TEST(MovieFiles, ATimedMetadataTrackAddedToAMovie)
{
    const std::string path = ::testing::TempDir() + "/plain_with_metadata.mp4";
    writeBytes(path, withMetadataTrack(fileBytes(mediaDir() + "/plain.mp4")));
    const std::map<uint32_t, ProbeStream> streams = probeStreams(path);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams.at(3).codecType, "data");
    EXPECT_EQ(streams.at(3).packets.size(), 3u);
    expectFileMatches(path);

    ReaderPtr reader = makeReader();
    ASSERT_EQ(reader->initialize(path.c_str()), 0);
    DynArray<VMF::TrackInformation> tracks;
    ASSERT_EQ(reader->getTrackInformations(tracks), 0);
    ASSERT_EQ(tracks.size, 3u);
    EXPECT_EQ(tracks[0].vrFeatures, uint32_t(VMF::HasVRVideoMetadata));
    EXPECT_EQ(tracks[2].features, uint32_t(VMF::IsMetadataTrack));
    EXPECT_EQ(tracks[2].vrFeatures, uint32_t(VMF::IsVRVideoMetadataTrack));
    DynArray<uint16_t> types;
    ASSERT_EQ(reader->getPropertyVRVideoConfig(3, 2, types), 0);
    EXPECT_EQ(std::vector<uint16_t>(types.begin(), types.end()), (std::vector<uint16_t> { 1, 2 }));
    DynArray<VMF::TimestampIDPair> times;
    ASSERT_EQ(reader->getTrackTimestamps(3, times), 0);
    ASSERT_EQ(times.size, 3u);
    EXPECT_EQ(times[2].timeStamp, 2000u);
    uint32_t features = 0;
    ASSERT_EQ(reader->getFileFeatures(features, 0), 0);
    // ffmpeg puts the sound track in alternate group 1.
    EXPECT_EQ(features, uint32_t(VMF::HasVRVideoTracks | VMF::HasAlternateTracks));
    std::remove(path.c_str());
}

} // namespace
