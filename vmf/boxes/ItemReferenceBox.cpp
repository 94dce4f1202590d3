// Item reference boxes.
#include "vmf/boxes/ItemReferenceBox.h"

// The id width comes from the parent, since these boxes carry no version of their own.
SingleItemTypeReferenceBox::SingleItemTypeReferenceBox(FourCCInt referenceType, bool largeIds)
    : Box(referenceType), mLargeIds(largeIds)
{
}

// Reads the from id, a 16-bit count and then that many to ids, each 2 or 4 bytes; the old list is
// cleared so a new parse replaces it.
void SingleItemTypeReferenceBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    mFromItemId = mLargeIds ? stream.read32Bits() : stream.read16Bits();
    const uint16_t count = stream.read16Bits();
    requireEntryBytes(stream, count, mLargeIds ? 4 : 2, "SingleItemTypeReferenceBox reference count exceeds the box");
    mToItemIds.clear();
    mToItemIds.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        mToItemIds.push_back(mLargeIds ? stream.read32Bits() : stream.read16Bits());
    }
}

void SingleItemTypeReferenceBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // Writes ids at the width the box was built with, matching parseBox.
    if (mLargeIds) {
        stream.write32Bits(mFromItemId);
    } else {
        stream.write16Bits(static_cast<uint16_t>(mFromItemId));
    }
    stream.write16Bits(static_cast<uint16_t>(mToItemIds.size()));
    for (uint32_t id : mToItemIds) {
        if (mLargeIds) {
            stream.write32Bits(id);
        } else {
            stream.write16Bits(static_cast<uint16_t>(id));
        }
    }
    updateSize(stream);
}

ItemReferenceBox::ItemReferenceBox() : FullBox(fourCC("iref"), 0, 0) {}

// Version nonzero gives every child 32-bit ids; each child's box type becomes its reference type,
// whatever its value.
void ItemReferenceBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const bool largeIds = getVersion() != 0;
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        SingleItemTypeReferenceBox reference(type, largeIds);
        // Each child is parsed from its own sub stream, cut out by the child's own size.
        reference.parseBox(child);
        mReferences.push_back(std::move(reference));
    }
}

void ItemReferenceBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    // Each child writes ids at the width it was built with; the parent's version is not consulted
    // here.
    for (SingleItemTypeReferenceBox& reference : mReferences) {
        reference.writeBox(stream);
    }
    updateSize(stream);
}
