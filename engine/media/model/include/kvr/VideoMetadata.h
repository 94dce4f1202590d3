// The VR video metadata records of one image source: the 92-byte image-source record (whose memory
// form is the suite's package record, so packages are adopted byte for byte) and the decoded VR
// video metadata package, which also carries cube-map layouts. Values come from movie files:
// readers must bound counts and sizes before use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KVR {

// Lens kinds of the image-source record; the rendering manager picks a renderer by them.
struct LensType {
    enum Enum : uint8_t {
        FisheyeCalibrated = 0,
        FisheyeEquisolid = 1,
        Equirectangular = 2,
        Lambert = 3,
        LambertAlternate = 4,
        CubeMap = 5,
        CubeMapAlternate = 6,
        None = 7,
        Flat = 8,
    };
    LensType() = delete;
};

// Where the eyes of a stereo frame lie.
struct Direction {
    enum Enum : uint8_t { LEFT_RIGHT = 0, RIGHT_LEFT = 1, TOP_BOTTOM = 2, BOTTOM_TOP = 3 };
    Direction() = delete;
};

// Eye values of both records: 0 none (mono or camera), 1 first (left), 2 second (right).
struct VRVideoMetadataStruct;

struct ImageSourceMetadata0 {
    // All zeros.
    ImageSourceMetadata0();
    // The image-source form of a VR video record for source id sourceId.
    ImageSourceMetadata0(const VRVideoMetadataStruct& record, uint8_t sourceId);

    uint8_t recordType;
    uint8_t sourceId;
    uint8_t lensKind; // LensType
    uint8_t eye;
    float yaw; // degrees
    float pitch;
    float roll;
    float orientation4; // carried
    uint32_t further[2]; // carried
    float sourceRect[4]; // x, y, width, height: pixels when width > 1, else fractions of the frame
    float principalPointX; // pixels of the image size below (fractions when that is 1 x 1)
    float principalPointY;
    float focalLength; // pixels
    float intrinsic4; // carried
    float distortion[4]; // k1..k4 of r = f theta (1 + k1 theta^2 + k2 theta^4 + k3 theta^6 + k4 theta^8)
    int32_t imageWidth; // the size the intrinsics refer to
    int32_t imageHeight;
    float fieldOfView; // degrees
    uint8_t streamId;
    uint8_t reserved[3];
};

static_assert(sizeof(ImageSourceMetadata0) == 92, "the package record is 92 bytes");
static_assert(offsetof(ImageSourceMetadata0, sourceId) == 1 && offsetof(ImageSourceMetadata0, lensKind) == 2
        && offsetof(ImageSourceMetadata0, eye) == 3,
    "header bytes");
static_assert(
    offsetof(ImageSourceMetadata0, yaw) == 4 && offsetof(ImageSourceMetadata0, further) == 20, "orientation");
static_assert(offsetof(ImageSourceMetadata0, sourceRect) == 28, "source rectangle");
static_assert(offsetof(ImageSourceMetadata0, principalPointX) == 44
        && offsetof(ImageSourceMetadata0, principalPointY) == 48
        && offsetof(ImageSourceMetadata0, focalLength) == 52
        && offsetof(ImageSourceMetadata0, intrinsic4) == 56,
    "intrinsics");
static_assert(offsetof(ImageSourceMetadata0, distortion) == 60, "distortion");
static_assert(
    offsetof(ImageSourceMetadata0, imageWidth) == 76 && offsetof(ImageSourceMetadata0, imageHeight) == 80,
    "image size");
static_assert(
    offsetof(ImageSourceMetadata0, fieldOfView) == 84 && offsetof(ImageSourceMetadata0, streamId) == 88,
    "field of view and stream id");

// One part of a cube face: where it lies in the frame and which part of the face it fills, both
// x, y, width, height fractions (of the frame, of the face).
struct CubeTile {
    float source[4];
    float target[4];
};

struct CubeFace {
    static constexpr uint8_t MaxTiles = 4;
    uint8_t face; // 0 front, 1 left, 2 back, 3 right, 4 up, 5 down
    uint8_t tileCount; // from the file: may exceed MaxTiles
    CubeTile tiles[MaxTiles];
};

struct VRVideoMetadataStruct {
    static constexpr uint8_t MaxCubeFaces = 6;

    // Type 4 (panorama), eye 0, principal point (0.5, 0.5), source rectangle (0, 0, 1, 1), fields of
    // view 360 by 180; everything else 0 (the cube-map part included).
    VRVideoMetadataStruct();

    uint16_t projectionType; // 1..3 camera with intrinsics, 4 panorama, 6 cube map
    uint16_t eye;
    float principalPointX;
    float principalPointY;
    float focalLength;
    float intrinsic4;
    float distortion[4];
    float yaw;
    float pitch;
    float roll;
    float orientation4;
    uint32_t further[2];
    float cubemapYaw; // degrees; the viewport yaw of multi-resolution cube maps
    float cubemapPitch;
    float cubemapRoll;
    uint8_t cubeFaceCount; // from the file: may exceed MaxCubeFaces
    CubeFace cubeFaces[MaxCubeFaces];
    float sourceRect[4]; // fractions of the frame
    float horizontalFov; // degrees
    float verticalFov;
};

} // namespace KVR
