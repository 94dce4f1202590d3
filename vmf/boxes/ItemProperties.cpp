// Image item properties.
#include "vmf/boxes/ItemProperties.h"

AuxiliaryTypeProperty::AuxiliaryTypeProperty() : FullBox(fourCC("auxC"), 0, 0) {}

// Reads the type string, then takes every byte left in the box as the subtype; clearing first
// makes a second parse replace the subtype rather than extend it.
void AuxiliaryTypeProperty::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    stream.readZeroTerminatedString(mAuxType);
    mAuxSubType.clear();
    stream.read8BitsArray(mAuxSubType, stream.getRemainingBytes());
}

void AuxiliaryTypeProperty::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.writeZeroTerminatedString(mAuxType);
    // The subtype is written raw, with no terminator, as parseBox takes it to the box's end.
    stream.write8BitsArray(mAuxSubType, mAuxSubType.size());
    updateSize(stream);
}

ImageMirror::ImageMirror() : Box(fourCC("imir")) {}

// One byte: 7 reserved bits, then the axis in the lowest bit.
void ImageMirror::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    stream.readBits(7);
    mAxis = stream.readBits(1) != 0;
}

void ImageMirror::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    stream.writeBits(0, 7);
    stream.writeBits(mAxis ? 1 : 0, 1);
    updateSize(stream);
}

ImageRotation::ImageRotation() : Box(fourCC("irot")) {}

void ImageRotation::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    stream.readBits(6);
    // The low two bits count quarter turns; bits 11 give 3 * 90 = 270.
    mAngle = stream.readBits(2) * 90;
}

void ImageRotation::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    stream.writeBits(0, 6);
    // Only whole quarter turns modulo four survive: 450 gives 5 & 3 = 1, read back as 90, and 100
    // gives 1 as well.
    stream.writeBits((mAngle / 90) & 3u, 2);
    updateSize(stream);
}

ImageSpatialExtentsProperty::ImageSpatialExtentsProperty() : FullBox(fourCC("ispe"), 0, 0) {}

void ImageSpatialExtentsProperty::parseBox(BitStream& stream)
{
    // Width and then height, each 32 bits.
    parseFullBoxHeader(stream);
    mImageWidth = stream.read32Bits();
    mImageHeight = stream.read32Bits();
}

void ImageSpatialExtentsProperty::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mImageWidth);
    stream.write32Bits(mImageHeight);
    updateSize(stream);
}

ImageRelativeLocationProperty::ImageRelativeLocationProperty() : FullBox(fourCC("rloc"), 0, 0) {}

void ImageRelativeLocationProperty::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mHorizontalOffset = stream.read32Bits();
    mVerticalOffset = stream.read32Bits();
}

void ImageRelativeLocationProperty::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mHorizontalOffset);
    stream.write32Bits(mVerticalOffset);
    updateSize(stream);
}

UnknownProperty::UnknownProperty(FourCCInt boxType) : Box(boxType) {}

// No header is parsed here, so every byte of the child stream, including the box header, goes into
// mBytes.
void UnknownProperty::parseBox(BitStream& stream)
{
    mBytes.clear();
    stream.read8BitsArray(mBytes, stream.getRemainingBytes());
}

void UnknownProperty::writeBox(BitStream& stream)
{
    // Writes the stored bytes only; they already include the header, so no header or size update
    // is added.
    stream.write8BitsArray(mBytes, mBytes.size());
}
