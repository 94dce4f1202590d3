// Track fragment "traf" with its header "tfhd", decode time "tfdt" and track runs.
#pragma once

#include "vmf/boxes/Box.h"
#include "vmf/boxes/SampleFlags.h"
#include "vmf/boxes/TrackRunBox.h"

class TrackFragmentHeaderBox : public FullBox {
public:
    enum TrackFragmentHeaderFlags : uint32_t {
        BaseDataOffsetPresent = 0x000001,
        SampleDescriptionIndexPresent = 0x000002,
        DefaultSampleDurationPresent = 0x000008,
        DefaultSampleSizePresent = 0x000010,
        DefaultSampleFlagsPresent = 0x000020,
        DurationIsEmpty = 0x010000,
        DefaultBaseIsMoof = 0x020000,
    };

    explicit TrackFragmentHeaderBox(uint32_t flags = 0);

    uint32_t getTrackId() const { return mTrackId; }
    // Each getter below raises RuntimeError when its flag is clear.
    uint64_t getBaseDataOffset() const;
    uint32_t getDefaultSampleDuration() const;
    uint32_t getDefaultSampleSize() const;
    SampleFlags getDefaultSampleFlags() const;
    // No flag test: filled from the track's defaults when the box does not carry it.
    uint32_t getSampleDescriptionIndex() const { return mSampleDescriptionIndex; }
    void setSampleDescriptionIndex(uint32_t index) { mSampleDescriptionIndex = index; }

    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mTrackId = 0;
    uint64_t mBaseDataOffset = 0;
    uint32_t mSampleDescriptionIndex = 0;
    uint32_t mDefaultSampleDuration = 0;
    uint32_t mDefaultSampleSize = 0;
    SampleFlags mDefaultSampleFlags;
};

class TrackFragmentBaseMediaDecodeTimeBox : public FullBox {
public:
    TrackFragmentBaseMediaDecodeTimeBox();
    uint64_t getBaseMediaDecodeTime() const { return mBaseMediaDecodeTime; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint64_t mBaseMediaDecodeTime = 0;
};

class TrackFragmentBox : public Box {
public:
    // defaults: one record per track of the movie's "trex" boxes; must outlive this box.
    explicit TrackFragmentBox(const VMF::Vector<SampleDefaults>& defaults);

    const TrackFragmentHeaderBox& getTrackFragmentHeaderBox() const { return mHeader; }
    // Pointers stay owned by this box.
    VMF::Vector<const TrackRunBox*> getTrackRunBoxes() const;
    // Null when the fragment has no "tfdt".
    const TrackFragmentBaseMediaDecodeTimeBox* getTrackFragmentDecodeTimeBox() const { return mDecodeTime.get(); }
    // Samples of all runs together.
    uint64_t getSampleCount() const { return mSampleCount; }
    // Most samples the runs may hold together (never more than TrackRunBox::kMaxSampleCount);
    // a run claiming more is refused before its samples are read. Set before parsing.
    void setSampleLimit(uint64_t limit) { mSampleLimit = limit; }

    void writeBox(BitStream& stream) override;
    // RuntimeError without exactly one "tfhd", for a track with no defaults record, or when the
    // runs hold more than the sample limit together.
    void parseBox(BitStream& stream) override;

private:
    const SampleDefaults* findDefaults(uint32_t trackId) const;

    const VMF::Vector<SampleDefaults>& mDefaults;
    TrackFragmentHeaderBox mHeader;
    VMF::Vector<VMF::UniquePtr<TrackRunBox>> mTrackRuns;
    VMF::UniquePtr<TrackFragmentBaseMediaDecodeTimeBox> mDecodeTime;
    uint64_t mSampleCount = 0;
    uint64_t mSampleLimit = TrackRunBox::kMaxSampleCount;
};
