// Data information, data reference and data entry boxes.
#include "vmf/boxes/DataInformationBox.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/reader/base/Exceptions.h"

DataEntryUrlBox::DataEntryUrlBox() : DataEntryBox(fourCC("url ")) {}

void DataEntryUrlBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // With the self-contained flag set, no location is read and mLocation keeps its earlier value.
    if ((getFlags() & kSelfContained) == 0) {
        stream.readZeroTerminatedString(mLocation);
    }
}

void DataEntryUrlBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    // This mirrors parseBox, so the flag alone decides whether a location is written.
    if ((getFlags() & kSelfContained) == 0) {
        stream.writeZeroTerminatedString(mLocation);
    }
    updateSize(stream);
}

DataEntryUrnBox::DataEntryUrnBox() : DataEntryBox(fourCC("urn ")) {}

void DataEntryUrnBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The name comes first, then the location, each running up to its 0 byte or the end of the
    // box.
    stream.readZeroTerminatedString(mName);
    stream.readZeroTerminatedString(mLocation);
}

void DataEntryUrnBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.writeZeroTerminatedString(mName);
    stream.writeZeroTerminatedString(mLocation);
    updateSize(stream);
}

DataReferenceBox::DataReferenceBox() : FullBox(fourCC("dref"), 0, 0) {}

void DataReferenceBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    // Each entry is a full box of at least 12 bytes.
    requireEntryBytes(stream, count, 12, "DataReferenceBox::parseBox entry count exceeds the box");
    for (uint32_t i = 0; i < count; ++i) {
        FourCCInt type = 0;
        // Each entry gets its own window, header included, and the dref stream moves past the
        // whole entry whatever the entry itself reads.
        BitStream child = stream.readSubBoxBitStream(type);
        std::shared_ptr<DataEntryBox> entry;
        if (type == fourCC("url ")) {
            entry = VMF::makeShared<DataEntryUrlBox>();
        } else if (type == fourCC("urn ")) {
            entry = VMF::makeShared<DataEntryUrnBox>();
        } else {
            // Entries parsed before the unknown one stay in mEntries.
            throw RuntimeError("An unknown box inside dref");
        }
        entry->parseBox(child);
        mEntries.push_back(entry);
    }
}

void DataReferenceBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    // The count written is the number of entries held, and every one of them is written below, so
    // the two match.
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (const auto& entry : mEntries) {
        entry->writeBox(stream);
    }
    updateSize(stream);
}

DataInformationBox::DataInformationBox() : Box(fourCC("dinf")) {}

void DataInformationBox::parseBox(BitStream& stream)
{
    parseBoxHeader(stream);
    // An empty dinf leaves the data reference at its defaults.
    if (stream.getRemainingBytes() == 0) {
        logError() << "Read an empty dinf box." << std::endl;
        return;
    }
    FourCCInt type = 0;
    BitStream child = stream.readSubBoxBitStream(type);
    mDataReferenceBox.parseBox(child);
}

void DataInformationBox::writeBox(BitStream& stream)
{
    writeBoxHeader(stream);
    mDataReferenceBox.writeBox(stream);
    // The size is patched after the dref child is written, so it counts the child.
    updateSize(stream);
}
