// Item information box "iinf" and its entries "infe" (versions 0 to 3 and above), with the
// file-delivery extension of version 1.
#pragma once

#include "vmf/boxes/Box.h"

#include <array>
#include <memory>

class ItemInfoExtension {
public:
    virtual ~ItemInfoExtension() = default;
    virtual void write(BitStream& stream) const = 0;
    virtual void parse(BitStream& stream) = 0;
};

class FDItemInfoExtension : public ItemInfoExtension {
public:
    const VMF::String& getContentLocation() const { return mContentLocation; }
    const VMF::String& getContentMD5() const { return mContentMD5; }
    uint64_t getContentLength() const { return mContentLength; }
    uint64_t getTransferLength() const { return mTransferLength; }
    uint8_t getEntryCount() const { return mEntryCount; }
    uint32_t getGroupId(uint8_t index) const { return mGroupIds[index]; }

    void write(BitStream& stream) const override;
    void parse(BitStream& stream) override;

private:
    VMF::String mContentLocation;
    VMF::String mContentMD5;
    uint64_t mContentLength = 0;
    uint64_t mTransferLength = 0;
    uint8_t mEntryCount = 0;
    std::array<uint32_t, 256> mGroupIds {};
};

class ItemInfoEntry : public FullBox {
public:
    ItemInfoEntry();

    uint32_t getItemID() const { return mItemId; }
    uint16_t getItemProtectionIndex() const { return mItemProtectionIndex; }
    FourCCInt getItemType() const { return mItemType; }
    const VMF::String& getItemName() const { return mItemName; }
    const VMF::String& getContentType() const { return mContentType; }
    const VMF::String& getContentEncoding() const { return mContentEncoding; }
    const VMF::String& getItemUriType() const { return mItemUriType; }
    const VMF::String& getExtensionType() const { return mExtensionType; }
    // Version 1 only; null otherwise.
    std::shared_ptr<const ItemInfoExtension> getItemInfoExtension() const { return mExtension; }

    // A "mime" entry's content encoding is written only when it is not empty.
    void writeBox(BitStream& stream) override;
    // Reads from a stream holding exactly this entry.
    void parseBox(BitStream& stream) override;

private:
    uint32_t mItemId = 0;
    uint16_t mItemProtectionIndex = 0;
    VMF::String mItemName;
    VMF::String mContentType;
    VMF::String mContentEncoding;
    VMF::String mExtensionType;
    std::shared_ptr<ItemInfoExtension> mExtension;
    FourCCInt mItemType = 0;
    VMF::String mItemUriType;
};

class ItemInfoBox : public FullBox {
public:
    ItemInfoBox();
    const VMF::Vector<ItemInfoEntry>& getItemInfoEntries() const { return mEntries; }
    void writeBox(BitStream& stream) override;
    // Each entry is cut out by its own size. RuntimeError for a count the box cannot hold.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<ItemInfoEntry> mEntries;
};
