// Timing boxes of a sample table: decode-time deltas "stts", composition offsets "ctts" and
// the composition-to-decode box "cslg".
#pragma once

#include "vmf/boxes/Box.h"

// Most samples a track of a non-fragmented file may have; per-sample lists never grow beyond it.
constexpr uint32_t kMaxTrackSampleCount = 0x400000;

class TimeToSampleBox : public FullBox {
public:
    struct Entry {
        uint32_t sampleCount;
        uint32_t sampleDelta;
    };

    TimeToSampleBox();

    // Sum of the entries' sample counts; RuntimeError above 0xFFFFFFFF.
    uint32_t getSampleCount() const;
    // One delta per sample. RuntimeError when the samples exceed kMaxTrackSampleCount.
    VMF::Vector<uint32_t> getSampleDeltas() const;
    // One decode time per sample: running sums of the deltas from 0, 64 bits wide so long
    // tracks never wrap. RuntimeError when the samples exceed kMaxTrackSampleCount.
    VMF::Vector<uint64_t> getDecodeTimes() const;
    const VMF::Vector<Entry>& getEntries() const { return mEntries; }

    void writeBox(BitStream& stream) override;
    // Appends to the entries already read.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<Entry> mEntries;
};

class CompositionOffsetBox : public FullBox {
public:
    struct EntryVersion0 {
        uint32_t sampleCount;
        uint32_t sampleOffset;
    };
    struct EntryVersion1 {
        uint32_t sampleCount;
        int32_t sampleOffset;
    };

    CompositionOffsetBox();

    // Sum of the sample counts of the version's list; 0 for other versions. RuntimeError above
    // 0xFFFFFFFF.
    uint32_t getSampleCount() const;
    // One offset per sample: version 0 unsigned, version 1 signed; empty for other versions.
    // RuntimeError when the samples exceed kMaxTrackSampleCount.
    VMF::Vector<int64_t> getSampleCompositionOffsets() const;
    const VMF::Vector<EntryVersion0>& getEntriesVersion0() const { return mEntriesVersion0; }
    const VMF::Vector<EntryVersion1>& getEntriesVersion1() const { return mEntriesVersion1; }

    // RuntimeError when both lists are empty.
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<EntryVersion0> mEntriesVersion0;
    VMF::Vector<EntryVersion1> mEntriesVersion1;
};

// Kept for writing only: five 32-bit values whatever the version.
class CompositionToDecodeBox : public FullBox {
public:
    CompositionToDecodeBox();
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    int32_t mCompositionToDtsShift = 0;
    int32_t mLeastDecodeToDisplayDelta = 0;
    int32_t mGreatestDecodeToDisplayDelta = 0;
    int32_t mCompositionStartTime = 0;
    int32_t mCompositionEndTime = 0;
};
