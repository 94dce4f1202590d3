// Decode-time, composition offset and composition-to-decode boxes.
#include "vmf/boxes/TimeToSampleBox.h"

#include "vmf/reader/base/Exceptions.h"

namespace {

template <class Entries>
uint64_t sumSampleCounts(const Entries& entries)
{
    // A 64-bit sum cannot wrap even though each entry's count is 32 bits, so callers can compare
    // the total against their limits.
    uint64_t total = 0;
    for (const auto& entry : entries) {
        total += entry.sampleCount;
    }
    return total;
}

void requireTrackSampleCount(uint64_t count, const char* text)
{
    // Expanding to one value per sample allocates as many elements as count, so this limit bounds
    // the allocation.
    if (count > kMaxTrackSampleCount) {
        throw RuntimeError(text);
    }
}

} // namespace

TimeToSampleBox::TimeToSampleBox() : FullBox(fourCC("stts"), 0, 0) {}

uint32_t TimeToSampleBox::getSampleCount() const
{
    const uint64_t total = sumSampleCounts(mEntries);
    // The 64-bit sum is narrowed only after the check. Two entries of 0x80000000 samples sum to
    // 2^32 and throw here.
    if (total > 0xFFFFFFFFu) {
        throw RuntimeError("TimeToSampleBox::sampleCount >= 2^32");
    }
    return static_cast<uint32_t>(total);
}

VMF::Vector<uint32_t> TimeToSampleBox::getSampleDeltas() const
{
    const uint64_t count = sumSampleCounts(mEntries);
    requireTrackSampleCount(count, "TimeToSampleBox::getSampleDeltas too many samples");
    VMF::Vector<uint32_t> deltas;
    deltas.reserve(count);
    for (const Entry& entry : mEntries) {
        // Each entry expands into sampleCount copies of its delta. Entries {2 samples, delta 10}
        // and {1 sample, delta 20} give [10, 10, 20].
        deltas.insert(deltas.end(), entry.sampleCount, entry.sampleDelta);
    }
    return deltas;
}

VMF::Vector<uint64_t> TimeToSampleBox::getDecodeTimes() const
{
    const uint64_t count = sumSampleCounts(mEntries);
    requireTrackSampleCount(count, "TimeToSampleBox::getDecodeTimes too many samples");
    VMF::Vector<uint64_t> times;
    times.reserve(count);
    uint64_t time = 0;
    for (const Entry& entry : mEntries) {
        for (uint32_t i = 0; i < entry.sampleCount; ++i) {
            // Each time is recorded before its own delta is added, so the first sample starts at
            // 0. The same entries give [0, 10, 20].
            times.push_back(time);
            time += entry.sampleDelta;
        }
    }
    return times;
}

void TimeToSampleBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    // Runs before the bulk read and reservation, which are both sized from the count.
    requireEntryBytes(stream, count, 8, "TimeToSampleBox::parseBox entry count exceeds the box");
    // The count is widened to 64 bits before multiplying, so 2^32 − 1 entries cannot wrap the byte
    // count. All entries are taken in one read and decoded from big-endian below.
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(count) * 8);
    mEntries.reserve(mEntries.size() + count);
    for (uint32_t i = 0; i < count; ++i, bytes += 8) {
        mEntries.push_back({BitStream::bigEndian32(bytes), BitStream::bigEndian32(bytes + 4)});
    }
}

void TimeToSampleBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (const Entry& entry : mEntries) {
        stream.write32Bits(entry.sampleCount);
        stream.write32Bits(entry.sampleDelta);
    }
    updateSize(stream);
}

CompositionOffsetBox::CompositionOffsetBox() : FullBox(fourCC("ctts"), 0, 0) {}

uint32_t CompositionOffsetBox::getSampleCount() const
{
    uint64_t total = 0;
    // Only one list is used, chosen by the box version, so a version other than 0 or 1 gives 0.
    if (getVersion() == 0) {
        total = sumSampleCounts(mEntriesVersion0);
    } else if (getVersion() == 1) {
        total = sumSampleCounts(mEntriesVersion1);
    }
    if (total > 0xFFFFFFFFu) {
        throw RuntimeError("CompositionOffsetBox::getSampleCount >= 2^32");
    }
    return static_cast<uint32_t>(total);
}

VMF::Vector<int64_t> CompositionOffsetBox::getSampleCompositionOffsets() const
{
    VMF::Vector<int64_t> offsets;
    if (getVersion() == 0) {
        requireTrackSampleCount(sumSampleCounts(mEntriesVersion0), "CompositionOffsetBox: too many samples");
        // The sum is computed again for the reserve, after the limit check on the same value.
        offsets.reserve(sumSampleCounts(mEntriesVersion0));
        for (const EntryVersion0& entry : mEntriesVersion0) {
            offsets.insert(offsets.end(), entry.sampleCount, int64_t(entry.sampleOffset));
        }
    } else if (getVersion() == 1) {
        requireTrackSampleCount(sumSampleCounts(mEntriesVersion1), "CompositionOffsetBox: too many samples");
        offsets.reserve(sumSampleCounts(mEntriesVersion1));
        for (const EntryVersion1& entry : mEntriesVersion1) {
            offsets.insert(offsets.end(), entry.sampleCount, int64_t(entry.sampleOffset));
        }
    }
    return offsets;
}

void CompositionOffsetBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    if (getVersion() > 1) {
        // For versions above 1, the entries are left unread and both lists stay unchanged.
        return;
    }
    requireEntryBytes(stream, count, 8, "CompositionOffsetBox::parseBox entry count exceeds the box");
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(count) * 8);
    if (getVersion() == 0) {
        mEntriesVersion0.reserve(mEntriesVersion0.size() + count);
    } else {
        mEntriesVersion1.reserve(mEntriesVersion1.size() + count);
    }
    for (uint32_t i = 0; i < count; ++i, bytes += 8) {
        const uint32_t sampleCount = BitStream::bigEndian32(bytes);
        const uint32_t sampleOffset = BitStream::bigEndian32(bytes + 4);
        if (getVersion() == 0) {
            mEntriesVersion0.push_back({sampleCount, sampleOffset});
        } else {
            // Version 1 offsets keep the same bits and are read as signed: 0xFFFFFFFE becomes −2.
            mEntriesVersion1.push_back({sampleCount, static_cast<int32_t>(sampleOffset)});
        }
    }
}

void CompositionOffsetBox::writeBox(BitStream& stream)
{
    if (mEntriesVersion0.empty() && mEntriesVersion1.empty()) {
        throw RuntimeError("Can not write an empty CompositionOffsetBox.");
    }
    writeFullBoxHeader(stream);
    // The version 0 list is written when it has entries; otherwise the version 1 list is written,
    // its signed offsets cast back to the same 32 bits.
    if (!mEntriesVersion0.empty()) {
        stream.write32Bits(static_cast<uint32_t>(mEntriesVersion0.size()));
        for (const EntryVersion0& entry : mEntriesVersion0) {
            stream.write32Bits(entry.sampleCount);
            stream.write32Bits(entry.sampleOffset);
        }
    } else {
        stream.write32Bits(static_cast<uint32_t>(mEntriesVersion1.size()));
        for (const EntryVersion1& entry : mEntriesVersion1) {
            stream.write32Bits(entry.sampleCount);
            stream.write32Bits(static_cast<uint32_t>(entry.sampleOffset));
        }
    }
    updateSize(stream);
}

CompositionToDecodeBox::CompositionToDecodeBox() : FullBox(fourCC("cslg"), 0, 0) {}

void CompositionToDecodeBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // Each of the five fields is read as 32 bits and reinterpreted as signed, and writeBox
    // reverses the cast, so the bits are written back unchanged.
    mCompositionToDtsShift = static_cast<int32_t>(stream.read32Bits());
    mLeastDecodeToDisplayDelta = static_cast<int32_t>(stream.read32Bits());
    mGreatestDecodeToDisplayDelta = static_cast<int32_t>(stream.read32Bits());
    mCompositionStartTime = static_cast<int32_t>(stream.read32Bits());
    mCompositionEndTime = static_cast<int32_t>(stream.read32Bits());
}

void CompositionToDecodeBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mCompositionToDtsShift));
    stream.write32Bits(static_cast<uint32_t>(mLeastDecodeToDisplayDelta));
    stream.write32Bits(static_cast<uint32_t>(mGreatestDecodeToDisplayDelta));
    stream.write32Bits(static_cast<uint32_t>(mCompositionStartTime));
    stream.write32Bits(static_cast<uint32_t>(mCompositionEndTime));
    updateSize(stream);
}
