// Sample size and sync sample boxes.
#include "vmf/boxes/SampleSizeBox.h"

#include "vmf/boxes/TimeToSampleBox.h"
#include "vmf/reader/base/Exceptions.h"

SampleSizeBox::SampleSizeBox() : FullBox(fourCC("stsz"), 0, 0) {}

void SampleSizeBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    mSampleSize = stream.read32Bits();
    mSampleCount = stream.read32Bits();
    // A nonzero constant size means no per-sample list follows, and a zero count has none either.
    // getEntrySize expands a constant size later.
    if (mSampleSize != 0 || mSampleCount == 0) {
        return;
    }
    // The count is checked against the box before the bytes are taken and space is reserved, so an
    // oversized count fails without allocating.
    requireEntryBytes(stream, mSampleCount, 4, "SampleSizeBox::parseBox sample count exceeds the box");
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(mSampleCount) * 4);
    mEntrySizes.reserve(mEntrySizes.size() + mSampleCount);
    for (uint32_t i = 0; i < mSampleCount; ++i) {
        // Each size is decoded as a big-endian 32-bit word from the in-place bytes and appended,
        // so a second parse extends the list.
        mEntrySizes.push_back(BitStream::bigEndian32(bytes + 4 * uint64_t(i)));
    }
}

void SampleSizeBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(mSampleSize);
    stream.write32Bits(mSampleCount);
    // Per-sample sizes are written only when the constant size is zero, matching the condition
    // parseBox reads them under.
    if (mSampleSize == 0) {
        for (uint32_t size : mEntrySizes) {
            stream.write32Bits(size);
        }
    }
    updateSize(stream);
}

void SampleSizeBox::expandConstantSize()
{
    // There is nothing to expand when a list already exists (read from the file or expanded
    // before), when the size is not constant, or when there are no samples.
    if (!mEntrySizes.empty() || mSampleSize == 0 || mSampleCount == 0) {
        return;
    }
    // Expansion is bounded by kMaxTrackSampleCount because the count comes straight from the file.
    if (mSampleCount > kMaxTrackSampleCount) {
        throw RuntimeError("Over max sample counts from stsz to rest of sample table");
    }
    mEntrySizes.assign(mSampleCount, mSampleSize);
}

VMF::Vector<uint32_t> SampleSizeBox::getEntrySize()
{
    expandConstantSize();
    return mEntrySizes;
}

SyncSampleBox::SyncSampleBox() : FullBox(fourCC("stss"), 0, 0) {}

void SyncSampleBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    // The limit is the track sample count that the sample table sets when it is known; a negative
    // value skips the check.
    if (mSampleCountLimit >= 0 && count > mSampleCountLimit) {
        throw RuntimeError("SyncSampleBox::parseBox entryCount is larger than total number of samples");
    }
    requireEntryBytes(stream, count, 4, "SyncSampleBox::parseBox entry count exceeds the box");
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(count) * 4);
    // Unlike stsz, the ids replace those from an earlier parse instead of being appended.
    mSyncSampleIds.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        mSyncSampleIds[i] = BitStream::bigEndian32(bytes + 4 * uint64_t(i));
    }
}

void SyncSampleBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mSyncSampleIds.size()));
    for (uint32_t id : mSyncSampleIds) {
        stream.write32Bits(id);
    }
    updateSize(stream);
}
