// Track formats: the MIME type a format answers, its decoder configuration records and their joined
// bytes, and the viewport of an alternate track.
#include <kvr/MediaFormat.h>

#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = KVR::MediaFormat::ConfigRecords;

// Builds one record per content, with the i-th record typed AVC_SPS + i, so the types run on
// consecutively past the named SPS value; an empty content gives a zero-length record.
Records records(const std::vector<std::vector<uint8_t>>& contents)
{
    Records out(contents.size());
    for (size_t i = 0; i < contents.size(); ++i) {
        out[i].decSpecInfoType = VMF::DecoderSpecInfoType(VMF::AVC_SPS + i);
        out[i].decSpecInfoData = VMF::DynArray<uint8_t>(contents[i].size());
        for (size_t b = 0; b < contents[i].size(); ++b)
            out[i].decSpecInfoData[b] = contents[i][b];
    }
    return out;
}

TEST(MediaFormat, MimeTypeFromConstantOrFromCodeAndFeatures)
{
    kvrtest::MemorySystemScope engine;
    struct Case {
        const char* name;
        uint32_t features;
        const char* code;
        // Either a null pointer or MIMETYPE_NONE leaves the answer to the features and code; any
        // other constant is returned as it is.
        const KVR::MimeType* mime;
        bool configured;
        const char* expected;
    } cases[] = {
        { "aac once configured", VMF::IsAudioTrack, "mp4a", &KVR::MIMETYPE_NONE, true, "audio/mp4a-latm" },
        { "mp4a without configuration", VMF::IsAudioTrack, "mp4a", &KVR::MIMETYPE_NONE, false, "audio/mpeg" },
        { "other audio", VMF::IsAudioTrack, "Opus", &KVR::MIMETYPE_NONE, true, "audio/unknown" },
        { "hvc1", VMF::IsVideoTrack, "hvc1", &KVR::MIMETYPE_NONE, true, "video/hevc" },
        { "hev1", VMF::IsVideoTrack, "hev1", &KVR::MIMETYPE_NONE, true, "video/hevc" },
        { "avc1", VMF::IsVideoTrack, "avc1", nullptr, true, "video/avc" },
        { "other video", VMF::IsVideoTrack, "mp4v", &KVR::MIMETYPE_NONE, true, "video/unknown" },
        { "audio wins over video", VMF::IsAudioTrack | VMF::IsVideoTrack, "avc1", &KVR::MIMETYPE_NONE, true,
            "audio/unknown" },
        { "metadata", VMF::IsMetadataTrack, "urim", &KVR::MIMETYPE_NONE, true, "" },
        { "constant kept whatever the code", VMF::IsAudioTrack, "mp4a", &KVR::MIMETYPE_AUDIO_VORBIS, true,
            "audio/vorbis" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::MediaFormat format(c.features, VMF::FourCC(c.code), c.mime);
        if (c.configured) {
            // One two-byte record with configuration id 1 is enough to count as configured.
            ASSERT_TRUE(format.setDecoderConfigInfo(records({ { 0x12, 0x10 } }), 1));
        }
        const KVR::MimeType mime = format.getMimeType();
        // A MIME type with null data is compared as the empty string, which is what the metadata
        // case expects.
        EXPECT_EQ(std::string(mime.getData() ? mime.getData() : ""), c.expected);
    }
}

TEST(MediaFormat, JoinsEveryRecordInOrderAndKeepsMoreThanThree)
{
    kvrtest::MemorySystemScope engine;
    KVR::MediaFormat format(VMF::IsVideoTrack, VMF::FourCC("avc1"), &KVR::MIMETYPE_VIDEO_AVC);
    // Starting size at 99 shows that an unconfigured format overwrites it with 0 as well as
    // returning null.
    uint64_t size = 99;
    EXPECT_EQ(format.getDecoderConfigInfo(size), nullptr);
    EXPECT_EQ(size, 0u);

    std::vector<uint8_t> first(20, 0xA1), second(8, 0xB2);
    ASSERT_TRUE(format.setDecoderConfigInfo(records({ first, second }), 3));
    EXPECT_EQ(format.getDecoderConfigInfoId(), 3u);
    const uint8_t* joined = format.getDecoderConfigInfo(size);
    // The joined bytes are the records laid end to end in array order: 20 + 8 = 28, first record
    // first.
    ASSERT_EQ(size, 28u);
    EXPECT_EQ(std::vector<uint8_t>(joined, joined + 20), first);
    EXPECT_EQ(std::vector<uint8_t>(joined + 20, joined + 28), second);

    // An HEVC configuration carries parameter sets beyond three; none is dropped.
    ASSERT_TRUE(format.setDecoderConfigInfo(records({ { 1 }, { 2, 2 }, {}, { 4 }, { 5, 5 } }), 2));
    ASSERT_EQ(format.getDecoderConfigInfoArray().size, 5u);
    EXPECT_EQ(
        format.getDecoderConfigInfoArray()[4].decSpecInfoType, VMF::DecoderSpecInfoType(VMF::AVC_SPS + 4));
    joined = format.getDecoderConfigInfo(size);
    // 1 + 2 + 0 + 1 + 2 = 6 bytes, the empty third record leaving no gap.
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::vector<uint8_t>(joined, joined + 6), (std::vector<uint8_t> { 1, 2, 2, 4, 5, 5 }));
}

TEST(MediaFormat, FreshFieldsAndViewport)
{
    kvrtest::MemorySystemScope engine;
    KVR::MediaFormat format(VMF::IsVideoTrack, VMF::FourCC("avc1"), &KVR::MIMETYPE_NONE);
    EXPECT_EQ(format.durationUs(), 0);
    EXPECT_EQ(format.width(), 0);
    EXPECT_EQ(format.frameRate(), 0.0f);
    float start = -1, end = -1;
    // Both outputs are overwritten from -1, so a fresh format reports the whole circle, 0 to 360.
    format.getOptimizedViewport(start, end);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 360.0f);
    // A start larger than the end is returned exactly as set, not swapped or wrapped.
    format.setOptimizedViewport(315.0f, 45.0f);
    format.getOptimizedViewport(start, end);
    EXPECT_EQ(start, 315.0f);
    EXPECT_EQ(end, 45.0f);
}

} // namespace
