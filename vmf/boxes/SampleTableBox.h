// Sample table box "stbl": the per-sample tables of a track of a non-fragmented file. Its parse
// cross-checks the sample counts the children imply and expands the sample-to-chunk map.
#pragma once

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/SampleDescriptionBox.h"
#include "vmf/boxes/SampleSizeBox.h"
#include "vmf/boxes/SampleToChunkBox.h"
#include "vmf/boxes/SampleToGroupBox.h"
#include "vmf/boxes/TimeToSampleBox.h"

#include <memory>

class SampleTableBox : public Box {
public:
    SampleTableBox();

    const SampleDescriptionBox& getSampleDescriptionBox() const { return mSampleDescriptionBox; }
    const TimeToSampleBox& getTimeToSampleBox() const { return mTimeToSampleBox; }
    const SampleToChunkBox& getSampleToChunkBox() const { return mSampleToChunkBox; }
    const ChunkOffsetBox& getChunkOffsetBox() const { return mChunkOffsetBox; }
    // Not const: a constant sample size is expanded on first use.
    SampleSizeBox& getSampleSizeBox() { return mSampleSizeBox; }
    const SampleSizeBox& getSampleSizeBox() const { return mSampleSizeBox; }
    std::shared_ptr<const CompositionOffsetBox> getCompositionOffsetBox() const { return mCompositionOffsetBox; }
    // An "edts" found inside "stbl"; null when none.
    std::shared_ptr<const EditBox> getEditBox() const { return mEditBox; }
    bool hasSyncSampleBox() const { return mHasSyncSampleBox; }
    std::shared_ptr<const SyncSampleBox> getSyncSampleBox() const { return mSyncSampleBox; }
    const VMF::Vector<SampleToGroupBox>& getSampleToGroupBoxes() const { return mSampleToGroupBoxes; }

    void writeBox(BitStream& stream) override;
    // RuntimeError with the texts of the count checks (no counting child, over 4,194,304
    // samples, counts that disagree) and of the children.
    void parseBox(BitStream& stream) override;

private:
    // Fixes the track's sample count from the first counting child, then holds the others to it.
    void checkSampleCount(int64_t& sampleCount, uint64_t childCount, const char* overMax, const char* nonMatching);
    void checkTotals(int64_t sampleCount);

    SampleDescriptionBox mSampleDescriptionBox;
    TimeToSampleBox mTimeToSampleBox;
    SampleToChunkBox mSampleToChunkBox;
    ChunkOffsetBox mChunkOffsetBox;
    SampleSizeBox mSampleSizeBox;
    std::shared_ptr<SyncSampleBox> mSyncSampleBox;
    std::shared_ptr<CompositionOffsetBox> mCompositionOffsetBox;
    std::shared_ptr<CompositionToDecodeBox> mCompositionToDecodeBox;
    std::shared_ptr<EditBox> mEditBox;
    VMF::UniquePtr<SampleGroupDescriptionBox> mSampleGroupDescriptionBox;
    VMF::Vector<SampleToGroupBox> mSampleToGroupBoxes;
    bool mHasSyncSampleBox = false;
};
