// Construction and conversion of the image-source and VR video records.
#include <kvr/VideoMetadata.h>

#include <cstring>

namespace KVR {

ImageSourceMetadata0::ImageSourceMetadata0()
{
    // Zeroes every byte, so fields that no record supplies start at 0.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

ImageSourceMetadata0::ImageSourceMetadata0(const VRVideoMetadataStruct& record, uint8_t id)
    : ImageSourceMetadata0()
{
    sourceId = id;
    yaw = record.yaw;
    pitch = record.pitch;
    roll = record.roll;
    orientation4 = record.orientation4;
    further[0] = record.further[0];
    further[1] = record.further[1];
    std::memcpy(sourceRect, record.sourceRect, sizeof(sourceRect));
    principalPointX = record.principalPointX;
    principalPointY = record.principalPointY;
    focalLength = record.focalLength;
    intrinsic4 = record.intrinsic4;
    std::memcpy(distortion, record.distortion, sizeof(distortion));
    // The image size stays 1 by 1 unless the projection type sets another. Only type 2 does, with
    // 2048 by 2048, so principal points of other types are compared against 1.
    imageWidth = 1;
    imageHeight = 1;
    fieldOfView = record.horizontalFov;
    streamId = 255;
    // Projection 1 gives equisolid fisheye, 2 and 3 calibrated fisheye, and 4 equirectangular. Any
    // other value leaves lensKind 255.
    switch (record.projectionType) {
    case 1:
        lensKind = LensType::FisheyeEquisolid;
        break;
    case 2:
        lensKind = LensType::FisheyeCalibrated;
        imageWidth = 2048;
        imageHeight = 2048;
        break;
    case 3:
        lensKind = LensType::FisheyeCalibrated;
        break;
    case 4:
        lensKind = LensType::Equirectangular;
        break;
    default:
        lensKind = 255;
        break;
    }
    // Eye 1 or 2 is kept. Every other value becomes 0.
    eye = record.eye == 1 || record.eye == 2 ? uint8_t(record.eye) : 0;
}

VRVideoMetadataStruct::VRVideoMetadataStruct()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // The defaults make a full equirectangular view: projection 4, a centred principal point, a
    // source rectangle of full width and height, and 360 by 180 degrees.
    projectionType = 4;
    principalPointX = 0.5f;
    principalPointY = 0.5f;
    sourceRect[2] = 1.0f;
    sourceRect[3] = 1.0f;
    horizontalFov = 360.0f;
    verticalFov = 180.0f;
}

} // namespace KVR
