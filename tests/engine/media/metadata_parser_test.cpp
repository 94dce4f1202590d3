// VR metadata packages built byte by byte from the package tables: the VR video package of each
// type and its short forms, the suite's package of records, loudspeaker layouts and the defaults
// chosen from file names.
#include "MetadataParser.h"

#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the high byte first: 0x1234 becomes 0x12, 0x34.
void putU16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// Shifts by 24, 16, 8 and 0, so 0x11223344 is written as 0x11, 0x22, 0x33, 0x44.
void putU32(Bytes& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}
// The float's bit pattern is copied into an integer and written big-endian, as the package's float
// fields are laid out.
void putF32(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    putU32(b, v);
}

// Defaults form a type-4 package; each test changes only the fields it checks.
struct Package {
    uint16_t type = 4;
    uint16_t eye = 0;
    float intrinsics[4] = { 1000, 1100, 700, 0 };
    float distortion[4] = { 0.1f, 0.01f, 0, 0 };
    float orientation[4] = { 90, 0, 0, 0 };
    float rect[4] = { 0, 0, 1, 1 };
    float horizontalFov = 180;
    float verticalFov = 180;

    // The big-endian package: the fields its type carries, in table order.
    Bytes bytes() const
    {
        Bytes b;
        putU16(b, type);
        // Types 1 to 3 are cameras and add 48 bytes of intrinsics, distortion and orientation, two
        // 32-bit words and a horizontal field of view; only type 4 adds an eye. So type 4 is
        // 2+2+16+4 = 24 bytes, a camera 2+48+8+16+4+4 = 82, and any other type 2+16+4 = 22.
        const bool camera = type >= 1 && type <= 3;
        if (type == 4)
            putU16(b, eye);
        if (camera) {
            for (float f : intrinsics)
                putF32(b, f);
            for (float f : distortion)
                putF32(b, f);
            for (float f : orientation)
                putF32(b, f);
            putU32(b, 0x11223344);
            putU32(b, 0x55667788);
        }
        for (float f : rect)
            putF32(b, f);
        if (camera)
            putF32(b, horizontalFov);
        putF32(b, verticalFov);
        return b;
    }
};

// Little-endian records of the suite's package.
Bytes imageRecord(uint8_t sourceId, uint8_t lens, uint8_t eyeMinusOne, float fieldOfView, uint8_t streamId)
{
    // A 92-byte record with a zero type byte. Source, lens and eye-minus-one follow, then yaw at
    // offset 4, the source rect at 28, width and height at 76, field of view at 84 and stream id
    // at 88; every other byte is zero.
    Bytes b(92, 0);
    b[0] = 0;
    b[1] = sourceId;
    b[2] = lens;
    b[3] = eyeMinusOne;
    const float yaw = 30.0f;
    std::memcpy(&b[4], &yaw, 4);
    const float rect[4] = { 0.5f, 0, 0.5f, 1 };
    std::memcpy(&b[28], rect, 16);
    const int32_t size[2] = { 1920, 1920 };
    std::memcpy(&b[76], size, 8);
    std::memcpy(&b[84], &fieldOfView, 4);
    b[88] = streamId;
    return b;
}
Bytes audioRecord(uint8_t type, uint8_t sourceId, uint8_t streamId, uint8_t signalType)
{
    // Type-1 records are 20 bytes and the others 24, with every byte past the four header bytes
    // set to 0xEE.
    Bytes b(type == 1 ? 20 : 24, 0xEE);
    b[0] = type;
    b[1] = sourceId;
    b[2] = streamId;
    b[3] = signalType;
    return b;
}
// Lets a package be written as a + b + c in the order its records appear.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The package bytes in the engine's heap, as the parser takes them over.
uint8_t* heapCopy(const Bytes& bytes)
{
    auto* block = static_cast<uint8_t*>(KVR::MemorySystem::DefaultHeapAllocator()->Allocate(bytes.size(), 1));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Returns null when the source id has no container, so a test can check presence and content with
// one call.
const KVR::VideoMetadataContainer* image(KVR::MetadataParser& parser, uint8_t id)
{
    auto found = parser.getImageSourceMetadata().find(id);
    return found == KVR::MetadataParser::ImageSourceMap::InvalidIterator ? nullptr : found->second;
}
const KVR::AudioMetadataContainer* audio(KVR::MetadataParser& parser, uint8_t id)
{
    auto found = parser.getAudioSourceMetadata().find(id);
    return found == KVR::MetadataParser::AudioSourceMap::InvalidIterator ? nullptr : found->second;
}

// Each test gets its own memory system through this member, which lives for the whole test body.
class MetadataParserTest : public ::testing::Test {
protected:
    kvrtest::MemorySystemScope m_engine;
};

TEST_F(MetadataParserTest, VRVideoPackagesOfEveryType)
{
    struct Case {
        const char* name;
        Package package;
        uint64_t length;
        uint8_t lensKind, eye;
        int32_t imageSize;
        float fieldOfView;
    };
    Package panorama;
    panorama.eye = 1;
    panorama.rect[3] = 0.5f;
    Package camera;
    camera.type = 1;
    camera.horizontalFov = 0; // the lens default
    Package camera2 = camera;
    camera2.type = 2;
    camera2.horizontalFov = 200;
    Package plain;
    plain.type = 0;
    Package cube;
    cube.type = 6;
    // Type 4 gives lens kind 2 and the package's eye. Type 1 gives lens kind 1, and type 2 gives
    // lens kind 0 with 2048-pixel images; types 0 and 6 give 255. Only cameras carry a field of
    // view other than 360, and type 1's zero becomes 190.
    const Case cases[] = {
        { "panorama", panorama, 24, 2, 1, 1, 360 },
        { "camera, no field of view", camera, 82, 1, 0, 1, 190 },
        { "camera type 2", camera2, 82, 0, 0, 2048, 200 },
        { "type 0", plain, 22, 255, 0, 1, 360 },
        { "type 6 has no renderer", cube, 22, 255, 0, 1, 360 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::MetadataParser parser;
        const Bytes bytes = c.package.bytes();
        ASSERT_EQ(bytes.size(), c.length);
        // Starts at 5 to show the parser adds the package length to the running total instead of
        // overwriting it.
        uint64_t consumed = 5;
        ASSERT_TRUE(parser.parseKVRMetadataPackage(3, bytes.data(), bytes.size(), consumed));
        EXPECT_EQ(consumed, 5 + c.length);
        const KVR::VideoMetadataContainer* container = image(parser, 3);
        ASSERT_NE(container, nullptr);
        const KVR::ImageSourceMetadata0& record = container->getVexoPrwMetadata();
        EXPECT_EQ(container->getType(), 0);
        EXPECT_EQ(record.sourceId, 3);
        // Packages read this way carry no stream, shown as 255.
        EXPECT_EQ(container->getStreamId(), 255);
        EXPECT_EQ(record.lensKind, c.lensKind);
        EXPECT_EQ(record.eye, c.eye);
        EXPECT_EQ(record.imageWidth, c.imageSize);
        EXPECT_EQ(record.imageHeight, c.imageSize);
        EXPECT_EQ(record.fieldOfView, c.fieldOfView);
        // The source rect passes through exactly as written.
        EXPECT_EQ(std::vector<float>(record.sourceRect, record.sourceRect + 4),
            std::vector<float>(c.package.rect, c.package.rect + 4));
    }
}

TEST_F(MetadataParserTest, CameraPackageFieldsAndDirection)
{
    KVR::MetadataParser parser;
    Package camera;
    camera.type = 3;
    const Bytes bytes = camera.bytes();
    uint64_t consumed = 0;
    ASSERT_TRUE(parser.parseKVRMetadataPackage(0, bytes.data(), bytes.size(), consumed));
    const KVR::VideoMetadataContainer* container = image(parser, 0);
    ASSERT_NE(container, nullptr);
    const KVR::ImageSourceMetadata0& record = container->getVexoPrwMetadata();
    // The first three intrinsic floats land in principal point x, principal point y and focal
    // length. The two 32-bit words that follow the orientation land in further[0] and further[1].
    EXPECT_EQ(record.principalPointX, 1000.0f);
    EXPECT_EQ(record.principalPointY, 1100.0f);
    EXPECT_EQ(record.focalLength, 700.0f);
    EXPECT_EQ(record.distortion[1], 0.01f);
    EXPECT_EQ(record.yaw, 90.0f);
    EXPECT_EQ(record.further[0], 0x11223344u);
    EXPECT_EQ(record.further[1], 0x55667788u);
    // update ran: yaw 90 looks along -x.
    EXPECT_NEAR(container->getExtrinsicDirection().x, -1.0f, 1e-6f);
    EXPECT_NEAR(container->getExtrinsicDirection().z, 0.0f, 1e-6f);
}

TEST_F(MetadataParserTest, ShortPackagesStoreAndConsumeNothing)
{
    Package camera;
    camera.type = 2;
    Package panorama;
    Package plain;
    plain.type = 9;
    // Each length stops short of what its type needs: the 82- and 24-byte packages are cut by one
    // and two bytes, the 22-byte one by one. One byte cannot hold the 16-bit type, and zero bytes
    // hold nothing.
    struct Case {
        const char* name;
        Bytes bytes;
        size_t keep;
    } cases[] = {
        { "camera one byte short", camera.bytes(), 81 },
        { "panorama two bytes short", panorama.bytes(), 22 },
        { "plain one byte short", plain.bytes(), 21 },
        { "half a type", plain.bytes(), 1 },
        { "nothing", plain.bytes(), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::MetadataParser parser;
        uint64_t consumed = 7;
        // The rest of the buffer exists but lies beyond the sample.
        EXPECT_FALSE(parser.parseKVRMetadataPackage(1, c.bytes.data(), c.keep, consumed));
        // A failed parse leaves the running total at 7, untouched.
        EXPECT_EQ(consumed, 7u);
        EXPECT_TRUE(parser.getImageSourceMetadata().isEmpty());
    }
}

TEST_F(MetadataParserTest, PackagesOfOneSampleFollowEachOtherAndTheFirstPerSourceStays)
{
    KVR::MetadataParser parser;
    Package left;
    left.eye = 1;
    Package right;
    right.eye = 2;
    right.rect[0] = 0.5f;
    // The three packages lie back to back; each call starts at the running total the previous call
    // left, for sources 1, 2 and 1.
    const Bytes sample = left.bytes() + right.bytes() + left.bytes();
    uint64_t consumed = 0;
    const uint8_t ids[] = { 1, 2, 1 };
    for (uint8_t id : ids)
        ASSERT_TRUE(
            parser.parseKVRMetadataPackage(id, sample.data() + consumed, sample.size() - consumed, consumed));
    EXPECT_EQ(consumed, sample.size());
    // The repeated source 1 adds no entry, so only two remain.
    EXPECT_EQ(parser.getImageSourceMetadata().getSize(), 2u);
    EXPECT_EQ(image(parser, 2)->getVexoPrwMetadata().sourceRect[0], 0.5f);
    EXPECT_EQ(image(parser, 1)->getVexoPrwMetadata().eye, 1);
}

TEST_F(MetadataParserTest, SuitePackageRecords)
{
    KVR::MetadataParser parser;
    // An image record for source 4, a type-1 audio record for source 6, and a 16-byte block of
    // type 3 that is stepped over. Then an image record for source 5, a type-2 audio record for
    // source 7, and a second image record for source 4.
    const Bytes package = imageRecord(4, 0, 255, 0.0f, 2) + audioRecord(1, 6, 1, 4) + Bytes(16, 3)
        + imageRecord(5, 1, 1, 120.0f, 3) + audioRecord(2, 7, 0, 0) + imageRecord(4, 8, 0, 90.0f, 9);
    ASSERT_TRUE(parser.parseVexoVistelMetadataPackage(heapCopy(package), package.size()));

    ASSERT_EQ(parser.getImageSourceMetadata().getSize(), 2u);
    const KVR::ImageSourceMetadata0& first = image(parser, 4)->getVexoPrwMetadata();
    EXPECT_EQ(first.eye, 0); // 255 + 1 wraps to no eye
    // A zero field of view in the record is stored as 190.
    EXPECT_EQ(first.fieldOfView, 190.0f);
    EXPECT_EQ(first.lensKind, 0); // the later record for source 4 was dropped
    EXPECT_EQ(first.imageWidth, 1920);
    EXPECT_EQ(first.yaw, 30.0f);
    EXPECT_EQ(image(parser, 4)->getStreamId(), 2);
    const KVR::ImageSourceMetadata0& second = image(parser, 5)->getVexoPrwMetadata();
    // An eye byte of 1 plus one gives eye 2.
    EXPECT_EQ(second.eye, 2);
    EXPECT_EQ(second.fieldOfView, 120.0f);

    ASSERT_EQ(parser.getAudioSourceMetadata().getSize(), 2u);
    // The type-1 record for source 6 becomes container type 2 with device 2 and stream id 1. The
    // type-2 record for source 7 becomes type 0, with its source id as channel index.
    EXPECT_EQ(audio(parser, 6)->getType(), 2);
    EXPECT_EQ(audio(parser, 6)->getDevice(), 2);
    EXPECT_EQ(audio(parser, 6)->getStreamId(), 1);
    EXPECT_EQ(audio(parser, 7)->getType(), 0);
    EXPECT_EQ(audio(parser, 7)->getVRMetadata().channelIndex, 7);
}

TEST_F(MetadataParserTest, SuitePackageStopsAtAnUnknownOrCutRecord)
{
    Bytes cutImage = imageRecord(9, 2, 0, 90.0f, 0);
    cutImage.pop_back();
    // Each package opens with a whole type-1 audio record for source 6. After it come a record of
    // unknown type 7, a 91-byte image record, 23 bytes of a type-2 record that needs 24, or 15
    // bytes of a type-3 block that needs 16.
    struct Case {
        const char* name;
        Bytes package;
    } cases[] = {
        { "unknown record type 7", audioRecord(1, 6, 1, 0) + Bytes(5, 7) + imageRecord(9, 2, 0, 90.0f, 0) },
        { "image record cut short", audioRecord(1, 6, 1, 0) + cutImage },
        { "audio record cut short", audioRecord(1, 6, 1, 0) + Bytes(23, 2) },
        { "skipped record cut short", audioRecord(1, 6, 1, 0) + Bytes(15, 3) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KVR::MetadataParser parser;
        EXPECT_FALSE(parser.parseVexoVistelMetadataPackage(heapCopy(c.package), c.package.size()));
        EXPECT_NE(audio(parser, 6), nullptr); // the record before stays
        // The cut audio record names source 2, so its absence shows nothing from a cut record is
        // stored.
        EXPECT_EQ(audio(parser, 2), nullptr);
        EXPECT_TRUE(parser.getImageSourceMetadata().isEmpty());
    }
}

TEST_F(MetadataParserTest, LoudspeakerLayouts)
{
    VMF::chnlProperty layout {};
    {
        KVR::MetadataParser parser;
        // A layout with stream structure 0 holds neither a code nor entries, so parsing fails and
        // nothing is stored.
        EXPECT_FALSE(parser.parseAudioLoudspeakerConfig(layout)); // no channels present
        EXPECT_TRUE(parser.getAudioSourceMetadata().isEmpty());
    }
    layout.streamStructure = 1;
    layout.definedLayout = 6; // 5.1 by code, its second loudspeaker omitted
    layout.omittedChannelsMap = uint64_t(1) << 57;
    {
        KVR::MetadataParser parser;
        // Stream structure 1 with a defined layout yields one container, at source 0 and of type
        // 1, holding the layout code and the omitted-channel map as given.
        ASSERT_TRUE(parser.parseAudioLoudspeakerConfig(layout));
        ASSERT_EQ(parser.getAudioSourceMetadata().getSize(), 1u);
        EXPECT_EQ(audio(parser, 0)->getVRMetadata().definedLayout, 6);
        EXPECT_EQ(audio(parser, 0)->getVRMetadata().omittedChannelsMap, uint64_t(1) << 57);
        EXPECT_EQ(audio(parser, 0)->getType(), 1);
        EXPECT_EQ(audio(parser, 0)->getStreamId(), 255);
    }
    layout.definedLayout = 0;
    layout.channelCount = 40; // more than the entries the box held
    layout.channelLayouts = VMF::DynArray<VMF::ChannelLayout>(3);
    layout.channelLayouts[0] = { 2, 0, 0 };
    layout.channelLayouts[1] = { 126, -110, 15 };
    layout.channelLayouts[2] = { 1, 45, 45 };
    {
        KVR::MetadataParser parser;
        // Containers follow the three entries, numbered 0 to 2 by position, not the channel count
        // of 40. Entry 1, speaker position 126, carries azimuth -110 and elevation 15. Entry 2,
        // speaker position 1, keeps azimuth 0.
        ASSERT_TRUE(parser.parseAudioLoudspeakerConfig(layout));
        ASSERT_EQ(parser.getAudioSourceMetadata().getSize(), 3u);
        const KVR::VRAudioLoudspeakerMetadata& explicitOne = audio(parser, 1)->getVRMetadata();
        EXPECT_EQ(explicitOne.channelIndex, 1);
        EXPECT_EQ(explicitOne.speakerPosition, 126);
        EXPECT_EQ(explicitOne.azimuth, -110);
        EXPECT_EQ(explicitOne.elevation, 15);
        const KVR::VRAudioLoudspeakerMetadata& coded = audio(parser, 2)->getVRMetadata();
        EXPECT_EQ(coded.speakerPosition, 1);
        EXPECT_EQ(coded.azimuth, 0); // only explicit positions carry angles
    }
    // A zero channel count makes parsing succeed with nothing stored, even though the three
    // entries are still in the layout.
    layout.channelCount = 0;
    KVR::MetadataParser parser;
    EXPECT_TRUE(parser.parseAudioLoudspeakerConfig(layout));
    EXPECT_TRUE(parser.getAudioSourceMetadata().isEmpty());
}

TEST_F(MetadataParserTest, DefaultAudioSource)
{
    KVR::MetadataParser parser;
    // The default audio source is type 0 with no stream (255) and device 0, and its channel index
    // equals the id it was given.
    ASSERT_TRUE(parser.setDefaultAudioMetadataPackage(3));
    const KVR::AudioMetadataContainer* container = audio(parser, 3);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getType(), 0);
    EXPECT_EQ(container->getStreamId(), 255);
    EXPECT_EQ(container->getDevice(), 0);
    EXPECT_EQ(container->getVRMetadata().channelIndex, 3);
}

// Rects are x, y, width and height in pixels of a 2048×2048 frame. Direction 0 puts the first eye
// left and the second right, and 1 swaps them. 2 puts the first on top and the second below, and 3
// swaps them. Unknown direction 9 leaves both rects zero.
TEST_F(MetadataParserTest, StereoAndMonoDefaultsPlaceEachEye)
{
    struct Case {
        int direction;
        float first[4], second[4];
    } cases[] = {
        { 0, { 0, 0, 1024, 2048 }, { 1024, 0, 1024, 2048 } },
        { 1, { 1024, 0, 1024, 2048 }, { 0, 0, 1024, 2048 } },
        { 2, { 0, 0, 2048, 1024 }, { 0, 1024, 2048, 1024 } },
        { 3, { 0, 1024, 2048, 1024 }, { 0, 0, 2048, 1024 } },
        { 9, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        KVR::MetadataParser parser;
        ASSERT_TRUE(parser.setDefaultVideoMetadataPackageStereo(
            1, 2, KVR::Direction::Enum(c.direction), 2048, 2048, KVR::LensType::Lambert));
        const KVR::ImageSourceMetadata0& first = image(parser, 1)->getVexoPrwMetadata();
        const KVR::ImageSourceMetadata0& second = image(parser, 2)->getVexoPrwMetadata();
        EXPECT_EQ(std::vector<float>(first.sourceRect, first.sourceRect + 4),
            std::vector<float>(c.first, c.first + 4));
        EXPECT_EQ(std::vector<float>(second.sourceRect, second.sourceRect + 4),
            std::vector<float>(c.second, c.second + 4));
        EXPECT_EQ(first.eye, 1);
        EXPECT_EQ(second.eye, 2);
        EXPECT_EQ(first.lensKind, KVR::LensType::Lambert);
        // Defaults keep no extrinsics.
        EXPECT_EQ(image(parser, 1)->getExtrinsicDirection().z, 0.0f);
    }
    KVR::MetadataParser parser;
    // With false as the fourth argument the mono source gets eye 2 (the cube-map calls pass true
    // and get eye 1), and its rect covers the full 384×192 frame.
    ASSERT_TRUE(
        parser.setDefaultVideoMetadataPackageMono(0, 384, 192, false, KVR::LensType::Equirectangular));
    const KVR::ImageSourceMetadata0& mono = image(parser, 0)->getVexoPrwMetadata();
    EXPECT_EQ(mono.eye, 2);
    EXPECT_EQ(mono.lensKind, KVR::LensType::Equirectangular);
    EXPECT_EQ(mono.sourceRect[2], 384.0f);
    EXPECT_EQ(mono.sourceRect[3], 192.0f);
}

// Face id and first tile of each stored face.
struct FaceCheck {
    uint8_t face;
    float x, y, w, h;
};

// Fails at once unless the record is projection type 6 with six faces. It then checks each face's
// id and first-tile source rect, as fractions of the frame, in the order given.
void expectFaces(const KVR::VRVideoMetadataStruct& record, const std::vector<FaceCheck>& faces)
{
    ASSERT_EQ(record.projectionType, 6);
    ASSERT_EQ(record.cubeFaceCount, 6);
    for (size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        const KVR::CubeFace& face = record.cubeFaces[i];
        EXPECT_EQ(face.face, faces[i].face);
        EXPECT_NEAR(face.tiles[0].source[0], faces[i].x, 1e-6);
        EXPECT_NEAR(face.tiles[0].source[1], faces[i].y, 1e-6);
        EXPECT_NEAR(face.tiles[0].source[2], faces[i].w, 1e-6);
        EXPECT_NEAR(face.tiles[0].source[3], faces[i].h, 1e-6);
    }
}

TEST_F(MetadataParserTest, CubeMapDefaults)
{
    const float third = 1.0f / 3.0f;
    {
        KVR::MetadataParser parser;
        // A 1536×1024 frame split into a 3×2 grid: each face is a third wide and half high, in
        // face order 0, 1, 3 along the top and 2, 4, 5 along the bottom. Cube-map containers
        // report type 1.
        ASSERT_TRUE(parser.setDefaultVideoMetadataPackageMonoCubemap(0, 1536, 1024, true));
        const KVR::VideoMetadataContainer* c = image(parser, 0);
        EXPECT_EQ(c->getType(), 1);
        EXPECT_EQ(c->getMetadata().eye, 1);
        expectFaces(c->getMetadata(),
            { { 0, third, 0, third, 0.5f }, { 1, 0, 0, third, 0.5f }, { 3, 2 * third, 0, third, 0.5f },
                { 2, 2 * third, 0.5f, third, 0.5f }, { 4, 0, 0.5f, third, 0.5f },
                { 5, third, 0.5f, third, 0.5f } });
        // The tile is drawn across the full target width, 1.0.
        EXPECT_EQ(c->getMetadata().cubeFaces[0].tiles[0].target[2], 1.0f);
    }
    {
        KVR::MetadataParser parser;
        ASSERT_TRUE(
            parser.setDefaultVideoMetadataPackageStereoCubemap(1, 2, KVR::Direction::TOP_BOTTOM, 0, 0));
        const KVR::VideoMetadataContainer* first = image(parser, 1);
        const KVR::VideoMetadataContainer* second = image(parser, 2);
        ASSERT_NE(first, second);
        EXPECT_EQ(first->getMetadata().eye, 1);
        EXPECT_EQ(second->getMetadata().eye, 2);
        expectFaces(second->getMetadata(),
            { { 0, 0, 0.5f, third, 0.25f }, { 1, third, 0.5f, third, 0.25f },
                { 2, 2 * third, 0.5f, third, 0.25f }, { 3, 0, 0.75f, third, 0.25f },
                { 4, third, 0.75f, third, 0.25f }, { 5, 2 * third, 0.75f, third, 0.25f } });
    }
    {
        KVR::MetadataParser parser;
        ASSERT_TRUE(
            parser.setDefaultVideoMetadataPackageStereoCubemap(1, 2, KVR::Direction::RIGHT_LEFT, 0, 0));
        // Right-left puts the first eye's first face at x 0.5, and the second eye's face 5 starts
        // at x = 1/3.
        EXPECT_EQ(image(parser, 1)->getMetadata().cubeFaces[0].tiles[0].source[0], 0.5f);
        EXPECT_NEAR(image(parser, 2)->getMetadata().cubeFaces[5].tiles[0].source[0], third, 1e-6);
    }
    KVR::MetadataParser parser;
    // Rotation fails on an empty parser and on an equirectangular source; after the
    // multi-resolution cube map is added it succeeds and stores 45 as cubemapYaw.
    EXPECT_FALSE(parser.rotateVideoMetadata(45.0f));
    ASSERT_TRUE(parser.setDefaultVideoMetadataPackageMono(0, 16, 16, true, KVR::LensType::Equirectangular));
    EXPECT_FALSE(parser.rotateVideoMetadata(45.0f));
    ASSERT_TRUE(parser.setDefaultVideoMetadataPackageFBMonoMultiResCubemap(7, false));
    const KVR::VRVideoMetadataStruct& multi = image(parser, 7)->getMetadata();
    EXPECT_EQ(multi.eye, 2);
    // The faces differ in size: face 1 takes 0.4 by 2/3 at the top left, and face 4 only 0.2 by
    // 1/6.
    expectFaces(multi,
        { { 1, 0, 0, 0.4f, 2 * third }, { 0, 0, 2 * third, 0.1f, third }, { 3, 0.6f, third, 0.2f, third },
            { 2, 0.8f, third, 0.2f, 2 * third }, { 4, 0.2f, 2 * third, 0.2f, 1.0f / 6 },
            { 5, 0.4f, 2 * third, 0.4f, third } });
    // Face 1 has a second tile at source x 0.4, drawn to target x 0.5, and face 5's second tile
    // starts at y 5/6.
    EXPECT_EQ(multi.cubeFaces[1].tileCount, 2);
    EXPECT_EQ(multi.cubeFaces[1].tiles[1].source[0], 0.4f);
    EXPECT_EQ(multi.cubeFaces[1].tiles[1].target[0], 0.5f);
    EXPECT_NEAR(multi.cubeFaces[5].tiles[1].source[1], 5.0f / 6, 1e-6);
    EXPECT_TRUE(parser.rotateVideoMetadata(45.0f));
    EXPECT_EQ(image(parser, 7)->getMetadata().cubemapYaw, 45.0f);
}

} // namespace
