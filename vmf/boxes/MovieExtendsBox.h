// Movie extends "mvex" with its header "mehd" and the per-track sample defaults "trex".
#pragma once

#include "vmf/boxes/Box.h"
#include "vmf/boxes/SampleFlags.h"

class MovieExtendsHeaderBox : public FullBox {
public:
    explicit MovieExtendsHeaderBox(uint8_t version = 0);
    uint64_t getFragmentDuration() const { return mFragmentDuration; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint64_t mFragmentDuration = 0;
};

class TrackExtendsBox : public FullBox {
public:
    TrackExtendsBox();
    const SampleDefaults& getFragmentSampleDefaults() const { return mSampleDefaults; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    SampleDefaults mSampleDefaults;
};

class MovieExtendsBox : public Box {
public:
    MovieExtendsBox();
    bool isMovieExtendsHeaderBoxPresent() const { return mHeaderPresent; }
    const MovieExtendsHeaderBox& getMovieExtendsHeaderBox() const { return mHeader; }
    // Pointers stay owned by this box.
    VMF::Vector<const TrackExtendsBox*> getTrackExtendsBoxes() const;
    void writeBox(BitStream& stream) override;
    // RuntimeError when no "trex" child is found.
    void parseBox(BitStream& stream) override;

private:
    bool mHeaderPresent = false;
    MovieExtendsHeaderBox mHeader;
    VMF::Vector<VMF::UniquePtr<TrackExtendsBox>> mTrackExtends;
};
