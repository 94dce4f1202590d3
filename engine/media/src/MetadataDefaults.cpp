// Default VR video layouts chosen from the file name, and the viewport turn of multi-resolution
// cube maps.
#include "MetadataParser.h"

namespace KVR {

namespace {

// Fractions of the frame used by the normalised cube layouts.
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kSixth = 1.0f / 6.0f;

// Written out in this order by setRect; units are pixels for the flat layouts and frame fractions
// for cube maps.
struct Rect {
    float x, y, w, h;
};

constexpr Rect kWholeFace { 0.0f, 0.0f, 1.0f, 1.0f };

void setRect(float* out, const Rect& r)
{
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.w;
    out[3] = r.h;
}

// A cube map of the given eye with no faces yet.
VRVideoMetadataStruct cubeMap(bool firstEye)
{
    VRVideoMetadataStruct record;
    // The same projection value rotateVideoMetadata looks for. Eye is 1 for the first eye and 2
    // for the second.
    record.projectionType = 6;
    record.eye = firstEye ? 1 : 2;
    record.cubemapYaw = 0.0f;
    record.cubemapPitch = 0.0f;
    record.cubemapRoll = 0.0f;
    record.cubeFaceCount = VRVideoMetadataStruct::MaxCubeFaces;
    return record;
}

void setFace(CubeFace& face, uint8_t id, const Rect& source, const Rect& target = kWholeFace)
{
    // The face is reset first, so a reused slot keeps no tiles from before; the default target
    // covers the whole face.
    face = CubeFace();
    face.face = id;
    face.tileCount = 1;
    setRect(face.tiles[0].source, source);
    setRect(face.tiles[0].target, target);
}

void addTile(CubeFace& face, const Rect& source, const Rect& target)
{
    // Appends after the tiles already set, so it must follow setFace on the same face.
    CubeTile& tile = face.tiles[face.tileCount++];
    setRect(tile.source, source);
    setRect(tile.target, target);
}

// One eye of a stereo cube map: an area of width w at (x0, y0), faces w/3 by h.
VRVideoMetadataStruct stereoCubeEye(bool firstEye, float x0, float y0, float w, float h)
{
    VRVideoMetadataStruct record = cubeMap(firstEye);
    // Faces 0 to 2 sit in the row at y0, faces 3 to 5 in the row below. With w = 0.5, the columns
    // start at x0, x0 + 1/6 and x0 + 1/3.
    const float f = w / 3.0f;
    const float xs[3] = { x0, x0 + f, x0 + 2.0f * w / 3.0f };
    for (uint8_t i = 0; i < 6; ++i)
        setFace(record.cubeFaces[i], i, Rect { xs[i % 3], i < 3 ? y0 : y0 + h, f, h });
    return record;
}

} // namespace

bool MetadataParser::setDefaultVideoMetadataPackageMono(
    uint8_t sourceId, int32_t width, int32_t height, bool firstEye, LensType::Enum lens)
{
    ImageSourceMetadata0 record;
    record.sourceId = sourceId;
    record.lensKind = lens;
    record.eye = firstEye ? 1 : 2;
    // The source rect is the whole frame in pixels, e.g. 0, 0, 3840, 1920.
    setRect(record.sourceRect, Rect { 0.0f, 0.0f, float(width), float(height) });
    return storeImageRecord(record, false);
}

bool MetadataParser::setDefaultVideoMetadataPackageStereo(uint8_t firstSourceId, uint8_t secondSourceId,
    Direction::Enum direction, int32_t width, int32_t height, LensType::Enum lens)
{
    const float w = float(width);
    const float h = float(height);
    Rect first { 0.0f, 0.0f, 0.0f, 0.0f };
    Rect second = first;
    // For 3840 by 1920 LEFT_RIGHT, the first eye gets x 0 and the second x 1920, each 1920 wide. A
    // direction not listed leaves both rects empty.
    switch (direction) {
    case Direction::LEFT_RIGHT:
        first = Rect { 0.0f, 0.0f, w / 2, h };
        second = Rect { w / 2, 0.0f, w / 2, h };
        break;
    case Direction::RIGHT_LEFT:
        first = Rect { w / 2, 0.0f, w / 2, h };
        second = Rect { 0.0f, 0.0f, w / 2, h };
        break;
    case Direction::TOP_BOTTOM:
        first = Rect { 0.0f, 0.0f, w, h / 2 };
        second = Rect { 0.0f, h / 2, w, h / 2 };
        break;
    case Direction::BOTTOM_TOP:
        first = Rect { 0.0f, h / 2, w, h / 2 };
        second = Rect { 0.0f, 0.0f, w, h / 2 };
        break;
    }
    const uint8_t ids[2] = { firstSourceId, secondSourceId };
    const Rect rects[2] = { first, second };
    for (int eye = 0; eye < 2; ++eye) {
        ImageSourceMetadata0 record;
        record.sourceId = ids[eye];
        record.lensKind = lens;
        record.eye = uint8_t(eye + 1);
        setRect(record.sourceRect, rects[eye]);
        // Store results are ignored; the method reports true either way.
        storeImageRecord(record, false);
    }
    return true;
}

bool MetadataParser::setDefaultVideoMetadataPackageMonoCubemap(
    uint8_t sourceId, int32_t, int32_t, bool firstEye)
{
    VRVideoMetadataStruct record = cubeMap(firstEye);
    setFace(record.cubeFaces[0], 0, Rect { kThird, 0.0f, kThird, 0.5f });
    setFace(record.cubeFaces[1], 1, Rect { 0.0f, 0.0f, kThird, 0.5f });
    setFace(record.cubeFaces[2], 3, Rect { kTwoThirds, 0.0f, kThird, 0.5f });
    setFace(record.cubeFaces[3], 2, Rect { kTwoThirds, 0.5f, kThird, 0.5f });
    setFace(record.cubeFaces[4], 4, Rect { 0.0f, 0.5f, kThird, 0.5f });
    setFace(record.cubeFaces[5], 5, Rect { kThird, 0.5f, kThird, 0.5f });
    storeVideoRecord(record, sourceId);
    return true;
}

bool MetadataParser::setDefaultVideoMetadataPackageStereoCubemap(
    uint8_t firstSourceId, uint8_t secondSourceId, Direction::Enum direction, int32_t, int32_t)
{
    // Area width and face height, and each eye's origin.
    float w = 0.0f, h = 0.0f;
    float first[2] = { 0.0f, 0.0f };
    float second[2] = { 0.0f, 0.0f };
    // Side by side, each eye is half the width, with two face rows of 0.5. Stacked, each eye is
    // the full width and half the height, so its face rows are 0.25 tall.
    switch (direction) {
    case Direction::LEFT_RIGHT:
        w = 0.5f, h = 0.5f, second[0] = 0.5f;
        break;
    case Direction::RIGHT_LEFT:
        w = 0.5f, h = 0.5f, first[0] = 0.5f;
        break;
    case Direction::TOP_BOTTOM:
        w = 1.0f, h = 0.25f, second[1] = 0.5f;
        break;
    case Direction::BOTTOM_TOP:
        w = 1.0f, h = 0.25f, first[1] = 0.5f;
        break;
    }
    storeVideoRecord(stereoCubeEye(true, first[0], first[1], w, h), firstSourceId);
    storeVideoRecord(stereoCubeEye(false, second[0], second[1], w, h), secondSourceId);
    return true;
}

bool MetadataParser::setDefaultVideoMetadataPackageFBMonoMultiResCubemap(uint8_t sourceId, bool firstEye)
{
    const Rect leftHalf { 0.0f, 0.0f, 0.5f, 1.0f };
    const Rect rightHalf { 0.5f, 0.0f, 0.5f, 1.0f };
    const Rect topHalf { 0.0f, 0.0f, 1.0f, 0.5f };
    const Rect bottomHalf { 0.0f, 0.5f, 1.0f, 0.5f };
    VRVideoMetadataStruct record = cubeMap(firstEye);
    CubeFace* faces = record.cubeFaces;
    // Face 1 takes one large region. Faces 0, 2, 4 and 5 are each built from two source regions
    // placed into halves of the face; face 0, for example, is a 0.1-wide strip on its left half
    // and a 0.2-wide area on its right half.
    setFace(faces[0], 1, Rect { 0.0f, 0.0f, 0.4f, kTwoThirds });
    setFace(faces[1], 0, Rect { 0.0f, kTwoThirds, 0.1f, kThird }, leftHalf);
    addTile(faces[1], Rect { 0.4f, 0.0f, 0.2f, kTwoThirds }, rightHalf);
    setFace(faces[2], 3, Rect { 0.6f, kThird, 0.2f, kThird });
    setFace(faces[3], 2, Rect { 0.8f, kThird, 0.2f, kTwoThirds }, leftHalf);
    addTile(faces[3], Rect { 0.1f, kTwoThirds, 0.1f, kThird }, rightHalf);
    setFace(faces[4], 4, Rect { 0.2f, kTwoThirds, 0.2f, kSixth }, topHalf);
    addTile(faces[4], Rect { 0.6f, 0.0f, 0.4f, kThird }, bottomHalf);
    setFace(faces[5], 5, Rect { 0.4f, kTwoThirds, 0.4f, kThird }, topHalf);
    addTile(faces[5], Rect { 0.2f, 5.0f / 6.0f, 0.2f, kSixth }, bottomHalf);
    storeVideoRecord(record, sourceId);
    return true;
}

bool MetadataParser::rotateVideoMetadata(float yaw)
{
    // Only the first matching container in the map's order is turned; false when none is a cube
    // map of type 1.
    for (auto& entry : m_imageSources) {
        VideoMetadataContainer* container = entry.second;
        if (container && container->getType() == 1 && container->getMetadata().projectionType == 6) {
            container->getMetadata().cubemapYaw = yaw;
            return true;
        }
    }
    return false;
}

} // namespace KVR
