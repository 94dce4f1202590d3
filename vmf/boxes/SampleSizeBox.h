// Sample sizes "stsz" and sync samples "stss".
#pragma once

#include "vmf/boxes/Box.h"

class SampleSizeBox : public FullBox {
public:
    SampleSizeBox();

    // As stored.
    uint32_t getSampleCount() const { return mSampleCount; }
    uint32_t getSampleSize() const { return mSampleSize; }
    // One size per sample; a constant size is expanded into the list at the first call.
    // RuntimeError when a constant size would expand beyond kMaxTrackSampleCount samples.
    VMF::Vector<uint32_t> getEntrySize();
    // The sizes as stored: empty for a constant size, which nothing expands here.
    const VMF::Vector<uint32_t>& getStoredEntrySizes() const { return mEntrySizes; }
    // Moves the stored sizes out, leaving none; for a caller that is done with the box.
    VMF::Vector<uint32_t> takeStoredEntrySizes() { return std::move(mEntrySizes); }

    void writeBox(BitStream& stream) override;
    // Appends to the sizes already read.
    void parseBox(BitStream& stream) override;

private:
    void expandConstantSize();

    uint32_t mSampleSize = 0;
    uint32_t mSampleCount = 0;
    VMF::Vector<uint32_t> mEntrySizes;
};

class SyncSampleBox : public FullBox {
public:
    SyncSampleBox();

    // Limit tested by the next parse; negative means none.
    void setSampleCountLimit(int64_t limit) { mSampleCountLimit = limit; }
    // 1-based sample numbers as stored.
    VMF::Vector<uint32_t> getSyncSampleIds() const { return mSyncSampleIds; }

    void writeBox(BitStream& stream) override;
    // RuntimeError when the entry count exceeds the limit or the box.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint32_t> mSyncSampleIds;
    int64_t mSampleCountLimit = -1;
};
