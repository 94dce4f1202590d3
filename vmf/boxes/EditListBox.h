// Edit box "edts" and edit list "elst": map a track's media time line onto the presentation.
#pragma once

#include "vmf/boxes/Box.h"

#include <memory>

class EditListBox : public FullBox {
public:
    struct EntryVersion0 {
        uint32_t segmentDuration;
        int32_t mediaTime;
        int16_t mediaRateInteger;
        int16_t mediaRateFraction;
    };
    struct EntryVersion1 {
        uint64_t segmentDuration;
        int64_t mediaTime;
        int16_t mediaRateInteger;
        int16_t mediaRateFraction;
    };

    EditListBox();

    // One entry of either version in the wider form.
    struct Entry {
        uint64_t segmentDuration = 0;
        int64_t mediaTime = 0;
        int16_t mediaRateInteger = 0;
    };

    // Entries of the list matching the version. RuntimeError for a version other than 0 and 1.
    uint32_t getEntryCount() const;
    // Entry index (below getEntryCount) of the list matching the version.
    Entry getEntry(uint32_t index) const
    {
        if (getVersion() == 1) {
            const EntryVersion1& entry = mEntriesVersion1[index];
            return { entry.segmentDuration, entry.mediaTime, entry.mediaRateInteger };
        }
        const EntryVersion0& entry = mEntriesVersion0[index];
        return { entry.segmentDuration, entry.mediaTime, entry.mediaRateInteger };
    }
    const VMF::Vector<EntryVersion0>& getEntriesVersion0() const { return mEntriesVersion0; }
    const VMF::Vector<EntryVersion1>& getEntriesVersion1() const { return mEntriesVersion1; }

    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<EntryVersion0> mEntriesVersion0;
    VMF::Vector<EntryVersion1> mEntriesVersion1;
};

class EditBox : public Box {
public:
    EditBox();

    // The last "elst" child read, or null.
    std::shared_ptr<const EditListBox> getEditListBox() const { return mEditListBox; }

    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    std::shared_ptr<EditListBox> mEditListBox;
};
