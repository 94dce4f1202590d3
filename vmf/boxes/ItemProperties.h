// Image item properties: auxiliary type "auxC", mirror "imir", rotation "irot", spatial
// extents "ispe", relative location "rloc", and a holder for properties of other types.
#pragma once

#include "vmf/boxes/Box.h"

class AuxiliaryTypeProperty : public FullBox {
public:
    AuxiliaryTypeProperty();
    const VMF::String& getAuxType() const { return mAuxType; }
    const VMF::Vector<uint8_t>& getAuxSubType() const { return mAuxSubType; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::String mAuxType;
    VMF::Vector<uint8_t> mAuxSubType;
};

class ImageMirror : public Box {
public:
    ImageMirror();
    bool getAxis() const { return mAxis; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    bool mAxis = true;
};

class ImageRotation : public Box {
public:
    ImageRotation();
    // Degrees anticlockwise: 0, 90, 180 or 270.
    uint32_t getAngle() const { return mAngle; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mAngle = 0;
};

class ImageSpatialExtentsProperty : public FullBox {
public:
    ImageSpatialExtentsProperty();
    uint32_t getDisplayWidth() const { return mImageWidth; }
    uint32_t getDisplayHeight() const { return mImageHeight; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mImageWidth = 0;
    uint32_t mImageHeight = 0;
};

class ImageRelativeLocationProperty : public FullBox {
public:
    ImageRelativeLocationProperty();
    uint32_t getHorizontalOffset() const { return mHorizontalOffset; }
    uint32_t getVerticalOffset() const { return mVerticalOffset; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mHorizontalOffset = 0;
    uint32_t mVerticalOffset = 0;
};

// A property of a type this library does not read. It keeps its place in the container, so the
// associations' indexes stay right, and its bytes, so writing gives the box back unchanged.
class UnknownProperty : public Box {
public:
    explicit UnknownProperty(FourCCInt boxType);
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint8_t> mBytes;
};
