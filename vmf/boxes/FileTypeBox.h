// File type "ftyp" and segment type "styp" boxes: the brands of a file or segment.
#pragma once

#include "vmf/boxes/Box.h"

// Brands are held as four-byte texts.
class BrandBox : public Box {
public:
    const VMF::String& getMajorBrand() const { return mMajorBrand; }
    uint32_t getMinorVersion() const { return mMinorVersion; }
    VMF::Vector<VMF::String> getCompatibleBrands() const { return mCompatibleBrands; }
    // Byte-for-byte match among the compatible brands; the major brand is not consulted.
    bool checkCompatibleBrand(const VMF::String& brand) const;

    void writeBox(BitStream& stream) override;
    // One to three bytes after the last whole brand are ignored.
    void parseBox(BitStream& stream) override;

protected:
    explicit BrandBox(FourCCInt boxType) : Box(boxType) {}
    VMF::Vector<VMF::String> mCompatibleBrands;

private:
    VMF::String mMajorBrand;
    uint32_t mMinorVersion = 0;
};

class FileTypeBox : public BrandBox {
public:
    FileTypeBox();
    void addCompatibleBrand(const VMF::String& brand) { mCompatibleBrands.push_back(brand); }
};

class SegmentTypeBox : public BrandBox {
public:
    SegmentTypeBox();
};
