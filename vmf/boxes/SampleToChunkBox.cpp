// Sample-to-chunk map and chunk offsets.
#include "vmf/boxes/SampleToChunkBox.h"

#include "vmf/boxes/TimeToSampleBox.h"
#include "vmf/reader/base/Exceptions.h"

SampleToChunkBox::SampleToChunkBox()
    : FullBox(fourCC("stsc"), 0, 0)
{
}

void SampleToChunkBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    const uint32_t count = stream.read32Bits();
    // The count must fit in 12-byte entries before the bytes are taken and space is reserved. New
    // entries are appended to those of an earlier parse.
    requireEntryBytes(stream, count, 12, "SampleToChunkBox::parseBox entry count exceeds the box");
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(count) * 12);
    mEntries.reserve(mEntries.size() + count);
    for (uint32_t i = 0; i < count; ++i, bytes += 12) {
        Entry entry;
        entry.firstChunk = BitStream::bigEndian32(bytes);
        entry.samplesPerChunk = BitStream::bigEndian32(bytes + 4);
        // When a limit is set, each samplesPerChunk is held to the track sample count;
        // decodeEntries checks the run totals later.
        if (mSampleCountLimit >= 0 && entry.samplesPerChunk > mSampleCountLimit) {
            throw RuntimeError(
                "SampleToChunkBox::parseBox samplesPerChunk is larger than total number of samples");
        }
        entry.sampleDescriptionIndex = BitStream::bigEndian32(bytes + 8);
        mEntries.push_back(entry);
    }
}

void SampleToChunkBox::writeBox(BitStream& stream)
{
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mEntries.size()));
    for (const Entry& entry : mEntries) {
        stream.write32Bits(entry.firstChunk);
        stream.write32Bits(entry.samplesPerChunk);
        stream.write32Bits(entry.sampleDescriptionIndex);
    }
    updateSize(stream);
}

// This returns the number of chunks in run index: the gap to the next entry's first chunk, or for
// the last entry the chunks up to chunkCount. For example, first chunks 1 and 3 with 5 chunks give
// runs of 2 and 5 + 1 - 3 = 3.
uint32_t SampleToChunkBox::runLength(std::size_t index, uint32_t chunkCount) const
{
    const uint32_t first = mEntries[index].firstChunk;
    if (index + 1 < mEntries.size()) {
        const uint32_t next = mEntries[index + 1].firstChunk;
        // First chunks must strictly increase, otherwise next - first would wrap to a huge run.
        if (next <= first) {
            throw RuntimeError(
                "Invalid first_chunk value in SampleToChunkBox entry. Must be greater than previous");
        }
        return next - first;
    }
    // A last run starting past the chunks would name chunks that do not exist.
    if (uint64_t(first) > uint64_t(chunkCount) + 1) {
        throw RuntimeError("SampleToChunkBox last entry first_chunk is beyond the chunk count");
    }
    // A last entry starting at chunkCount + 1 gives a run of zero chunks.
    return chunkCount + 1 - first;
}

uint64_t SampleToChunkBox::countSamples(uint32_t chunkCount) const
{
    // With no chunks there are no samples, whatever the entries say.
    if (chunkCount == 0) {
        return 0;
    }
    if (mEntries.at(0).firstChunk != 1) {
        throw RuntimeError("SampleToChunkBox first entry first_chunk != 1");
    }
    // The total is the sum over runs of run length times samplesPerChunk. For example, runs of 2
    // and 3 chunks with 4 and 2 samples per chunk give 8 + 6 = 14.
    uint64_t total = 0;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        total += uint64_t(runLength(i, chunkCount)) * mEntries[i].samplesPerChunk;
        // Each product of two 32-bit values fits in 64 bits, and testing after every addition
        // keeps the sum from overflowing.
        if (total > 0xFFFFFFFFu) {
            throw RuntimeError("SampleToChunkBox has >= 2^32 samples");
        }
    }
    return total;
}

void SampleToChunkBox::decodeEntries(uint32_t chunkCount)
{
    // Earlier results are dropped first, so a throw below leaves an empty list that is not
    // pending.
    mDecodedEntries.clear();
    mDecodePending = false;
    if (chunkCount == 0 || mEntries.empty()) {
        return;
    }
    if (mEntries[0].firstChunk != 1) {
        throw RuntimeError("SampleToChunkBox first entry first_chunk != 1");
    }
    // The whole list, not each run, is held to the limit, so no file can make it large.
    const uint64_t limit = mSampleCountLimit >= 0 ? uint64_t(mSampleCountLimit) : kMaxTrackSampleCount;
    // Without a limit, the total is bounded by kMaxTrackSampleCount. The check after each run
    // stops the sum before the list it sizes could grow past that bound.
    uint64_t total = 0;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const Entry& entry = mEntries[i];
        const uint32_t chunks = runLength(i, chunkCount);
        total += uint64_t(chunks) * entry.samplesPerChunk;
        if (total > limit) {
            throw RuntimeError(
                "SampleToChunkBox::parseBox samplesPerChunk is larger than total number of samples");
        }
    }
    // The runs were checked above; the list is made when first asked for.
    mDecodedChunkCount = chunkCount;
    // Only the chunk count and total are saved here; getDecodedEntries builds the per-sample list
    // from them on first use.
    mDecodedTotal = total;
    mDecodePending = true;
}

const VMF::Vector<SampleToChunkBox::DecodedEntry>& SampleToChunkBox::getDecodedEntries() const
{
    if (!mDecodePending) {
        return mDecodedEntries;
    }
    // The list is built lazily: the pending flag is cleared before building, and the members
    // written here from a const method must be mutable.
    mDecodePending = false;
    // The list holds exactly one element per sample. For example, runs at chunks 1-2 with 4
    // samples and chunks 3-5 with 2 give chunks 1 and 2 four times each, then chunks 3, 4 and 5
    // twice each.
    mDecodedEntries.reserve(mDecodedTotal);
    // decodeEntries held the total to the limit and the chunk numbers to the chunk count.
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        const Entry& entry = mEntries[i];
        const uint64_t endChunk
            = i + 1 < mEntries.size() ? mEntries[i + 1].firstChunk : uint64_t(mDecodedChunkCount) + 1;
        for (uint64_t chunk = entry.firstChunk; chunk < endChunk; ++chunk) {
            for (uint32_t k = 0; k < entry.samplesPerChunk; ++k) {
                mDecodedEntries.push_back(
                    { static_cast<uint32_t>(chunk), entry.samplesPerChunk, entry.sampleDescriptionIndex });
            }
        }
    }
    return mDecodedEntries;
}

bool SampleToChunkBox::getSampleDescriptionIndex(uint32_t sampleIndex, uint32_t& index) const
{
    const VMF::Vector<DecodedEntry>& decoded = getDecodedEntries();
    // sampleIndex is 0-based. An index out of range returns false and leaves the output unchanged.
    if (sampleIndex >= decoded.size()) {
        return false;
    }
    index = decoded[sampleIndex].sampleDescriptionIndex;
    return true;
}

bool SampleToChunkBox::getSampleChunkIndex(uint32_t sampleIndex, uint32_t& chunkIndex) const
{
    const VMF::Vector<DecodedEntry>& decoded = getDecodedEntries();
    if (sampleIndex >= decoded.size()) {
        return false;
    }
    chunkIndex = decoded[sampleIndex].chunkIndex;
    return true;
}

ChunkOffsetBox::ChunkOffsetBox()
    : FullBox(fourCC("stco"), 0, 0)
{
}

void ChunkOffsetBox::parseBox(BitStream& stream)
{
    parseFullBoxHeader(stream);
    // The type read by the header picks 8-byte co64 or 4-byte stco offsets, so one class serves
    // both box types.
    const bool wide = getType() == fourCC("co64");
    const uint32_t count = stream.read32Bits();
    requireEntryBytes(stream, count, wide ? 8 : 4, "ChunkOffsetBox::parseBox entry count exceeds the box");
    const uint8_t* bytes = stream.readBytesInPlace(uint64_t(count) * (wide ? 8 : 4));
    mChunkOffsets.reserve(mChunkOffsets.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        // Offsets are stored as 64-bit values whichever width the file used.
        mChunkOffsets.push_back(wide ? BitStream::bigEndian64(bytes + 8 * uint64_t(i))
                                     : BitStream::bigEndian32(bytes + 4 * uint64_t(i)));
    }
}

void ChunkOffsetBox::writeBox(BitStream& stream)
{
    const bool wide = getType() == fourCC("co64");
    writeFullBoxHeader(stream);
    stream.write32Bits(static_cast<uint32_t>(mChunkOffsets.size()));
    for (uint64_t offset : mChunkOffsets) {
        // The type picks the width again; for stco, each offset is written as its low 32 bits.
        if (wide) {
            stream.write64Bits(offset);
        } else {
            stream.write32Bits(static_cast<uint32_t>(offset));
        }
    }
    updateSize(stream);
}
