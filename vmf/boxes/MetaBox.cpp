// Meta box, primary item, item data and item protection boxes.
#include "vmf/boxes/MetaBox.h"

PrimaryItemBox::PrimaryItemBox() : FullBox(fourCC("pitm"), 0, 0) {}

void PrimaryItemBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The width of the id depends on the box version, so the same field takes two or four bytes.
    mItemId = getVersion() == 0 ? stream.read16Bits() : stream.read32Bits();
}

void PrimaryItemBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    if (getVersion() == 0) {
        // Version 0 keeps only the low 16 bits: an id of 70000 is written as 4464.
        stream.write16Bits(static_cast<uint16_t>(mItemId));
    } else {
        stream.write32Bits(mItemId);
    }
    updateSize(stream);
}

ItemDataBox::ItemDataBox() : Box(fourCC("idat")) {}

void ItemDataBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Everything left after the header is payload, so idat takes the rest of its box.
    stream.read8BitsArray(mData, stream.getRemainingBytes());
}

void ItemDataBox::writeBox(BitStream& stream)
{
    // With no payload no idat is written at all, not even a header.
    if (mData.empty()) {
        return;
    }
    writeBoxHeader(stream);
    stream.write8BitsArray(mData, mData.size());
    updateSize(stream);
}

void RawBox::parse(BitStream& stream)
{
    // Cleared first, so a RawBox that is parsed twice holds only the last box.
    mBytes.clear();
    stream.read8BitsArray(mBytes, stream.getRemainingBytes());
}

ItemProtectionBox::ItemProtectionBox() : FullBox(fourCC("ipro"), 0, 0) {}

void ItemProtectionBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The count is 16-bit, so at most 65535 entries. Before any are read, it is checked against
    // the remaining bytes at 8 bytes per entry, the smallest box header. A count of 1000 therefore
    // needs at least 8000 bytes left.
    const uint16_t count = stream.read16Bits();
    requireEntryBytes(stream, count, 8, "ItemProtectionBox count exceeds the box");
    for (uint32_t i = 0; i < count; ++i) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        RawBox box;
        box.parse(child);
        // Each child is kept whole whatever its type; the type that was read is never checked.
        mBoxes.push_back(std::move(box));
    }
}

void ItemProtectionBox::writeBox(BitStream& stream)
{
    if (mBoxes.empty()) {
        return;
    }
    writeFullBoxHeader(stream);
    // Written as 16 bits, the same width parseBox reads back.
    stream.write16Bits(static_cast<uint16_t>(mBoxes.size()));
    for (const RawBox& box : mBoxes) {
        box.write(stream);
    }
    updateSize(stream);
}

MetaBox::MetaBox() : FullBox(fourCC("meta"), 0, 0) {}

void MetaBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Unlike the media and movie boxes, children of an unlisted type are dropped without a log
    // call.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        // A switch works here only because fourCC yields a constant expression that can serve as a
        // case label.
        switch (type) {
        case fourCC("hdlr"):
            mHandlerBox.parseBox(child);
            break;
        case fourCC("pitm"):
            mPrimaryItemBox.parseBox(child);
            break;
        case fourCC("dinf"):
            mDataInformationBox.parseBox(child);
            break;
        case fourCC("iloc"):
            mItemLocationBox.parseBox(child);
            break;
        case fourCC("ipro"):
            mItemProtectionBox.parseBox(child);
            break;
        case fourCC("iinf"):
            mItemInfoBox.parseBox(child);
            break;
        case fourCC("iref"):
            mItemReferenceBox.parseBox(child);
            break;
        case fourCC("idat"):
            mItemDataBox.parseBox(child);
            break;
        case fourCC("iprp"):
            mItemPropertiesBox.parseBox(child);
            break;
        case fourCC("grpl"):
            mGroupsListBox.parseBox(child);
            break;
        default:
            break;
        }
    }
}

void MetaBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    mHandlerBox.writeBox(stream);
    mPrimaryItemBox.writeBox(stream);
    mDataInformationBox.writeBox(stream);
    mItemLocationBox.writeBox(stream);
    mItemProtectionBox.writeBox(stream);
    mItemInfoBox.writeBox(stream);
    mItemReferenceBox.writeBox(stream);
    mItemDataBox.writeBox(stream);
    mItemPropertiesBox.writeBox(stream);
    mGroupsListBox.writeBox(stream);
    updateSize(stream);
}
