// Sample groups: the sample-to-group map "sbgp" (runs of samples) and the
// sample group description "sgpd" with the direct reference samples list entry "refs".
#pragma once

#include "vmf/boxes/Box.h"

class SampleToGroupBox : public FullBox {
public:
    struct Entry {
        uint32_t sampleCount;
        uint32_t groupDescriptionIndex;
    };

    SampleToGroupBox();

    FourCCInt getGroupingType() const { return mGroupingType; }
    uint32_t getGroupingTypeParameter() const { return mGroupingTypeParameter; }
    // 0 past the end of the per-sample list.
    uint32_t getSampleGroupDescriptionIndex(uint32_t sampleIndex) const;
    uint32_t getNumberOfSamples() const { return mSampleCount; }
    const VMF::Vector<Entry>& getEntries() const { return mEntries; }

    // RuntimeError for a box without entries.
    void writeBox(BitStream& stream) override;
    // RuntimeError without entries, or when the entries cover more than kMaxTrackSampleCount
    // samples.
    void parseBox(BitStream& stream) override;

private:
    FourCCInt mGroupingType = 0;
    uint32_t mEntryCount = 0;
    uint32_t mGroupingTypeParameter = 0;
    VMF::Vector<Entry> mEntries;
    uint32_t mSampleCount = 0;
};

class SampleGroupEntry {
public:
    virtual ~SampleGroupEntry() = default;
    // Bytes writeEntry appends.
    virtual uint32_t getSize() const = 0;
    virtual void writeEntry(BitStream& stream) = 0;
    virtual void parseEntry(BitStream& stream) = 0;
};

// Entry of grouping type "refs": a sample id and the ids of the samples it references.
class DirectReferenceSampleListEntry : public SampleGroupEntry {
public:
    uint32_t getSampleId() const { return mSampleId; }
    const VMF::Vector<uint32_t>& getDirectReferenceSampleIds() const { return mDirectReferenceSampleIds; }

    uint32_t getSize() const override;
    void writeEntry(BitStream& stream) override;
    void parseEntry(BitStream& stream) override;

private:
    uint32_t mSampleId = 0;
    VMF::Vector<uint32_t> mDirectReferenceSampleIds;
};

class SampleGroupDescriptionBox : public FullBox {
public:
    SampleGroupDescriptionBox();

    FourCCInt getGroupingType() const { return mGroupingType; }
    std::size_t getEntryCount() const { return mEntries.size(); }
    // Null past the end; entries of unknown grouping types are opaque.
    const SampleGroupEntry* getEntry(std::size_t index) const;

    // RuntimeError for a box without entries.
    void writeBox(BitStream& stream) override;
    // Reads the entries of grouping type "refs"; entries of other types are kept as bytes (for
    // writing) with a warning, except length-less version 0 ones, which are dropped.
    void parseBox(BitStream& stream) override;

private:
    FourCCInt mGroupingType = 0;
    uint32_t mDefaultLength = 0;
    VMF::Vector<VMF::UniquePtr<SampleGroupEntry>> mEntries;
};
