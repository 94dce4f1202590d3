// The MP4 parser and stream manager over movies made by ffmpeg, with the platform decoder: the
// streams and default layouts each movie gets, formats against ffprobe, seeks against ffprobe's
// packet list, and a yaw sweep over four alternate tracks switching at their sync samples.
#include "MediaStreamManager.h"
#include "VideoStreamAltGroup.h"

#include "movie_support.h"
#include "tests/vmf/reader/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using mediatest::ManagerScope;
using mediatest::mediaUri;

struct Record {
    uint8_t sourceId;
    int type; // 0: image-source record (equirectangular), 1: cube map
    uint8_t eye;
    float rect[4]; // image-source records only
};

struct OpenCase {
    const char* file;
    KVR::Error result;
    std::vector<std::vector<uint8_t>> sources; // per video entry
    size_t audio;
    std::vector<Record> records;
};

KVR::VideoMetadataContainer* containerOf(KVR::MetadataParser::ImageSourceMap& map, uint8_t sourceId)
{
    for (auto& entry : map) {
        if (entry.first == sourceId)
            return entry.second;
    }
    return nullptr;
}

std::vector<uint8_t> sourcesOf(const KVR::VideoStream* stream)
{
    return std::vector<uint8_t>(stream->getSources().begin(), stream->getSources().end());
}

TEST(ParserFiles, EachMovieOpensWithItsStreamsAndLayout)
{
    const Record mono { 0, 0, 1, { 0, 0, 384, 192 } };
    const Record cube { 0, 1, 1, {} };
    const OpenCase cases[] = {
        { "movie_TB.mp4", KVR::OK, { { 0, 1 } }, 1,
            { { 0, 0, 1, { 0, 0, 384, 96 } }, { 1, 0, 2, { 0, 96, 384, 96 } } } },
        { "movie_LR.mp4", KVR::OK, { { 0, 1 } }, 1,
            { { 0, 0, 1, { 0, 0, 192, 192 } }, { 1, 0, 2, { 192, 0, 192, 192 } } } },
        { "movie_M.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        { "movie_MC.mp4", KVR::OK, { { 0 } }, 1, { cube } },
        { "plain.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        { "plain.vexoprw", KVR::OK, { { 0 } }, 1, { mono } },
        { "video_only.mp4", KVR::OK, { { 0 } }, 0, { mono } },
        // Square and untagged: top-bottom stereo.
        { "square.mp4", KVR::OK, { { 0, 1 } }, 0,
            { { 0, 0, 1, { 0, 0, 2048, 1024 } }, { 1, 0, 2, { 0, 1024, 2048, 1024 } } } },
        // One eye per track.
        { "movie_2LR.mp4", KVR::OK, { { 0 }, { 1 } }, 1, { mono, { 1, 0, 2, { 0, 0, 384, 192 } } } },
        // The HEVC track gets no decoder and no stream.
        { "hevc_avc.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        // The track header's size, not the coded one.
        { "wide_sar.mp4", KVR::OK, { { 0 } }, 0, { { 0, 0, 1, { 0, 0, 768, 192 } } } },
        { "cube_MRC.mp4", KVR::OK, { { 0 } }, 0, { cube } },
        // Tracks the player does not play are left out: a second sound track, subtitles.
        { "sound_ac3.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        { "sound_opus.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        { "sound_alac.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        { "frag_subtitle.mp4", KVR::OK, { { 0 } }, 1, { mono } },
        // No video left to show.
        { "hevc.mp4", KVR::NOT_AVAILABLE, {}, 0, {} },
        { "yuv422.mp4", KVR::NOT_AVAILABLE, {}, 0, {} },
        { "mpeg4_video.mp4", KVR::NOT_AVAILABLE, {}, 1, {} },
        { "missing.mp4", KVR::FILE_NOT_FOUND, {}, 0, {} },
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.file);
        ManagerScope scope;
        KVR::MediaStreamManager& manager = scope.manager();
        ASSERT_EQ(scope.open(mediaUri(c.file)), c.result);
        ASSERT_EQ(manager.getVideoStreams().getSize(), c.sources.size());
        EXPECT_EQ(manager.getAudioStreams().getSize(), c.audio);
        for (size_t i = 0; i < c.sources.size(); ++i) {
            const KVR::VideoStream* stream = manager.getVideoStreams()[i];
            EXPECT_EQ(sourcesOf(stream), c.sources[i]) << "entry " << i;
            EXPECT_NE(stream->getDecoder(), nullptr);
            EXPECT_EQ(stream->getFormat()->getCode(), VMF::FourCC("avc1"));
        }
        KVR::MetadataParser::ImageSourceMap& map = manager.getImageSourceMetadata();
        EXPECT_EQ(map.getSize(), c.records.size());
        for (const Record& expected : c.records) {
            SCOPED_TRACE(int(expected.sourceId));
            const KVR::VideoMetadataContainer* container = containerOf(map, expected.sourceId);
            ASSERT_NE(container, nullptr);
            ASSERT_EQ(container->getType(), expected.type);
            if (expected.type == 1) {
                EXPECT_EQ(container->getMetadata().projectionType, 6);
                EXPECT_EQ(container->getMetadata().eye, expected.eye);
                continue;
            }
            const KVR::ImageSourceMetadata0& record = container->getVexoPrwMetadata();
            EXPECT_EQ(record.lensKind, KVR::LensType::Equirectangular);
            EXPECT_EQ(record.eye, expected.eye);
            EXPECT_EQ(std::vector<float>(record.sourceRect, record.sourceRect + 4),
                std::vector<float>(expected.rect, expected.rect + 4));
        }
    }
}

TEST(ParserFiles, FormatsAgreeWithFfprobe)
{
    ManagerScope scope;
    ASSERT_EQ(scope.open(mediaUri("plain.mp4")), KVR::OK);
    const std::map<uint32_t, ProbeStream> probe = probeStreams(mediaDir() + "/plain.mp4");
    const KVR::MediaFormat* video = scope.manager().getVideoStreams()[0]->getFormat();
    const KVR::MediaFormat* audio = scope.manager().getAudioStreams()[0]->getFormat();
    EXPECT_EQ(KVR::StringCompare(video->getMimeType(), KVR::MIMETYPE_VIDEO_AVC), 1);
    EXPECT_EQ(KVR::StringCompare(audio->getMimeType(), KVR::MIMETYPE_AUDIO_AAC), 1);
    EXPECT_EQ(video->width(), 384);
    EXPECT_EQ(video->height(), 192);
    // The reader's duration ends about the last frame's presentation time.
    const ProbeStream& frames = probe.at(1);
    int64_t lastMs = 0;
    for (const ProbePacket& p : frames.packets)
        lastMs = std::max(lastMs, frames.milliseconds(p));
    EXPECT_NEAR(double(video->durationUs()), double(lastMs) * 1000, 34000.0);
    EXPECT_NEAR(video->frameRate(), 30.0, 1.0);
    // The parameter sets ffprobe shows, each behind a start code.
    const std::map<uint32_t, std::vector<uint8_t>> sets = parameterSetsOf(frames.extradata, false);
    const KVR::MediaFormat::ConfigRecords& records = video->getDecoderConfigInfoArray();
    ASSERT_EQ(records.size, 2u);
    for (const VMF::DecoderSpecificInfo& record : records) {
        EXPECT_EQ(std::vector<uint8_t>(record.decSpecInfoData.begin(), record.decSpecInfoData.end()),
            sets.at(record.decSpecInfoType));
    }
    EXPECT_EQ(audio->getDecoderConfigInfoArray().size, 1u);
}

// ffprobe's packets of one track in the reader's terms: times in milliseconds, sync flags, and
// (time, sample) pairs in presentation order.
struct Track {
    std::vector<uint32_t> ms;
    std::vector<bool> key;
    std::vector<std::pair<uint32_t, uint32_t>> shown;

    explicit Track(const ProbeStream& probe)
    {
        for (uint32_t i = 0; i < probe.packets.size(); ++i) {
            const ProbePacket& p = probe.packets[i];
            ms.push_back(uint32_t(probe.milliseconds(p)));
            key.push_back(p.key);
            if (!p.discard && p.hasPts && p.pts + p.duration > 0)
                shown.emplace_back(ms.back(), i);
        }
        std::sort(shown.begin(), shown.end());
    }
    // The first shown sample at or after timeMs; false when none.
    bool atOrAfter(uint32_t timeMs, std::pair<uint32_t, uint32_t>& found) const
    {
        const auto it = std::lower_bound(shown.begin(), shown.end(), std::make_pair(timeMs, 0u));
        if (it == shown.end())
            return false;
        found = *it;
        return true;
    }
    // The sync sample at or before a sample, or the next one after it (the reader's "next" of a
    // sync sample is the following one); all bits set when there is none.
    uint32_t sync(uint32_t sample, bool previous) const
    {
        const int64_t start = !previous && key[sample] ? int64_t(sample) + 1 : int64_t(sample);
        for (int64_t i = start; i >= 0 && i < int64_t(key.size()); i += previous ? -1 : 1) {
            if (key[size_t(i)])
                return uint32_t(i);
        }
        return UINT32_MAX;
    }
};

uint32_t nextSample(KVR::MediaStream* stream)
{
    uint32_t id = UINT32_MAX;
    stream->peekNextSample(id);
    return id;
}

TEST(ParserFiles, SeeksAgreeWithFfprobesPacketList)
{
    ManagerScope scope;
    KVR::MediaStreamManager& manager = scope.manager();
    ASSERT_EQ(scope.open(mediaUri("plain.mp4")), KVR::OK);
    const std::map<uint32_t, ProbeStream> probe = probeStreams(mediaDir() + "/plain.mp4");
    const Track video(probe.at(1));
    const Track audio(probe.at(2));
    KVR::MediaStream* videoStream = manager.getVideoStreams()[0];
    KVR::MediaStream* audioStream = manager.getAudioStreams()[0];
    const uint32_t lastMs = video.shown.back().first;
    std::mt19937 random(5);

    for (int k = 0; k < 50; ++k) {
        // Times across the movie, the first and last frames among them.
        const int64_t targetUs = k == 0 ? 0
            : k == 1                    ? int64_t(lastMs) * 1000
                                        : int64_t(random() % (lastMs * 1000));
        const bool previous = k % 2 == 0;
        SCOPED_TRACE("seekToUs " + std::to_string(targetUs) + (previous ? " previous" : " next"));
        std::pair<uint32_t, uint32_t> landing;
        ASSERT_TRUE(video.atOrAfter(uint32_t(targetUs / 1000), landing));
        int64_t timeUs = targetUs;
        const uint32_t sync = video.sync(landing.second, previous);
        const bool seeks
            = manager.seekToUs(timeUs, previous ? KVR::SeekSyncFrame::PREVIOUS : KVR::SeekSyncFrame::NEXT);
        // No sync sample after the last one.
        ASSERT_EQ(seeks, sync != UINT32_MAX);
        if (!seeks)
            continue;
        EXPECT_EQ(timeUs, int64_t(landing.first) * 1000);
        EXPECT_EQ(nextSample(videoStream), sync);
        std::pair<uint32_t, uint32_t> sound;
        ASSERT_TRUE(audio.atOrAfter(landing.first, sound));
        EXPECT_EQ(nextSample(audioStream), sound.second);
    }
    for (int k = 0; k < 50; ++k) {
        const int32_t frame = int32_t(k == 0 ? video.shown.size() - 1 : random() % video.shown.size());
        SCOPED_TRACE("seekToFrame " + std::to_string(frame));
        const uint32_t sync = video.sync(video.shown[size_t(frame)].second, true);
        int64_t timeUs = -1;
        ASSERT_TRUE(manager.seekToFrame(frame, timeUs));
        EXPECT_EQ(timeUs, int64_t(video.ms[sync]) * 1000); // the sync sample's own time
        EXPECT_EQ(nextSample(videoStream), sync);
        std::pair<uint32_t, uint32_t> sound;
        ASSERT_TRUE(audio.atOrAfter(video.ms[sync], sound));
        EXPECT_EQ(nextSample(audioStream), sound.second);
    }

    // Into the last frame's span and to its end: on the last frame, decoded from the sync sample
    // before it.
    const ProbeStream& frames = probe.at(1);
    const ProbePacket& lastFrame = frames.packets[video.shown.back().second];
    const uint32_t spanMs = uint32_t(lastFrame.duration * 1000 * frames.timeBaseNum / frames.timeBaseDen);
    for (const uint32_t targetMs : { lastMs + 1, lastMs + spanMs }) {
        SCOPED_TRACE("seekToUs " + std::to_string(targetMs) + " ms, after the last frame's start");
        int64_t timeUs = int64_t(targetMs) * 1000;
        ASSERT_TRUE(manager.seekToUs(timeUs, KVR::SeekSyncFrame::PREVIOUS));
        EXPECT_EQ(timeUs, int64_t(lastMs) * 1000);
        EXPECT_EQ(nextSample(videoStream), video.sync(video.shown.back().second, true));
    }
    // Past the last frame's end (beyond the millisecond that whole milliseconds leave open):
    // refused, sound where it was.
    const uint32_t audioBefore = nextSample(audioStream);
    const uint32_t videoBefore = nextSample(videoStream);
    int64_t timeUs = int64_t(lastMs + spanMs + 2) * 1000;
    EXPECT_FALSE(manager.seekToUs(timeUs, KVR::SeekSyncFrame::PREVIOUS));
    EXPECT_FALSE(manager.seekToFrame(int32_t(video.shown.size()), timeUs));
    EXPECT_EQ(nextSample(audioStream), audioBefore);
    EXPECT_EQ(nextSample(videoStream), videoBefore);
    // 80 minutes do not wrap into 32 bits on the way.
    timeUs = 4'800'000'000;
    EXPECT_FALSE(manager.seekToUs(timeUs, KVR::SeekSyncFrame::PREVIOUS));
    EXPECT_EQ(timeUs, 4'800'000'000);
}

TEST(ParserFiles, AYawSweepSwitchesAlternatesAtTheirSyncSamples)
{
    ManagerScope scope;
    KVR::MediaStreamManager& manager = scope.manager();
    ASSERT_EQ(scope.open(mediaUri("cube_MRC.mp4")), KVR::OK);
    ASSERT_EQ(manager.getVideoStreams().getSize(), 1u);
    ASSERT_TRUE(manager.getVideoStreams()[0]->hasAlternates());
    auto* group = static_cast<KVR::VideoStreamAltGroup*>(manager.getVideoStreams()[0]);
    ASSERT_EQ(group->getNrAltStreams(), 4);
    const std::map<uint32_t, ProbeStream> probe = probeStreams(mediaDir() + "/cube_MRC.mp4");

    // Only the group holds a decoder: one more fits in the pool of two, a second does not.
    ASSERT_NE(group->getDecoder(), nullptr);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(group->getAltStream(i)->getDecoder(), nullptr);
    KVR::VideoDecoder* spare = KVR::VideoDecoder::createDecoder(group->getFormat());
    EXPECT_NE(spare, nullptr);
    EXPECT_EQ(KVR::VideoDecoder::createDecoder(group->getFormat()), nullptr);
    KVR::VideoDecoder::deleteDecoder(spare);

    // The head turns after so many packets; each turn but the first leaves the current viewport,
    // and each switch has time to happen before the next turn.
    const std::pair<float, int> turns[]
        = { { 0.0f, 4 }, { 30.0f, 4 }, { 100.0f, 18 }, { 200.0f, 18 }, { 270.0f, 18 }, { 350.0f, 30 } };
    struct Switch {
        int32_t alternate;
        int64_t timeUs;
    };
    std::vector<Switch> switches;
    int64_t switchUs = -1;
    int32_t alternate = 0;
    size_t packets = 0;
    for (const auto& [yaw, count] : turns) {
        for (int n = 0; n < count; ++n) {
            // As the provider's loop does it on every pass.
            if (group->setYaw(yaw)) {
                if (KVR::VideoStream* found = group->findStream(yaw)) {
                    const int64_t ms = manager.findAndSeekSyncFrameMs(
                        uint32_t(manager.getNextVideoTimestampUs() / 1000), found, KVR::SeekSyncFrame::NEXT);
                    switchUs = ms < 0 ? -1 : ms * 1000;
                }
            }
            if (switchUs >= 0 && manager.getNextVideoTimestampUs() >= switchUs) {
                EXPECT_TRUE(group->switchStream(switchUs));
                for (int32_t i = 0; i < 4; ++i) {
                    if (group->getAltStream(i) == group->getCurrentStream() && i != alternate) {
                        alternate = i;
                        switches.push_back({ i, switchUs });
                    }
                }
                switchUs = -1;
            }
            KVR::VMFMediaPacket* packet = manager.getNextFrame(group);
            if (!packet)
                break; // the end of the movie
            const ProbeStream& track = probe.at(group->getCurrentStream()->getTrackId());
            const ProbePacket& expected = track.packets.at(packet->getSampleId());
            // Each packet is the current alternate's own sample.
            EXPECT_EQ(md5Hex(reinterpret_cast<const char*>(packet->getData()), packet->getDataSize()),
                expected.md5);
            if (!switches.empty() && switches.back().timeUs == packet->getPresentationTimeUs()
                && switches.back().alternate == alternate) {
                EXPECT_TRUE(expected.key) << "switch to alternate " << alternate << " at a non-sync sample";
            }
            group->popFirstFilledPacket();
            group->returnEmptyPacket(packet);
            ++packets;
        }
    }
    EXPECT_GT(packets, 80u);
    // Viewports by track id: 45-135 is the fourth track, 135-225 the third, 225-315 the second.
    ASSERT_EQ(switches.size(), 4u);
    const int32_t expectedOrder[] = { 3, 2, 1, 0 };
    for (size_t i = 0; i < switches.size(); ++i) {
        EXPECT_EQ(switches[i].alternate, expectedOrder[i]);
        const ProbeStream& track = probe.at(group->getAltStream(switches[i].alternate)->getTrackId());
        bool atSync = false;
        for (const ProbePacket& p : track.packets)
            atSync = atSync || (p.key && track.milliseconds(p) * 1000 == switches[i].timeUs);
        EXPECT_TRUE(atSync) << "switch " << i;
    }

    // The render side learns of the last switch once the clock reaches it, and the cube map turns
    // to the new viewport (315 to 45: yaw 0).
    const int64_t last = switches.back().timeUs;
    EXPECT_FALSE(group->isMetadataUpdated(last - 1));
    EXPECT_TRUE(group->isMetadataUpdated(last));
    EXPECT_FALSE(group->isMetadataUpdated(last));
    KVR::VideoMetadataContainer* cube = containerOf(manager.getImageSourceMetadata(), 0);
    ASSERT_NE(cube, nullptr);
    cube->getMetadata().cubemapYaw = 123.0f;
    EXPECT_EQ(manager.updateVideoMetadata(group), KVR::OK);
    EXPECT_EQ(cube->getMetadata().cubemapYaw, 0.0f);
}

} // namespace
