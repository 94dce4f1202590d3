// Edit box and edit list parse and write.
#include "vmf/boxes/EditListBox.h"

#include "vmf/reader/base/Exceptions.h"

// The entry count read through getEntryCount uses the list chosen by the version in the full box
// header, so it agrees with what getEntry returns for the same version.
EditListBox::EditListBox() : FullBox(fourCC("elst"), 0, 0) {}

uint32_t EditListBox::getEntryCount() const
{
    if (getVersion() == 0) {
        return static_cast<uint32_t>(mEntriesVersion0.size());
    }
    if (getVersion() == 1) {
        return static_cast<uint32_t>(mEntriesVersion1.size());
    }
    throw RuntimeError("Not supported EditListBox entry version (only 0 and 1 are supported).");
}

void EditListBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Both lists are cleared, so a second parse replaces the entries. For a version other than 0
    // and 1 no entry is read and both lists stay empty, and getEntryCount then throws.
    mEntriesVersion0.clear();
    mEntriesVersion1.clear();
    const uint32_t count = stream.read32Bits();
    // Entries are appended one by one, so a count larger than the box fails at the first
    // missing byte without a large allocation.
    if (getVersion() == 0) {
        for (uint32_t i = 0; i < count; ++i) {
            EntryVersion0 entry {};
            entry.segmentDuration = stream.read32Bits();
            // The 32-bit field is reinterpreted as signed, so 0xFFFFFFFF becomes -1 rather than a
            // large positive time.
            entry.mediaTime = static_cast<int32_t>(stream.read32Bits());
            entry.mediaRateInteger = static_cast<int16_t>(stream.read16Bits());
            entry.mediaRateFraction = static_cast<int16_t>(stream.read16Bits());
            mEntriesVersion0.push_back(entry);
        }
    } else if (getVersion() == 1) {
        for (uint32_t i = 0; i < count; ++i) {
            EntryVersion1 entry {};
            entry.segmentDuration = stream.read64Bits();
            entry.mediaTime = static_cast<int64_t>(stream.read64Bits());
            entry.mediaRateInteger = static_cast<int16_t>(stream.read16Bits());
            entry.mediaRateFraction = static_cast<int16_t>(stream.read16Bits());
            mEntriesVersion1.push_back(entry);
        }
    }
}

void EditListBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    // The version 0 list is written whenever it holds entries and the version 1 list otherwise.
    // The header version comes from the full box fields, so the caller must keep it matching the
    // list that holds the entries.
    if (!mEntriesVersion0.empty()) {
        stream.write32Bits(static_cast<uint32_t>(mEntriesVersion0.size()));
        for (const EntryVersion0& entry : mEntriesVersion0) {
            stream.write32Bits(entry.segmentDuration);
            stream.write32Bits(static_cast<uint32_t>(entry.mediaTime));
            stream.write16Bits(static_cast<uint16_t>(entry.mediaRateInteger));
            stream.write16Bits(static_cast<uint16_t>(entry.mediaRateFraction));
        }
    } else {
        stream.write32Bits(static_cast<uint32_t>(mEntriesVersion1.size()));
        for (const EntryVersion1& entry : mEntriesVersion1) {
            stream.write64Bits(entry.segmentDuration);
            stream.write64Bits(static_cast<uint64_t>(entry.mediaTime));
            stream.write16Bits(static_cast<uint16_t>(entry.mediaRateInteger));
            stream.write16Bits(static_cast<uint16_t>(entry.mediaRateFraction));
        }
    }
    updateSize(stream);
}

EditBox::EditBox() : Box(fourCC("edts")) {}

void EditBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // Children are read as sub-streams until the box is used up, and types other than elst are
    // passed over. When there are several elst children, the last one parsed is kept.
    while (stream.getRemainingBytes() > 0) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        if (type == fourCC("elst")) {
            auto editList = VMF::makeShared<EditListBox>();
            editList->parseBox(child);
            mEditListBox = editList;
        }
    }
}

void EditBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    // Without an edit list the box is written as a bare header.
    if (mEditListBox) {
        mEditListBox->writeBox(stream);
    }
    updateSize(stream);
}
