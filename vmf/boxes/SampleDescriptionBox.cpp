// Sample description box: creates each entry by its type.
#include "vmf/boxes/SampleDescriptionBox.h"

#include "vmf/boxes/AudioSampleEntryBox.h"
#include "vmf/boxes/LogStream.h"
#include "vmf/boxes/UriMetaSampleEntryBox.h"
#include "vmf/boxes/VisualSampleEntryBox.h"
#include "vmf/reader/base/Exceptions.h"

namespace {

// Each instantiation builds one entry class behind the common base pointer that the table below
// stores.
template <class T>
VMF::UniquePtr<SampleEntryBox> create()
{
    return VMF::makeUnique<T>();
}

struct EntryFactory {
    FourCCInt type;
    VMF::UniquePtr<SampleEntryBox> (*create)();
    // The handler of the tracks the entry's class serves.
    FourCCInt handler;
};

// Entries are looked up by entry type; hev1 and hvc1 both build the same HEVC class. A type absent
// from this table becomes a null entry in parseBox and maps to handler 0.
const EntryFactory kEntryFactories[] = {
    {fourCC("avc1"), create<AvcSampleEntry>, fourCC("vide")},
    {fourCC("hev1"), create<HevcSampleEntry>, fourCC("vide")},
    {fourCC("hvc1"), create<HevcSampleEntry>, fourCC("vide")},
    {fourCC("mp4a"), create<MP4AudioSampleEntryBox>, fourCC("soun")},
    {fourCC("mp4v"), create<MP4VisualSampleEntryBox>, fourCC("vide")},
    {fourCC("urim"), create<UriMetaSampleEntryBox>, fourCC("meta")},
};

} // namespace

SampleDescriptionBox::SampleDescriptionBox() : FullBox(fourCC("stsd"), 0, 0) {}

FourCCInt SampleDescriptionBox::handlerOfEntryType(FourCCInt type)
{
    // This scans the same table that parseBox uses, so a type has a nonzero handler exactly when
    // parseBox would build an entry for it.
    for (const EntryFactory& factory : kEntryFactories) {
        if (factory.type == type) {
            return factory.handler;
        }
    }
    return 0;
}

const SampleEntryBox* SampleDescriptionBox::entryAt(uint32_t index) const
{
    // Indexes are 1-based, so index 1 is mEntries[0]. Index 0 and any index past the last entry
    // both throw.
    if (index == 0 || index > mEntries.size()) {
        throw RuntimeError("SampleDescriptionBox::getSampleEntry invalid sample entry index.");
    }
    return mEntries[index - 1].get();
}

void SampleDescriptionBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    // Every entry is a box of at least a header.
    requireEntryBytes(stream, count, 8, "SampleDescriptionBox::parseBox entry count exceeds the box");
    // Reserving happens only after the count has passed the size check. Room is added on top of
    // the current size because parse appends to the entries already held.
    mEntries.reserve(mEntries.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        FourCCInt type = 0;
        BitStream child = stream.readSubBoxBitStream(type);
        VMF::UniquePtr<SampleEntryBox> entry;
        // The first table row with a matching type supplies the constructor; with no match, entry
        // stays null.
        for (const EntryFactory& factory : kEntryFactories) {
            if (factory.type == type) {
                entry = factory.create();
                break;
            }
        }
        if (entry) {
            entry->parseBox(child);
        } else {
            logWarning() << "Skipping unknown SampleDescriptionBox entry of type '" << fourCCToString(type) << "'"
                         << std::endl;
        }
        // An unknown type still takes a slot, so later entries keep their 1-based indexes;
        // writeBox refuses this null.
        mEntries.push_back(std::move(entry));
    }
}

void SampleDescriptionBox::writeBox(BitStream& stream)
{
    // Every entry is checked before anything is written, so a refusal leaves the stream unwritten.
    for (const auto& entry : mEntries) {
        if (!entry) {
            throw RuntimeError("SampleDescriptionBox::writeBox can not write file because an unknown sample entry "
                               "type was present when the file was read.");
        }
    }
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (auto& entry : mEntries) {
        entry->writeBox(stream);
    }
    updateSize(stream);
}
