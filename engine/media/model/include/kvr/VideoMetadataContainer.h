// The VR video metadata of one image source (one camera picture or one eye of a panorama inside a
// decoded frame): either an image-source record (type 0) or a VR video record (type 1), with the
// camera's extrinsic direction and rotation. Made by the media pipeline in the engine's default
// heap; written on the provider thread while a movie loads, then only read (no lock of its own).
#pragma once

#include <kvr/Quaternion.h>
#include <kvr/Vector3.h>
#include <kvr/VideoMetadata.h>

#include <cstdint>

namespace KVR {

class VideoMetadataContainer {
public:
    // Type -1, source and stream id 255, both records in their initial state, direction zero,
    // rotation the identity.
    VideoMetadataContainer();
    virtual ~VideoMetadataContainer();

    // -1 none, 0 image-source record, 1 VR video record.
    virtual int32_t getType() const;
    // Type -1 and both ids 255; the records stay. Always true.
    virtual bool clear();
    // Copies the record: type 0, source and stream id from it. Always true.
    virtual bool setMetadata(const ImageSourceMetadata0& metadata);
    // Copies the record: type 1, source id given; the stream id stays. Always true.
    virtual bool setMetadata(const VRVideoMetadataStruct& metadata, uint8_t sourceId);
    virtual const ImageSourceMetadata0& getVexoPrwMetadata() const;
    virtual VRVideoMetadataStruct& getMetadata();
    virtual const VRVideoMetadataStruct& getMetadata() const;
    virtual uint8_t getSourceId() const;
    virtual uint8_t getStreamId() const;
    // Extrinsics from the image-source record's yaw, pitch and roll (degrees): rotation
    // q = q_yaw(about y) q_pitch(about x) q_roll(about z), direction = front turned by q.
    virtual void update();
    // How far the lens centre lies off the source rectangle's centre, in texture fractions:
    // rect width x (principal point x / image width - 0.5) for an image-source record whose image
    // width is positive and whose rectangle is given in fractions (width <= 1); else 0.
    virtual float getIntrinsicAdjustX() const;
    // The same along y with the image height, the rectangle height and principal point y.
    virtual float getIntrinsicAdjustY() const;
    // The camera's viewing direction (a unit vector once update ran).
    virtual Vector3 getExtrinsicDirection() const;
    virtual Quaternion getExtrinsicRotation() const;

private:
    int32_t m_type = -1;
    uint8_t m_sourceId = 255;
    uint8_t m_streamId = 255;
    ImageSourceMetadata0 m_imageSource;
    VRVideoMetadataStruct m_videoMetadata;
    Vector3 m_extrinsicDirection;
    Quaternion m_extrinsicRotation = QuaternionIdentity;
};

} // namespace KVR
