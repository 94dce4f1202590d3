// Item location box parse and write.
#include "vmf/boxes/ItemLocationBox.h"

#include "vmf/reader/base/Exceptions.h"

#include <algorithm>

namespace {

// A big-endian field of width bytes (0 to 8), kept whole.
uint64_t readSized(BitStream& stream, uint8_t width)
{
    // A width of 0 reads nothing and yields 0; bytes 01 02 03 with width 3 give 0x010203.
    uint64_t value = 0;
    for (uint8_t i = 0; i < width; ++i) {
        value = (value << 8) | stream.read8Bits();
    }
    return value;
}

// Writes the low width bytes of value, most significant first; width 0 writes nothing, since the
// loop starts at -1.
void writeSized(BitStream& stream, uint64_t value, uint8_t width)
{
    for (int i = width - 1; i >= 0; --i) {
        stream.write8Bits(static_cast<uint8_t>(value >> (8 * i)));
    }
}

} // namespace

ItemLocationBox::ItemLocationBox() : FullBox(fourCC("iloc"), 0, 0) {}

void ItemLocationBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint8_t version = getVersion();
    // Only versions 1 and 2 carry index fields and construction methods.
    const bool hasIndex = version == 1 || version == 2;
    mOffsetSize = static_cast<uint8_t>(stream.readBits(4));
    mLengthSize = static_cast<uint8_t>(stream.readBits(4));
    mBaseOffsetSize = static_cast<uint8_t>(stream.readBits(4));
    // The fourth nibble is the index size only in versions 1 and 2; otherwise it is read and
    // dropped, and mIndexSize keeps its earlier value.
    const uint8_t fourth = static_cast<uint8_t>(stream.readBits(4));
    if (hasIndex) {
        mIndexSize = fourth;
    }
    // For versions above 2 only the four size nibbles are kept.
    if (version > 2) {
        return;
    }
    // Checked before any readSized call, so no field can be wider than the 64-bit value that holds
    // it.
    if (std::max({mOffsetSize, mLengthSize, mBaseOffsetSize, mIndexSize}) > 8) {
        throw RuntimeError("ItemLocationBox field wider than 8 bytes");
    }
    const uint32_t itemCount = version == 2 ? stream.read32Bits() : stream.read16Bits();
    const uint8_t idBytes = version == 2 ? 4 : 2;
    // Fixed bytes per item are the id, the method word, the data reference index, the base offset
    // and the extent count; for version 1 with a 4-byte base offset that is 2 + 2 + 2 + 4 + 2 =
    // 12.
    const uint64_t minimumItemBytes = idBytes + (hasIndex ? 2 : 0) + 2 + mBaseOffsetSize + 2;
    requireEntryBytes(stream, itemCount, minimumItemBytes, "ItemLocationBox item count exceeds the box");
    // Version 0 reads no extent index, even when mIndexSize is nonzero.
    const uint8_t extentIndexSize = hasIndex ? mIndexSize : 0;
    // Bytes per extent; for example an index of 4, an offset of 4 and a length of 8 give 16.
    const uint64_t extentBytes = uint64_t(extentIndexSize) + mOffsetSize + mLengthSize;
    mItemLocations.reserve(mItemLocations.size() + itemCount);
    for (uint32_t i = 0; i < itemCount; ++i) {
        ItemLocation item;
        item.itemId = version == 2 ? stream.read32Bits() : stream.read16Bits();
        if (hasIndex) {
            // The 12 reserved bits before the 4-bit construction method are skipped.
            stream.readBits(12);
            item.constructionMethod = stream.readBits(4);
        }
        item.dataReferenceIndex = stream.read16Bits();
        item.baseOffset = readSized(stream, mBaseOffsetSize);
        const uint16_t extentCount = stream.read16Bits();
        // Extents without bytes count one byte each, so many of them cannot add up unseen.
        if (extentCount > 1) {
            requireEntryBytes(stream, extentCount, std::max<uint64_t>(extentBytes, 1),
                "ItemLocationBox extent count exceeds the box");
        }
        // Counts of 0 or 1 skip the check above, so at most one extent is reserved unchecked.
        item.extents.reserve(extentCount);
        for (uint32_t e = 0; e < extentCount; ++e) {
            ItemLocationExtent extent;
            extent.extentIndex = readSized(stream, extentIndexSize);
            extent.extentOffset = readSized(stream, mOffsetSize);
            extent.extentLength = readSized(stream, mLengthSize);
            item.extents.push_back(extent);
        }
        mItemLocations.push_back(std::move(item));
    }
}

// Writes from the stored sizes; the item count is 16 bits below version 2 and 32 bits in version
// 2.
void ItemLocationBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    const uint8_t version = getVersion();
    const bool hasIndex = version == 1 || version == 2;
    stream.writeBits(mOffsetSize, 4);
    stream.writeBits(mLengthSize, 4);
    stream.writeBits(mBaseOffsetSize, 4);
    // The fourth nibble is written as 0 unless the version has index fields.
    stream.writeBits(hasIndex ? mIndexSize : 0, 4);
    if (version < 2) {
        stream.write16Bits(static_cast<uint16_t>(mItemLocations.size()));
    } else if (version == 2) {
        stream.write32Bits(static_cast<uint32_t>(mItemLocations.size()));
    }
    for (const ItemLocation& item : mItemLocations) {
        if (version < 2) {
            stream.write16Bits(static_cast<uint16_t>(item.itemId));
        } else if (version == 2) {
            stream.write32Bits(item.itemId);
        }
        if (hasIndex) {
            // The reserved 12 bits are written as zero.
            stream.writeBits(0, 12);
            stream.writeBits(item.constructionMethod, 4);
        }
        stream.write16Bits(item.dataReferenceIndex);
        writeSized(stream, item.baseOffset, mBaseOffsetSize);
        stream.write16Bits(static_cast<uint16_t>(item.extents.size()));
        for (const ItemLocationExtent& extent : item.extents) {
            if (hasIndex) {
                // Each extent index uses mIndexSize as its width, matching the nibble written
                // above.
                writeSized(stream, extent.extentIndex, mIndexSize);
            }
            writeSized(stream, extent.extentOffset, mOffsetSize);
            writeSized(stream, extent.extentLength, mLengthSize);
        }
    }
    updateSize(stream);
}
