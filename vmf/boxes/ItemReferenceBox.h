// Item reference box "iref": per reference type (e.g. "thmb", "dimg", "cdsc") the item it goes
// from and the items it goes to.
#pragma once

#include "vmf/boxes/Box.h"

class SingleItemTypeReferenceBox : public Box {
public:
    // Ids are 32 bits wide with large ids, else 16.
    SingleItemTypeReferenceBox(FourCCInt referenceType, bool largeIds);
    uint32_t getFromItemID() const { return mFromItemId; }
    const VMF::Vector<uint32_t>& getToItemIds() const { return mToItemIds; }
    void writeBox(BitStream& stream) override;
    // RuntimeError for a reference count the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    bool mLargeIds;
    uint32_t mFromItemId = 0;
    VMF::Vector<uint32_t> mToItemIds;
};

class ItemReferenceBox : public FullBox {
public:
    ItemReferenceBox();
    const VMF::Vector<SingleItemTypeReferenceBox>& getReferences() const { return mReferences; }
    void writeBox(BitStream& stream) override;
    // Each reference box is cut out by its own size; version 1 means 32-bit ids.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<SingleItemTypeReferenceBox> mReferences;
};
