// The VR metadata model: records as the package format lays them out, containers, the camera
// extrinsics, and the facade's head and eye records turned into the engine's.
#include <kvr/AudioMetadataContainer.h>
#include <kvr/VideoMetadataContainer.h>
#include <vexo/Conversions.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// All 92 bytes are copied, so the checks below hold only while ImageSourceMetadata0 keeps each
// field at the offset written here.
TEST(ImageSourceMetadata, TheRecordIsThePackagesBytes)
{
    // Bytes of a 92-byte package record, little-endian, adopted as they are.
    uint8_t bytes[92] = {};
    bytes[0] = 0;
    bytes[1] = 7; // source id
    bytes[2] = 2; // lens kind
    bytes[3] = 1; // eye
    const float rect[4] = { 0.25f, 0.5f, 0.5f, 0.25f };
    std::memcpy(bytes + 28, rect, sizeof(rect));
    const int32_t width = 3840;
    std::memcpy(bytes + 76, &width, 4);
    const float fov = 190.0f;
    std::memcpy(bytes + 84, &fov, 4);
    bytes[88] = 3; // stream id
    KVR::ImageSourceMetadata0 record;
    // The cast to void* stops the compiler's warning about a raw copy into a class object.
    std::memcpy(static_cast<void*>(&record), bytes, sizeof(bytes));
    EXPECT_EQ(record.sourceId, 7);
    EXPECT_EQ(record.lensKind, KVR::LensType::Equirectangular);
    EXPECT_EQ(record.eye, 1);
    EXPECT_EQ(record.sourceRect[1], 0.5f);
    EXPECT_EQ(record.imageWidth, 3840);
    EXPECT_EQ(record.fieldOfView, 190.0f);
    EXPECT_EQ(record.streamId, 3);

    KVR::VideoMetadataContainer container;
    // A record of this kind makes the container's type 0 and carries both ids across.
    EXPECT_TRUE(container.setMetadata(record));
    EXPECT_EQ(container.getType(), 0);
    EXPECT_EQ(container.getSourceId(), 7);
    EXPECT_EQ(container.getStreamId(), 3);
}

TEST(ImageSourceMetadata, ConvertsAVRVideoRecordByItsType)
{
    const struct {
        uint16_t type, eye;
        uint8_t lensKind, expectedEye;
        int32_t imageSize;
    } cases[] = {
        { 1, 0, KVR::LensType::FisheyeEquisolid, 0, 1 },
        { 2, 0, KVR::LensType::FisheyeCalibrated, 0, 2048 },
        { 3, 2, KVR::LensType::FisheyeCalibrated, 2, 1 },
        { 4, 1, KVR::LensType::Equirectangular, 1, 1 },
        { 4, 3, KVR::LensType::Equirectangular, 0, 1 },
        { 6, 1, 255, 1, 1 },
        { 0, 0, 255, 0, 1 },
    };
    // Types 1, 2 and 4 map to lens kinds; 2 and 3 both give FisheyeCalibrated, while 6 and 0 give
    // 255. Eyes 0, 1 and 2 pass through, and in the row shown eye 3 becomes 0. Only type 2 brings
    // a 2048 image size.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " eye " << c.eye);
        KVR::VRVideoMetadataStruct vr;
        vr.projectionType = c.type;
        vr.eye = c.eye;
        vr.sourceRect[1] = 0.5f;
        vr.sourceRect[3] = 0.5f;
        vr.focalLength = 700.0f;
        vr.distortion[2] = 0.125f;
        vr.yaw = 30.0f;
        // The second argument becomes the source id. A field of view of 360 and a stream id of 255
        // come out for every type, and the rectangle, focal length, distortion and yaw are copied.
        const KVR::ImageSourceMetadata0 record(vr, 9);
        EXPECT_EQ(record.sourceId, 9);
        EXPECT_EQ(record.lensKind, c.lensKind);
        EXPECT_EQ(record.eye, c.expectedEye);
        EXPECT_EQ(record.imageWidth, c.imageSize);
        EXPECT_EQ(record.imageHeight, c.imageSize);
        EXPECT_EQ(record.fieldOfView, 360.0f);
        EXPECT_EQ(record.streamId, 255);
        EXPECT_EQ(record.sourceRect[1], 0.5f);
        EXPECT_EQ(record.principalPointX, 0.5f);
        EXPECT_EQ(record.focalLength, 700.0f);
        EXPECT_EQ(record.distortion[2], 0.125f);
        EXPECT_EQ(record.yaw, 30.0f);
    }
}

TEST(VideoMetadataContainer, StartsEmptyAndClearsItsIds)
{
    KVR::VideoMetadataContainer container;
    // An empty container reads type -1 with both ids at 255. Its VR defaults are projection 4, a
    // rectangle width of 1, a 180-degree vertical field of view and an identity extrinsic
    // rotation.
    EXPECT_EQ(container.getType(), -1);
    EXPECT_EQ(container.getSourceId(), 255);
    EXPECT_EQ(container.getStreamId(), 255);
    EXPECT_EQ(container.getMetadata().projectionType, 4);
    EXPECT_EQ(container.getMetadata().sourceRect[2], 1.0f);
    EXPECT_EQ(container.getMetadata().verticalFov, 180.0f);
    EXPECT_EQ(container.getExtrinsicRotation().w, 1.0f);
    EXPECT_EQ(container.getExtrinsicDirection().z, 0.0f);

    KVR::ImageSourceMetadata0 record;
    record.sourceId = 4;
    record.streamId = 1;
    container.setMetadata(record);
    KVR::VRVideoMetadataStruct cube;
    cube.projectionType = 6;
    // A VR record replaces a type-0 one: the type becomes 1 and the source id comes from the
    // argument, 8, but the earlier record's stream id, 1, stays.
    EXPECT_TRUE(container.setMetadata(cube, 8));
    EXPECT_EQ(container.getType(), 1);
    EXPECT_EQ(container.getSourceId(), 8);
    EXPECT_EQ(container.getStreamId(), 1) << "the stream id stays";
    EXPECT_EQ(container.getMetadata().projectionType, 6);
    // clear resets the type and both ids but not the stored records.
    EXPECT_TRUE(container.clear());
    EXPECT_EQ(container.getType(), -1);
    EXPECT_EQ(container.getSourceId(), 255);
    EXPECT_EQ(container.getStreamId(), 255);
    EXPECT_EQ(container.getVexoPrwMetadata().sourceId, 4) << "the records stay";
}

TEST(VideoMetadataContainer, UpdateTurnsFrontByYawThenPitchThenRoll)
{
    const struct {
        float yaw, pitch, roll;
        KVR::Vector3 direction;
    } cases[] = {
        { 0, 0, 0, { 0, 0, -1 } },
        { 90, 0, 0, { -1, 0, 0 } },
        { 0, 90, 0, { 0, 1, 0 } },
        { 0, 0, 90, { 0, 0, -1 } },
        { 90, 45, 0, { -0.7071068f, 0.7071068f, 0 } },
        { -45, -30, 20, { 0.6123724f, -0.5f, -0.6123724f } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        KVR::ImageSourceMetadata0 record;
        record.yaw = c.yaw;
        record.pitch = c.pitch;
        record.roll = c.roll;
        KVR::VideoMetadataContainer container;
        container.setMetadata(record);
        // update turns the front (0, 0, -1) by yaw about y, then by pitch; roll alone leaves it
        // unchanged, as the last row also shows. Yaw 90 gives (-1, 0, 0), and a pitch of 45 after
        // it lifts that to (-0.7071068, 0.7071068, 0).
        container.update();
        const KVR::Vector3 d = container.getExtrinsicDirection();
        EXPECT_NEAR(d.x, c.direction.x, 1e-6);
        EXPECT_NEAR(d.y, c.direction.y, 1e-6);
        EXPECT_NEAR(d.z, c.direction.z, 1e-6);
    }
    KVR::ImageSourceMetadata0 record;
    record.yaw = 90;
    KVR::VideoMetadataContainer container;
    container.setMetadata(record);
    container.update();
    // Yaw 90 alone is a half-angle of 45 degrees about y: (0, 0.7071068, 0, 0.7071068) as x, y, z,
    // w.
    const KVR::Quaternion q = container.getExtrinsicRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-7);
    EXPECT_NEAR(q.y, 0.7071068f, 1e-6);
    EXPECT_NEAR(q.z, 0.0f, 1e-7);
    EXPECT_NEAR(q.w, 0.7071068f, 1e-6);
}

TEST(VideoMetadataContainer, IntrinsicAdjustNeedsAPositiveImageSizeAndAFractionalRectangle)
{
    // In the fractional case the expected value is 0.5 × (1100 / 2048 − 0.5) ≈ 0.0185547, where
    // 0.5 is the rectangle's size. A size of 1024, an image width of 0 or −2048, or a VR record in
    // its place each give 0.
    const struct {
        const char* label;
        int type;
        float width;
        int32_t imageWidth;
        float expected;
    } cases[] = {
        { "fractions", 0, 0.5f, 2048, float(0.5 * (1100.0 / 2048.0 - 0.5)) },
        { "pixels", 0, 1024.0f, 2048, 0.0f },
        { "no image width", 0, 0.5f, 0, 0.0f },
        { "negative image width", 0, 0.5f, -2048, 0.0f },
        { "VR video record", 1, 0.5f, 2048, 0.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KVR::ImageSourceMetadata0 record;
        // The rectangle, principal point and image size are square, so both adjusts must agree.
        record.sourceRect[2] = record.sourceRect[3] = c.width;
        record.principalPointX = record.principalPointY = 1100.0f;
        record.imageWidth = record.imageHeight = c.imageWidth;
        KVR::VideoMetadataContainer container;
        container.setMetadata(record);
        if (c.type == 1)
            container.setMetadata(KVR::VRVideoMetadataStruct(), 0);
        EXPECT_EQ(container.getIntrinsicAdjustX(), c.expected);
        EXPECT_EQ(container.getIntrinsicAdjustY(), c.expected);
    }
}

TEST(AudioMetadataContainer, StreamSourcesTakeTheirDeviceFromTheSignalType)
{
    // The signal type picks both type and device: 0 gives (0, 0), 3 gives (2, 1), 4 gives (2, 2),
    // and 5 falls back to (0, 0).
    const struct {
        uint8_t signalType;
        int32_t type, device;
    } cases[] = { { 0, 0, 0 }, { 3, 2, 1 }, { 4, 2, 2 }, { 5, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.signalType));
        KVR::AudioSourceMetadata0 record {};
        record.recordType = 1;
        record.sourceId = 6;
        record.streamId = 2;
        record.signalType = c.signalType;
        KVR::AudioMetadataContainer container;
        EXPECT_TRUE(container.setMetadata(record));
        EXPECT_EQ(container.getType(), c.type);
        EXPECT_EQ(container.getDevice(), c.device);
        EXPECT_EQ(container.getStreamId(), 2);
        // The record's source id, 6, shows up as the VR channel index.
        EXPECT_EQ(container.getVRMetadata().channelIndex, 6);
    }
    // Built from 9 alone, the fallback record carries record type 2, stream id 255 and fixed
    // trailing values; the container reads it as type 0.
    const KVR::AudioSourceMetadata1 fallback(9);
    EXPECT_EQ(fallback.recordType, 2);
    EXPECT_EQ(fallback.streamId, 255);
    EXPECT_EQ(fallback.trailingByte, 16);
    EXPECT_EQ(fallback.trailingFloat, 1.0f);
    KVR::AudioMetadataContainer container;
    container.setMetadata(fallback);
    EXPECT_EQ(container.getType(), 0);
    EXPECT_EQ(container.getStreamId(), 255);

    KVR::VRAudioLoudspeakerMetadata speaker(3);
    speaker.speakerPosition = 126;
    speaker.azimuth = -110;
    // A loudspeaker record turns the same container to type 1. The copy keeps the type, the stream
    // id 255 left by the fallback, device 0 and the azimuth.
    container.setMetadata(speaker);
    const KVR::AudioMetadataContainer copy(container);
    EXPECT_EQ(copy.getType(), 1);
    EXPECT_EQ(copy.getStreamId(), 255);
    EXPECT_EQ(copy.getDevice(), 0);
    EXPECT_EQ(copy.getVRMetadata().azimuth, -110);
    EXPECT_TRUE(container.clear());
    EXPECT_EQ(container.getType(), -1);
}

TEST(FacadeRecords, HeadTransformBecomesItsRotationMatrix)
{
    // The argument is a quaternion ordered x, y, z, w, so (0, 0, 0, 1) must give the identity.
    const KVR::Matrix44 identity = VEXO::convertHeadTransform({ { 0, 0, 0, 1 } });
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity.m[i], KVR::Matrix44Identity.m[i]) << i;
    // 90 degrees about y: column 0 (0, 0, -1, 0), column 2 (1, 0, 0, 0).
    const KVR::Matrix44 m = VEXO::convertHeadTransform({ { 0, 0.7071068f, 0, 0.7071068f } });
    // The matrix is stored column by column: entries 0 to 3 are column 0, and entries 8 to 11 are
    // column 2.
    const float expected[16] = { 0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1 };
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6) << i;
}

TEST(FacadeRecords, EyeSurfaceReordersTheViewportAndFlattensTheEye)
{
    VEXO::HMDEyeSurface surface;
    surface.renderTarget = 0x00010FFF;
    surface.width = 2048;
    surface.height = 1024;
    surface.x = 16;
    surface.y = 8;
    // Eye 5 becomes index 1 and eye 0 stays 0; no other values are checked.
    surface.eye = 5;
    for (int i = 0; i < 16; ++i) {
        surface.projectionMatrix[i] = float(i);
        surface.eyeOffsetMatrix[i] = float(-i);
    }
    const KVR::EyeSurface engine = VEXO::convertEyeSurface(surface);
    // The render target's value and the viewport pass through unchanged, with x and y going to
    // viewportX and viewportY.
    EXPECT_EQ(engine.renderTarget.getValue(), 0x00010FFFu);
    EXPECT_EQ(engine.viewportX, 16);
    EXPECT_EQ(engine.viewportY, 8);
    EXPECT_EQ(engine.viewportWidth, 2048);
    EXPECT_EQ(engine.viewportHeight, 1024);
    EXPECT_EQ(engine.eyeIndex, 1);
    EXPECT_EQ(engine.projectionMatrix.m[7], 7.0f);
    EXPECT_EQ(engine.eyeOffsetMatrix.m[7], -7.0f);
    surface.eye = 0;
    EXPECT_EQ(VEXO::convertEyeSurface(surface).eyeIndex, 0);
}

} // namespace
