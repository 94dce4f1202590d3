// Movie box "moov" with its header "mvhd": the tracks the reader sees (video, sound and timed
// metadata whose first sample entry is of a type read for that kind), the movie extends box of
// fragmented files and the maker's user-data marker.
#pragma once

#include "vmf/boxes/MovieExtendsBox.h"
#include "vmf/boxes/TrackBox.h"

class MovieHeaderBox : public FullBox {
public:
    MovieHeaderBox();
    // Version 1 carries 64-bit times and duration, version 0 32-bit ones.
    uint64_t getCreationTime() const { return mCreationTime; }
    uint64_t getModificationTime() const { return mModificationTime; }
    uint32_t getTimeScale() const { return mTimeScale; }
    uint64_t getDuration() const { return mDuration; }
    VMF::Vector<uint32_t> getMatrix() const { return mMatrix; }
    uint32_t getNextTrackId() const { return mNextTrackId; }
    void writeBox(BitStream& stream) override;
    // RuntimeError for a version above 1.
    void parseBox(BitStream& stream) override;

private:
    uint64_t mCreationTime = 0;
    uint64_t mModificationTime = 0;
    uint32_t mTimeScale = 0;
    uint64_t mDuration = 0;
    VMF::Vector<uint32_t> mMatrix;
    uint32_t mNextTrackId = 0;
};

class MovieBox : public Box {
public:
    MovieBox();

    const MovieHeaderBox& getMovieHeaderBox() const { return mMovieHeaderBox; }
    // The kept tracks in file order; they stay owned by the movie box. A track of another
    // handler, or whose first sample entry is of an unknown type or of another kind, is left out.
    VMF::Vector<const TrackBox*> getTrackBoxes() const;
    VMF::Vector<TrackBox*> getTrackBoxes();
    bool isMovieExtendsBoxPresent() const { return mMovieExtendsPresent; }
    const MovieExtendsBox& getMovieExtendsBox() const { return mMovieExtendsBox; }
    // True when a user-data box of at most 199 bytes holds the maker's marker text.
    bool hasUserDataMarker() const { return mUserDataMarker; }

    // Writes the header, the movie extends box when one was read, and the kept tracks.
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    void scanUserData(BitStream& userData);

    MovieHeaderBox mMovieHeaderBox;
    VMF::Vector<VMF::UniquePtr<TrackBox>> mTrackBoxes;
    bool mMovieExtendsPresent = false;
    MovieExtendsBox mMovieExtendsBox;
    bool mUserDataMarker = false;
};
