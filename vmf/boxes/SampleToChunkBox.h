// Where samples lie: the sample-to-chunk map "stsc", expanded to one record per sample, and
// the chunk offsets "stco" / "co64".
#pragma once

#include "vmf/boxes/Box.h"

class SampleToChunkBox : public FullBox {
public:
    struct Entry {
        uint32_t firstChunk;
        uint32_t samplesPerChunk;
        uint32_t sampleDescriptionIndex;
    };
    // One per sample; chunk numbers are 1-based.
    struct DecodedEntry {
        uint32_t chunkIndex;
        uint32_t samplesPerChunk;
        uint32_t sampleDescriptionIndex;
    };

    SampleToChunkBox();

    // Limit tested by the next parse and decode; negative means none.
    void setSampleCountLimit(int64_t limit) { mSampleCountLimit = limit; }
    // Samples the entries give to chunkCount chunks. RuntimeError when the first chunks are not
    // 1 and strictly increasing, the last one lies beyond chunkCount + 1, or the total reaches
    // 2^32; std::out_of_range when there are chunks but no entries.
    uint64_t countSamples(uint32_t chunkCount) const;
    // Makes the per-sample list for chunkCount chunks (built on its first use); the same errors
    // as countSamples, and RuntimeError when the samples exceed the limit (or
    // kMaxTrackSampleCount without one).
    void decodeEntries(uint32_t chunkCount);
    // False when the 0-based sample index is past the decoded list.
    bool getSampleDescriptionIndex(uint32_t sampleIndex, uint32_t& index) const;
    bool getSampleChunkIndex(uint32_t sampleIndex, uint32_t& chunkIndex) const;
    const VMF::Vector<Entry>& getEntries() const { return mEntries; }
    const VMF::Vector<DecodedEntry>& getDecodedEntries() const;

    void writeBox(BitStream& stream) override;
    // Appends to the entries already read.
    void parseBox(BitStream& stream) override;

private:
    // Chunks the entry at index covers; RuntimeError for bad first chunks.
    uint32_t runLength(std::size_t index, uint32_t chunkCount) const;

    VMF::Vector<Entry> mEntries;
    // The per-sample list, made from the entries when first asked for.
    mutable VMF::Vector<DecodedEntry> mDecodedEntries;
    mutable bool mDecodePending = false;
    uint32_t mDecodedChunkCount = 0;
    uint64_t mDecodedTotal = 0;
    int64_t mSampleCountLimit = -1;
};

// "stco" as constructed; a "co64" read keeps its type and is written with 64-bit offsets.
class ChunkOffsetBox : public FullBox {
public:
    ChunkOffsetBox();
    VMF::Vector<uint64_t> getChunkOffsets() const { return mChunkOffsets; }
    const VMF::Vector<uint64_t>& chunkOffsets() const { return mChunkOffsets; }
    void writeBox(BitStream& stream) override;
    // Appends to the offsets already read.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint64_t> mChunkOffsets;
};
