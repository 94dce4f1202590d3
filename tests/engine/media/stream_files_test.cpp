// Media streams over movies made by ffmpeg, read through the file reader: per track the streams'
// (time, sample id) pairs, sync flags, frame counts and time searches agree with ffprobe's packet
// list, and the formats built from the reader's answers hold ffprobe's decoder configurations.
#include "AudioStream.h"
#include "MediaStream.h"
#include "VideoStream.h"

#include "tests/vmf/reader/probe.h"

#include <kvr/MemorySystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Closes the reader before destroying it; unique_ptr skips this for a null pointer.
struct ReaderDeleter {
    void operator()(VMF::VMFFileReaderInterface* reader) const
    {
        reader->close();
        VMF::VMFFileReaderInterface::destroy(reader);
    }
};
using Reader = std::unique_ptr<VMF::VMFFileReaderInterface, ReaderDeleter>;

// Hands a stream made by KVR::newStream back through KVR::deleteStream.
struct StreamDeleter {
    void operator()(KVR::MediaStream* stream) const { KVR::deleteStream(stream); }
};
using Stream = std::unique_ptr<KVR::MediaStream, StreamDeleter>;

// Each parameter names a movie under mediaDir(); SetUp opens it with the reader and with ffprobe,
// and the tests pair the two by track id.
class StreamFiles : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // TearDown destroys the memory system only after the reader is reset, so the reader's
        // allocations are released while it stands.
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
        m_path = mediaDir() + "/" + GetParam();
        m_reader.reset(VMF::VMFFileReaderInterface::create());
        ASSERT_NE(m_reader, nullptr);
        ASSERT_EQ(m_reader->initialize(m_path.c_str()), VMF::OK) << m_path;
        ASSERT_EQ(m_reader->getTrackInformations(m_tracks), VMF::OK);
        m_probe = probeStreams(m_path);
        // Equal counts do not pair the tracks: the tests look each one up with
        // m_probe.at(trackId), which throws if ffprobe has no stream under that id.
        ASSERT_EQ(m_tracks.size, m_probe.size());
    }
    void TearDown() override
    {
        m_reader.reset();
        KVR::MemorySystem::Destroy();
    }

    // A stream of the track's kind with a format built from the reader's answers, as the parser
    // makes one.
    Stream streamOf(VMF::TrackInformation& track)
    {
        // Code and configuration are those of sample description 0, and the configuration is
        // attached only when the reader returns OK. The index passed along comes from the first
        // sample, so the track needs at least one.
        VMF::FourCC code;
        EXPECT_EQ(m_reader->getDecoderCodeType(track.trackId, 0, code), VMF::OK);
        KVR::MediaFormat* format
            = KVR::newStream<KVR::MediaFormat>(track.features, code, &KVR::MIMETYPE_NONE);
        VMF::DynArray<VMF::DecoderSpecificInfo> configuration;
        if (m_reader->getDecoderConfiguration(track.trackId, 0, configuration) == VMF::OK)
            format->setDecoderConfigInfo(configuration, track.sampleProperties[0].sampleDescriptionIndex);
        Stream stream;
        // Video is tested first, so a track with both feature bits becomes a VideoStream; one with
        // neither becomes a plain MediaStream.
        if (track.features & VMF::IsVideoTrack)
            stream.reset(KVR::newStream<KVR::VideoStream>(format));
        else if (track.features & VMF::IsAudioTrack)
            stream.reset(KVR::newStream<KVR::AudioStream>(format));
        else
            stream.reset(KVR::newStream<KVR::MediaStream>(format));
        stream->setTrack(&track);
        // EXPECT, not ASSERT: a failed timestamp read is recorded and the stream is still
        // returned.
        EXPECT_TRUE(stream->setTimestamps(m_reader.get()));
        return stream;
    }

    std::string m_path;
    Reader m_reader;
    VMF::DynArray<VMF::TrackInformation> m_tracks;
    std::map<uint32_t, ProbeStream> m_probe;
};

TEST_P(StreamFiles, SamplesTimesAndSearchesAgreeWithFfprobe)
{
    for (VMF::TrackInformation& track : m_tracks) {
        SCOPED_TRACE("track " + std::to_string(track.trackId));
        const ProbeStream& probe = m_probe.at(track.trackId);
        Stream stream = streamOf(track);
        // The count covers every packet, shown or not.
        ASSERT_EQ(stream->getFrameCount(), probe.packets.size());

        // Decoding order: sample ids and sync flags.
        for (uint32_t i = 0; i < probe.packets.size(); ++i) {
            uint32_t sampleId = 0, reserved = 0, configId = 0;
            bool newConfig = false, segmentChanged = false;
            ASSERT_EQ(
                stream->getNextSample(sampleId, reserved, newConfig, configId, segmentChanged), KVR::OK);
            EXPECT_EQ(sampleId, i);
            EXPECT_FALSE(newConfig); // one sample description
            // A sample not shown (before the edit's start) is only decoded.
            const ProbePacket& p = probe.packets[i];
            // Shown means kept, timed and ending after time 0: pts -1024 with duration 1024 ends
            // at 0 and is only decoded, while pts -1000 with duration 1024 ends at 24 and is
            // shown.
            const bool shown = !p.discard && p.hasPts && p.pts + p.duration > 0;
            // Not shown gives NON_OUTPUT_REFERENCE_FRAME whatever the key flag; a shown key packet
            // gives 1, any other shown packet 0.
            const uint32_t type = !shown ? uint32_t(VMF::NON_OUTPUT_REFERENCE_FRAME) : p.key ? 1u : 0u;
            EXPECT_EQ(track.sampleProperties[i].sampleType, type) << "sample " << i;
        }
        // After the walk an audio or other stream must report end of file; a video stream need
        // not.
        EXPECT_TRUE(stream->isEoF() || stream->isVideo());
        EXPECT_EQ(stream->getCount(), probe.packets.size());

        // Presentation order: every shown packet once, sorted by time.
        std::vector<std::pair<uint32_t, uint32_t>> expected;
        for (uint32_t i = 0; i < probe.packets.size(); ++i) {
            const ProbePacket& p = probe.packets[i];
            if (!p.discard && p.hasPts && p.pts + p.duration > 0)
                expected.emplace_back(uint32_t(probe.milliseconds(p)), i);
        }
        uint32_t shown = 0;
        // Counts the indices the stream accepts, up to the first one it rejects.
        for (uint32_t sampleId = 0; stream->findSampleIdByIndex(shown, sampleId);)
            ++shown;
        ASSERT_EQ(shown, expected.size());
        // Sorted by time, then by packet index, as lower_bound and binary_search below need.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stream->getFirstPtsMs(), int64_t(expected.front().first));

        // Time searches: the first shown sample at or after each time.
        for (size_t k = 0; k < expected.size(); ++k) {
            const uint32_t time = expected[k].first;
            // Each shown time is asked for, and also one millisecond earlier; at 0 the earlier ask
            // would wrap, so 0 is asked twice. With shown times 0 and 40, asking 39 must find 40.
            for (uint32_t asked : { time == 0 ? 0u : time - 1, time }) {
                // Index 0 is the smallest, so the search lands on the first pair of the first time
                // not below the ask.
                const auto first
                    = std::lower_bound(expected.begin(), expected.end(), std::make_pair(asked, 0u));
                uint32_t foundTime = 0, sampleId = 0;
                ASSERT_TRUE(stream->findSampleIdByTime(asked, foundTime, sampleId)) << asked;
                EXPECT_EQ(foundTime, first->first) << asked;
                // Among samples of one time any may come first.
                EXPECT_TRUE(
                    std::binary_search(expected.begin(), expected.end(), std::make_pair(foundTime, sampleId)))
                    << asked;
            }
        }
        uint32_t foundTime = 0, sampleId = 0;
        EXPECT_FALSE(stream->findSampleIdByTime(expected.back().first + 1, foundTime, sampleId));
        // The pairs themselves, in the stream's order.
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        VMF::TimestampIDPair pair {};
        // Rewinds, since the decoding walk above has advanced the stream.
        stream->setNextSampleId(0);
        while (stream->getNextSampleTs(pair) == KVR::OK)
            pairs.emplace_back(pair.timeStamp, pair.itemId);
        EXPECT_TRUE(std::is_sorted(
            pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
        // Once sorted, the pairs must equal the expected list: the same samples, each once, at the
        // same times.
        std::sort(pairs.begin(), pairs.end());
        EXPECT_EQ(pairs, expected);
    }
}

TEST_P(StreamFiles, FormatsHoldTheDecoderConfigurations)
{
    for (VMF::TrackInformation& track : m_tracks) {
        SCOPED_TRACE("track " + std::to_string(track.trackId));
        const ProbeStream& probe = m_probe.at(track.trackId);
        Stream stream = streamOf(track);
        const KVR::MimeType mime = stream->getFormat()->getMimeType();
        uint64_t size = 0;
        const uint8_t* joined = stream->getFormat()->getDecoderConfigInfo(size);
        const std::vector<uint8_t> bytes(joined, joined + size);
        if (probe.codecType == "video") {
            EXPECT_STREQ(mime.getData(), "video/avc");
            const std::map<uint32_t, std::vector<uint8_t>> sets = parameterSetsOf(probe.extradata, false);
            // The set under key 7 followed by the set under key 8, with nothing else.
            std::vector<uint8_t> expected = sets.at(7);
            expected.insert(expected.end(), sets.at(8).begin(), sets.at(8).end());
            EXPECT_EQ(bytes, expected);
        } else {
            EXPECT_STREQ(mime.getData(), "audio/mp4a-latm");
            EXPECT_EQ(bytes, probe.extradata);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, StreamFiles,
    ::testing::Values("plain.mp4", "faststart.mp4", "frag_empty_moov.mp4", "frag_default_base_moof.mp4"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        // gtest names take only letters, digits and underscores: 'plain.mp4' becomes 'plain_mp4'.
        std::string name = param.param;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(uint8_t(c)); }, '_');
        return name;
    });

TEST(StreamFilesHevc, AnHevcTrackIsVideoHevc)
{
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    {
        // The block ends the reader's life before MemorySystem::Destroy below.
        const std::string path = mediaDir() + "/hevc.mp4";
        Reader reader(VMF::VMFFileReaderInterface::create());
        ASSERT_EQ(reader->initialize(path.c_str()), VMF::OK);
        VMF::DynArray<VMF::TrackInformation> tracks;
        ASSERT_EQ(reader->getTrackInformations(tracks), VMF::OK);
        ASSERT_EQ(tracks.size, 1u);
        VMF::FourCC code;
        ASSERT_EQ(reader->getDecoderCodeType(tracks[0].trackId, 0, code), VMF::OK);
        // Only the four-character code and the features go into this format; its mime type alone
        // is checked.
        KVR::MediaFormat format(tracks[0].features, code, &KVR::MIMETYPE_NONE);
        EXPECT_STREQ(format.getMimeType().getData(), "video/hevc");
    }
    KVR::MemorySystem::Destroy();
}

} // namespace
