// Item information box, entries and the file-delivery extension.
#include "vmf/boxes/ItemInfoBox.h"

namespace {
// Item types whose version 2 and 3 entries carry extra strings after the item name.
constexpr FourCCInt kMimeItem = fourCC("mime");
constexpr FourCCInt kUriItem = fourCC("uri ");
} // namespace

// Reads two strings, then two 64-bit lengths, then an 8-bit count of 32-bit group ids; the count
// is at most 255, so it always fits the 256-slot array.
void FDItemInfoExtension::parse(BitStream& stream)
{
    stream.readZeroTerminatedString(mContentLocation);
    stream.readZeroTerminatedString(mContentMD5);
    // The 64-bit value is built high half first: halves 0x00000001 and 0x00000002 give
    // 0x0000000100000002.
    mContentLength = uint64_t(stream.read32Bits()) << 32;
    mContentLength |= stream.read32Bits();
    mTransferLength = uint64_t(stream.read32Bits()) << 32;
    mTransferLength |= stream.read32Bits();
    mEntryCount = stream.read8Bits();
    for (uint32_t i = 0; i < mEntryCount; ++i) {
        mGroupIds[i] = stream.read32Bits();
    }
}

// Writes the fields in the same order and widths that parse reads them.
void FDItemInfoExtension::write(BitStream& stream) const
{
    stream.writeZeroTerminatedString(mContentLocation);
    stream.writeZeroTerminatedString(mContentMD5);
    // Splits each 64-bit length into its high and then its low 32 bits.
    stream.write32Bits(static_cast<uint32_t>(mContentLength >> 32));
    stream.write32Bits(static_cast<uint32_t>(mContentLength));
    stream.write32Bits(static_cast<uint32_t>(mTransferLength >> 32));
    stream.write32Bits(static_cast<uint32_t>(mTransferLength));
    stream.write8Bits(mEntryCount);
    for (uint32_t i = 0; i < mEntryCount; ++i) {
        stream.write32Bits(mGroupIds[i]);
    }
}

ItemInfoEntry::ItemInfoEntry() : FullBox(fourCC("infe"), 0, 0) {}

// Versions 0 and 1 hold a 16-bit id and three strings; versions 2 and 3 hold an id, an item type
// and strings chosen by that type.
void ItemInfoEntry::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint8_t version = getVersion();
    if (version < 2) {
        mItemId = stream.read16Bits();
        mItemProtectionIndex = stream.read16Bits();
        stream.readZeroTerminatedString(mItemName);
        stream.readZeroTerminatedString(mContentType);
        stream.readZeroTerminatedString(mContentEncoding);
        if (version == 1) {
            stream.readString(mExtensionType, 4);
            // The extension is always parsed as the file-delivery kind, whatever four characters
            // were read as its type.
            auto extension = VMF::makeShared<FDItemInfoExtension>();
            extension->parse(stream);
            mExtension = extension;
        }
        return;
    }
    // A version above 3 reads no id, so mItemId keeps its earlier value, and the fields that
    // follow are read as for version 2.
    if (version == 2) {
        mItemId = stream.read16Bits();
    } else if (version == 3) {
        mItemId = stream.read32Bits();
    }
    mItemProtectionIndex = stream.read16Bits();
    mItemType = stream.read32Bits();
    stream.readZeroTerminatedString(mItemName);
    if (mItemType == kMimeItem) {
        stream.readZeroTerminatedString(mContentType);
        // The encoding string is optional, so it is read only when the entry's own stream still
        // holds bytes.
        if (stream.getRemainingBytes() > 0) {
            stream.readZeroTerminatedString(mContentEncoding);
        }
    } else if (mItemType == kUriItem) {
        stream.readZeroTerminatedString(mItemUriType);
    }
}

// Mirrors parseBox field for field; updateSize runs last on each path, once the body length is
// known.
void ItemInfoEntry::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    const uint8_t version = getVersion();
    if (version < 2) {
        stream.write16Bits(static_cast<uint16_t>(mItemId));
        stream.write16Bits(mItemProtectionIndex);
        stream.writeZeroTerminatedString(mItemName);
        stream.writeZeroTerminatedString(mContentType);
        stream.writeZeroTerminatedString(mContentEncoding);
        if (version == 1) {
            stream.writeString(mExtensionType);
            // Without an extension object only its four-character type is written.
            if (mExtension) {
                mExtension->write(stream);
            }
        }
        updateSize(stream);
        return;
    }
    if (version == 2) {
        stream.write16Bits(static_cast<uint16_t>(mItemId));
    } else if (version == 3) {
        stream.write32Bits(mItemId);
    }
    stream.write16Bits(mItemProtectionIndex);
    stream.write32Bits(mItemType);
    stream.writeZeroTerminatedString(mItemName);
    if (mItemType == kMimeItem) {
        stream.writeZeroTerminatedString(mContentType);
        // Leaving out an empty encoding matches parseBox, which reads one only when bytes remain.
        if (!mContentEncoding.empty()) {
            stream.writeZeroTerminatedString(mContentEncoding);
        }
    } else if (mItemType == kUriItem) {
        stream.writeZeroTerminatedString(mItemUriType);
    }
    updateSize(stream);
}

ItemInfoBox::ItemInfoBox() : FullBox(fourCC("iinf"), 0, 0) {}

// The count is 16 bits in version 0 and 32 bits otherwise; entries are appended to any already
// held.
void ItemInfoBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = getVersion() == 0 ? stream.read16Bits() : stream.read32Bits();
    // Each entry is a full box of at least 12 bytes.
    requireEntryBytes(stream, count, 12, "ItemInfoBox entry count exceeds the box");
    // The reserve comes after the count check, so its size is bounded by what the box could hold.
    mEntries.reserve(mEntries.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        FourCCInt type = 0;
        // Every child is parsed as an "infe" entry; the type returned by the sub stream is not
        // checked.
        BitStream child = stream.readSubBoxBitStream(type);
        ItemInfoEntry entry;
        entry.parseBox(child);
        mEntries.push_back(std::move(entry));
    }
}

// The entry count width follows the version in the same way as parseBox.
void ItemInfoBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    if (getVersion() == 0) {
        stream.write16Bits(static_cast<uint16_t>(mEntries.size()));
    } else {
        stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    }
    for (ItemInfoEntry& entry : mEntries) {
        entry.writeBox(stream);
    }
    updateSize(stream);
}
