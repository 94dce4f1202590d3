// Sample description box "stsd": the track's sample entries in file order. An entry of an
// unknown type stays as a null element so positions match the 1-based description indexes.
#pragma once

#include "vmf/boxes/SampleEntryBox.h"

class SampleDescriptionBox : public FullBox {
public:
    SampleDescriptionBox();

    // The entry at a 1-based index as T, or null when it is of another class or unknown.
    // RuntimeError for index 0 or above the entry count.
    template <class T>
    const T* getSampleEntry(uint32_t index) const;
    // The entries of class T in file order; they stay owned by this box.
    template <class T>
    VMF::Vector<const T*> getSampleEntries() const;
    std::size_t getEntryCount() const { return mEntries.size(); }
    // The handler type ("vide", "soun" or "meta") of the tracks whose entries of this type are
    // parsed into that handler's entry class; 0 for a type kept as a null element.
    static FourCCInt handlerOfEntryType(FourCCInt type);

    // RuntimeError when an entry of unknown type was read.
    void writeBox(BitStream& stream) override;
    // Appends to the entries already read. RuntimeError when the entry count cannot fit.
    void parseBox(BitStream& stream) override;

private:
    const SampleEntryBox* entryAt(uint32_t index) const;

    VMF::Vector<VMF::UniquePtr<SampleEntryBox>> mEntries;
};

template <class T>
const T* SampleDescriptionBox::getSampleEntry(uint32_t index) const
{
    return dynamic_cast<const T*>(entryAt(index));
}

template <class T>
VMF::Vector<const T*> SampleDescriptionBox::getSampleEntries() const
{
    VMF::Vector<const T*> entries;
    for (const auto& entry : mEntries) {
        if (const T* typed = dynamic_cast<const T*>(entry.get())) {
            entries.push_back(typed);
        }
    }
    return entries;
}
