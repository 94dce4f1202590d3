// Sample-to-group and sample group description boxes.
#include "vmf/boxes/SampleToGroupBox.h"

#include "vmf/boxes/LogStream.h"
#include "vmf/boxes/TimeToSampleBox.h"
#include "vmf/reader/base/Exceptions.h"

#include <algorithm>

namespace {

// Grouping type whose "sgpd" entries are parsed into DirectReferenceSampleListEntry; entries of
// every other grouping type become RawSampleGroupEntry.
constexpr FourCCInt kDirectReferences = fourCC("refs");

// An entry of a grouping type this library does not read, kept as its bytes so that the box
// can be written back unchanged.
class RawSampleGroupEntry : public SampleGroupEntry {
public:
    // The size is just the number of stored bytes, so SampleGroupDescriptionBox::writeBox can
    // compare it with the default length and write it as a per-entry length.
    uint32_t getSize() const override { return static_cast<uint32_t>(mBytes.size()); }
    void writeEntry(BitStream& stream) override { stream.write8BitsArray(mBytes, mBytes.size()); }
    void parseEntry(BitStream& stream) override
    {
        mBytes.clear();
        // The entry stream holds only this entry's bytes, so reading all remaining bytes takes
        // exactly the entry. Clearing first means a second parse replaces the bytes instead of
        // appending to them.
        stream.read8BitsArray(mBytes, stream.getRemainingBytes());
    }

private:
    VMF::Vector<uint8_t> mBytes;
};

} // namespace

SampleToGroupBox::SampleToGroupBox()
    : FullBox(fourCC("sbgp"), 0, 0)
{
}

// Walks the runs in order, and first holds the index of the first sample of the current run. With
// runs {3 samples → 1} and {2 samples → 5}, samples 0–2 give 1, samples 3–4 give 5, and sample 5
// gives 0. first is 64 bits wide so the running sum cannot wrap.
uint32_t SampleToGroupBox::getSampleGroupDescriptionIndex(uint32_t sampleIndex) const
{
    uint64_t first = 0;
    for (const Entry& entry : mEntries) {
        if (sampleIndex < first + entry.sampleCount) {
            return entry.groupDescriptionIndex;
        }
        first += entry.sampleCount;
    }
    return 0;
}

void SampleToGroupBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mGroupingType = stream.read32Bits();
    if (getVersion() == 1) {
        mGroupingTypeParameter = stream.read32Bits();
    }
    mEntryCount = stream.read32Bits();
    // A zero count is rejected before any reading or reservation happens.
    if (mEntryCount == 0) {
        throw RuntimeError("Read an empty SampleToGroupBox without entries.");
    }
    // Runs before the reserve below, which is sized from the untrusted count; each entry is two
    // 32-bit fields, 8 bytes.
    requireEntryBytes(stream, mEntryCount, 8, "SampleToGroupBox::parseBox entry count exceeds the box");
    // Unlike the sample table boxes, a repeated parse replaces the entries rather than appending
    // to them.
    mEntries.clear();
    mEntries.reserve(mEntryCount);
    uint64_t total = 0;
    for (uint32_t i = 0; i < mEntryCount; ++i) {
        Entry entry;
        entry.sampleCount = stream.read32Bits();
        // No track has more samples; holding the sum here keeps the expansion below small.
        total += entry.sampleCount;
        if (total > kMaxTrackSampleCount) {
            throw RuntimeError("Over max sample counts from sbgp to rest of sample table");
        }
        entry.groupDescriptionIndex = stream.read32Bits();
        mEntries.push_back(entry);
    }
    // The check in the loop keeps total at or below kMaxTrackSampleCount, so the narrowing cast
    // keeps the full value.
    mSampleCount = static_cast<uint32_t>(total);
}

void SampleToGroupBox::writeBox(BitStream& stream)
{
    if (mEntries.empty()) {
        throw RuntimeError("SampleToGroupBox::writeBox: not writing an invalid box without entries");
    }
    writeFullBoxHeader(stream);
    stream.write32Bits(mGroupingType);
    if (getVersion() == 1) {
        stream.write32Bits(mGroupingTypeParameter);
    }
    // The count written is the current list size, not the mEntryCount read by parseBox.
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (const Entry& entry : mEntries) {
        stream.write32Bits(entry.sampleCount);
        stream.write32Bits(entry.groupDescriptionIndex);
    }
    updateSize(stream);
}

uint32_t DirectReferenceSampleListEntry::getSize() const
{
    // Five bytes for the 32-bit sample id and the 8-bit count, then four bytes per reference.
    // Three references give 5 + 12 = 17 bytes.
    return 5 + 4 * static_cast<uint32_t>(mDirectReferenceSampleIds.size());
}

void DirectReferenceSampleListEntry::parseEntry(BitStream& stream)
{
    mSampleId = stream.read32Bits();
    // The count is a single byte, so at most 255 references are read.
    const uint8_t count = stream.read8Bits();
    mDirectReferenceSampleIds.clear();
    for (uint32_t i = 0; i < count; ++i) {
        mDirectReferenceSampleIds.push_back(stream.read32Bits());
    }
}

void DirectReferenceSampleListEntry::writeEntry(BitStream& stream)
{
    stream.write32Bits(mSampleId);
    // Stores only the low 8 bits of the list size, matching the one-byte count read by parseEntry.
    stream.write8Bits(static_cast<uint8_t>(mDirectReferenceSampleIds.size()));
    for (uint32_t id : mDirectReferenceSampleIds) {
        stream.write32Bits(id);
    }
}

SampleGroupDescriptionBox::SampleGroupDescriptionBox()
    : FullBox(fourCC("sgpd"), 0, 0)
{
}

const SampleGroupEntry* SampleGroupDescriptionBox::getEntry(std::size_t index) const
{
    // Indices past the end give null instead of throwing.
    return index < mEntries.size() ? mEntries[index].get() : nullptr;
}

void SampleGroupDescriptionBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mGroupingType = stream.read32Bits();
    const bool version1 = getVersion() == 1;
    if (version1) {
        mDefaultLength = stream.read32Bits();
    }
    const uint32_t count = stream.read32Bits();
    // Only version 1 has a default length, and 0 there means each entry carries its own 32-bit
    // length. In version 0, mDefaultLength stays at its previous value, which is 0 for a new box.
    const bool lengthPerEntry = version1 && mDefaultLength == 0;
    // Entries without a length field still take at least a byte each.
    const uint32_t minimumEntryBytes = lengthPerEntry ? 4 : std::max<uint32_t>(mDefaultLength, 1);
    requireEntryBytes(
        stream, count, minimumEntryBytes, "SampleGroupDescriptionBox::parseBox entry count exceeds the box");
    for (uint32_t i = 0; i < count; ++i) {
        // In version 0 with a default length of 0, length is 0, so the entry stream is empty and
        // the skip below moves nothing.
        const uint32_t length = lengthPerEntry ? stream.read32Bits() : mDefaultLength;
        BitStream entryStream;
        // The entry is copied to its own stream so that it cannot read past its length. The main
        // stream then skips exactly length bytes, whatever the entry parser consumed.
        stream.copyRangeTo(stream.getPosition(), stream.getPosition() + length, entryStream);
        stream.skipBytes(length);
        if (mGroupingType == kDirectReferences) {
            auto entry = VMF::makeUnique<DirectReferenceSampleListEntry>();
            entry->parseEntry(entryStream);
            // Entries are appended, so a repeated parse adds to the list already read.
            mEntries.push_back(std::move(entry));
        } else {
            logWarning() << "Skipping an entry of SampleGroupDescriptionBox of an unknown grouping type '"
                         << fourCCToString(mGroupingType) << "'.";
            // Entries without a length (version 0) cannot be kept.
            if (length > 0) {
                auto entry = VMF::makeUnique<RawSampleGroupEntry>();
                entry->parseEntry(entryStream);
                mEntries.push_back(std::move(entry));
            }
        }
    }
}

void SampleGroupDescriptionBox::writeBox(BitStream& stream)
{
    if (mEntries.empty()) {
        throw RuntimeError("SampleGroupDescriptionBox::writeBox: not writing an invalid box without entries");
    }
    const bool version1 = getVersion() == 1;
    // A default length that does not fit every entry gives way to a length per entry.
    bool lengthPerEntry = version1 && mDefaultLength == 0;
    for (const auto& entry : mEntries) {
        lengthPerEntry = lengthPerEntry || (version1 && entry->getSize() != mDefaultLength);
    }
    writeFullBoxHeader(stream);
    stream.write32Bits(mGroupingType);
    if (version1) {
        stream.write32Bits(lengthPerEntry ? 0 : mDefaultLength);
    }
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (auto& entry : mEntries) {
        if (lengthPerEntry) {
            stream.write32Bits(entry->getSize());
        }
        entry->writeEntry(stream);
    }
    updateSize(stream);
}
