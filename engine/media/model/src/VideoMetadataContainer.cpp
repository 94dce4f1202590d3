// One image source's VR video metadata and its camera extrinsics.
#include <kvr/VideoMetadataContainer.h>

namespace KVR {

namespace {

// Pi over 180, so degrees are multiplied by it to give radians.
constexpr float kRadiansPerDegree = 0.017453292f;

// rectSize x (centre / reference - 0.5), in double precision as the lens centre is in pixels.
float intrinsicAdjust(float rectSize, float centre, int32_t reference)
{
    return float(double(rectSize) * (double(centre) / double(reference) - 0.5));
}

} // namespace

VideoMetadataContainer::VideoMetadataContainer() = default;

VideoMetadataContainer::~VideoMetadataContainer() = default;

int32_t VideoMetadataContainer::getType() const
{
    return m_type;
}

bool VideoMetadataContainer::clear()
{
    // Resets the type and both ids to 255 but keeps both stored records and the last computed
    // extrinsics.
    m_type = -1;
    m_sourceId = 255;
    m_streamId = 255;
    return true;
}

bool VideoMetadataContainer::setMetadata(const ImageSourceMetadata0& metadata)
{
    m_imageSource = metadata;
    m_type = 0;
    m_sourceId = metadata.sourceId;
    m_streamId = metadata.streamId;
    return true;
}

bool VideoMetadataContainer::setMetadata(const VRVideoMetadataStruct& metadata, uint8_t sourceId)
{
    m_videoMetadata = metadata;
    // The stream id is left as it was. Only clear or the image-source overload changes it.
    m_type = 1;
    m_sourceId = sourceId;
    return true;
}

const ImageSourceMetadata0& VideoMetadataContainer::getVexoPrwMetadata() const
{
    return m_imageSource;
}

VRVideoMetadataStruct& VideoMetadataContainer::getMetadata()
{
    return m_videoMetadata;
}

const VRVideoMetadataStruct& VideoMetadataContainer::getMetadata() const
{
    return m_videoMetadata;
}

uint8_t VideoMetadataContainer::getSourceId() const
{
    return m_sourceId;
}

uint8_t VideoMetadataContainer::getStreamId() const
{
    return m_streamId;
}

void VideoMetadataContainer::update()
{
    // Reads only the image-source record's angles, so it must run after
    // setMetadata(ImageSourceMetadata0) for the getters to match that record. The getters return
    // what the last call computed. The rotation is the product yaw about Y, then pitch about X,
    // then roll about Z. The direction is Vector3Front turned by it. For example, yaw 90 with
    // pitch and roll 0 gives a quarter turn about Y.
    const Quaternion yaw = QuaternionFromAxisAngle({ 0, 1, 0 }, m_imageSource.yaw * kRadiansPerDegree);
    const Quaternion pitch = QuaternionFromAxisAngle({ 1, 0, 0 }, m_imageSource.pitch * kRadiansPerDegree);
    const Quaternion roll = QuaternionFromAxisAngle({ 0, 0, 1 }, m_imageSource.roll * kRadiansPerDegree);
    m_extrinsicRotation = Multiply(Multiply(yaw, pitch), roll);
    m_extrinsicDirection = Rotate(m_extrinsicRotation, Vector3Front);
}

float VideoMetadataContainer::getIntrinsicAdjustX() const
{
    const ImageSourceMetadata0& r = m_imageSource;
    // Only an image-source record (type 0) with a positive image width and a rectangle width of at
    // most 1 gets an adjustment. The negated comparison also turns a NaN width into 0.
    if (m_type != 0 || r.imageWidth <= 0 || !(r.sourceRect[2] <= 1.0f))
        return 0.0f;
    // For example, image width 1920, principal point 1056 and rectangle width 1 give 1 × (0.55 −
    // 0.5) = 0.05.
    return intrinsicAdjust(r.sourceRect[2], r.principalPointX, r.imageWidth);
}

float VideoMetadataContainer::getIntrinsicAdjustY() const
{
    const ImageSourceMetadata0& r = m_imageSource;
    // The same tests as the x adjustment, applied to the height, the rectangle height and the
    // vertical principal point.
    if (m_type != 0 || r.imageHeight <= 0 || !(r.sourceRect[3] <= 1.0f))
        return 0.0f;
    return intrinsicAdjust(r.sourceRect[3], r.principalPointY, r.imageHeight);
}

Vector3 VideoMetadataContainer::getExtrinsicDirection() const
{
    return m_extrinsicDirection;
}

Quaternion VideoMetadataContainer::getExtrinsicRotation() const
{
    return m_extrinsicRotation;
}

} // namespace KVR
