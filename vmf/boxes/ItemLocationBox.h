// Item location box "iloc": where each item's bytes lie (extents in the file or in "idat").
#pragma once

#include "vmf/boxes/Box.h"

struct ItemLocationExtent {
    uint64_t extentIndex = 0;
    uint64_t extentOffset = 0;
    uint64_t extentLength = 0;
};

struct ItemLocation {
    uint32_t itemId = 0;
    // 0 file offset, 1 "idat" offset, 2 item offset.
    uint32_t constructionMethod = 0;
    uint16_t dataReferenceIndex = 0;
    uint64_t baseOffset = 0;
    VMF::Vector<ItemLocationExtent> extents;
};

class ItemLocationBox : public FullBox {
public:
    ItemLocationBox();

    // Field widths in bytes (0, 4 or 8 in the standard).
    uint8_t getOffsetSize() const { return mOffsetSize; }
    uint8_t getLengthSize() const { return mLengthSize; }
    uint8_t getBaseOffsetSize() const { return mBaseOffsetSize; }
    uint8_t getIndexSize() const { return mIndexSize; }
    const VMF::Vector<ItemLocation>& getItemLocations() const { return mItemLocations; }

    void writeBox(BitStream& stream) override;
    // Versions above 2 keep their sizes and no items. RuntimeError for a field wider than 8
    // bytes, or item or extent counts the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    uint8_t mOffsetSize = 0;
    uint8_t mLengthSize = 0;
    uint8_t mBaseOffsetSize = 0;
    uint8_t mIndexSize = 0;
    VMF::Vector<ItemLocation> mItemLocations;
};
