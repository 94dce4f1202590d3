// Movie fragment "moof" with its header "mfhd" and track fragments.
#pragma once

#include "vmf/boxes/Box.h"
#include "vmf/boxes/TrackFragmentBox.h"

class MovieFragmentHeaderBox : public FullBox {
public:
    MovieFragmentHeaderBox();
    uint32_t getSequenceNumber() const { return mSequenceNumber; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mSequenceNumber = 0;
};

class MovieFragmentBox : public Box {
public:
    // defaults: the movie's "trex" records; must outlive this box.
    explicit MovieFragmentBox(const VMF::Vector<SampleDefaults>& defaults);

    const MovieFragmentHeaderBox& getMovieFragmentHeaderBox() const { return mHeader; }
    // Pointers stay owned by this box.
    VMF::Vector<const TrackFragmentBox*> getTrackFragmentBoxes() const;
    // File offset of the box's first byte, set by the reader after parsing.
    void setMoofFirstByteOffset(uint64_t offset) { mMoofFirstByteOffset = offset; }
    uint64_t getMoofFirstByteOffset() const { return mMoofFirstByteOffset; }

    // Most samples the track fragments may hold together (never more than
    // TrackRunBox::kMaxSampleCount); a run claiming more is refused before its samples are read.
    // Set before parsing.
    void setSampleLimit(uint64_t limit) { mSampleLimit = limit; }

    void writeBox(BitStream& stream) override;
    // Also RuntimeError when its track fragments hold more than the sample limit together.
    void parseBox(BitStream& stream) override;

private:
    const VMF::Vector<SampleDefaults>& mDefaults;
    MovieFragmentHeaderBox mHeader;
    VMF::Vector<VMF::UniquePtr<TrackFragmentBox>> mTrackFragments;
    uint64_t mMoofFirstByteOffset = 0;
    uint64_t mSampleLimit = TrackRunBox::kMaxSampleCount;
};
