// File type and segment type boxes.
#include "vmf/boxes/FileTypeBox.h"

FileTypeBox::FileTypeBox() : BrandBox(fourCC("ftyp")) {}

SegmentTypeBox::SegmentTypeBox() : BrandBox(fourCC("styp")) {}

bool BrandBox::checkCompatibleBrand(const VMF::String& brand) const
{
    for (const VMF::String& compatible : mCompatibleBrands) {
        if (compatible == brand) {
            return true;
        }
    }
    return false;
}

void BrandBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    stream.readString(mMajorBrand, 4);
    mMinorVersion = stream.read32Bits();
    // Capacity is bounded by the bytes left in the box, one entry per four bytes. Brands are
    // appended to those already held.
    mCompatibleBrands.reserve(stream.getRemainingBytes() / 4);
    while (stream.getRemainingBytes() >= 4) {
        VMF::String brand;
        stream.readString(brand, 4);
        mCompatibleBrands.push_back(brand);
    }
}

void BrandBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    stream.writeString(mMajorBrand);
    stream.write32Bits(mMinorVersion);
    // Brands are written as they stand, so each must be four bytes long for the box to parse back
    // the same.
    for (const VMF::String& brand : mCompatibleBrands) {
        stream.writeString(brand);
    }
    updateSize(stream);
}
