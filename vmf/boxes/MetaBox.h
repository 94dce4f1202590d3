// Meta box "meta" with the item boxes it holds: handler, primary item "pitm", data information,
// item locations, protection "ipro", information, references, data "idat", properties and the
// groups list.
#pragma once

#include "vmf/boxes/DataInformationBox.h"
#include "vmf/boxes/GroupsListBox.h"
#include "vmf/boxes/ItemInfoBox.h"
#include "vmf/boxes/ItemLocationBox.h"
#include "vmf/boxes/ItemPropertiesBox.h"
#include "vmf/boxes/ItemReferenceBox.h"
#include "vmf/boxes/MediaBox.h"

class PrimaryItemBox : public FullBox {
public:
    PrimaryItemBox();
    uint32_t getItemId() const { return mItemId; }
    void writeBox(BitStream& stream) override;
    // 16-bit id in version 0, 32-bit otherwise.
    void parseBox(BitStream& stream) override;

private:
    uint32_t mItemId = 0;
};

class ItemDataBox : public Box {
public:
    ItemDataBox();
    const VMF::Vector<uint8_t>& getData() const { return mData; }
    // Writes nothing when the payload is empty.
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint8_t> mData;
};

// One whole box kept as bytes, header included.
class RawBox {
public:
    const VMF::Vector<uint8_t>& getBytes() const { return mBytes; }
    void write(BitStream& stream) const { stream.write8BitsArray(mBytes, mBytes.size()); }
    // Takes every byte of a stream holding exactly one box.
    void parse(BitStream& stream);

private:
    VMF::Vector<uint8_t> mBytes;
};

class ItemProtectionBox : public FullBox {
public:
    ItemProtectionBox();
    const VMF::Vector<RawBox>& getProtectionInformation() const { return mBoxes; }
    // Writes nothing when there is no protection box.
    void writeBox(BitStream& stream) override;
    // RuntimeError for a count the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<RawBox> mBoxes;
};

class MetaBox : public FullBox {
public:
    MetaBox();

    const HandlerBox& getHandlerBox() const { return mHandlerBox; }
    const PrimaryItemBox& getPrimaryItemBox() const { return mPrimaryItemBox; }
    const DataInformationBox& getDataInformationBox() const { return mDataInformationBox; }
    const ItemLocationBox& getItemLocationBox() const { return mItemLocationBox; }
    const ItemProtectionBox& getItemProtectionBox() const { return mItemProtectionBox; }
    const ItemInfoBox& getItemInfoBox() const { return mItemInfoBox; }
    const ItemReferenceBox& getItemReferenceBox() const { return mItemReferenceBox; }
    const ItemDataBox& getItemDataBox() const { return mItemDataBox; }
    const ItemPropertiesBox& getItemPropertiesBox() const { return mItemPropertiesBox; }
    const GroupsListBox& getGroupsListBox() const { return mGroupsListBox; }

    // Writes every member in the order above (empty "ipro", "idat" and "grpl" write nothing).
    void writeBox(BitStream& stream) override;
    // Children of other types are skipped; a repeated child is parsed into the same member.
    void parseBox(BitStream& stream) override;

private:
    HandlerBox mHandlerBox;
    PrimaryItemBox mPrimaryItemBox;
    DataInformationBox mDataInformationBox;
    ItemLocationBox mItemLocationBox;
    ItemProtectionBox mItemProtectionBox;
    ItemInfoBox mItemInfoBox;
    ItemReferenceBox mItemReferenceBox;
    ItemDataBox mItemDataBox;
    ItemPropertiesBox mItemPropertiesBox;
    GroupsListBox mGroupsListBox;
};
