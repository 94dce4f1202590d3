// Track box "trak" with its header "tkhd", references "tref", groups "trgr", edit box "edts"
// and media box.
#pragma once

#include "vmf/boxes/EditListBox.h"
#include "vmf/boxes/MediaBox.h"

#include <memory>

// The transformation matrix of movie and track headers that changes nothing.
constexpr uint32_t kUnityMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

class TrackHeaderBox : public FullBox {
public:
    TrackHeaderBox();
    // Version 1 carries 64-bit times and duration, version 0 32-bit ones.
    uint64_t getCreationTime() const { return mCreationTime; }
    uint64_t getModificationTime() const { return mModificationTime; }
    uint32_t getTrackID() const { return mTrackId; }
    uint64_t getDuration() const { return mDuration; }
    // 16.16 fixed point.
    uint32_t getWidth() const { return mWidth; }
    uint32_t getHeight() const { return mHeight; }
    uint16_t getAlternateGroup() const { return mAlternateGroup; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint64_t mCreationTime = 0;
    uint64_t mModificationTime = 0;
    uint32_t mTrackId = 0;
    uint64_t mDuration = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint16_t mAlternateGroup = 0;
};

// One reference type (e.g. "cdsc", "auxl") and the track ids it names.
class TrackReferenceTypeBox : public Box {
public:
    explicit TrackReferenceTypeBox(FourCCInt referenceType);
    const VMF::Vector<uint32_t>& getTrackIds() const { return mTrackIds; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<uint32_t> mTrackIds;
};

class TrackReferenceBox : public Box {
public:
    TrackReferenceBox();
    const VMF::Vector<TrackReferenceTypeBox>& getTrefTypeBoxes() const { return mTypeBoxes; }
    bool isReferenceTypePresent(FourCCInt referenceType) const;
    void writeBox(BitStream& stream) override;
    // Appends to the reference type boxes already read.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<TrackReferenceTypeBox> mTypeBoxes;
};

// One track group; its box type is the grouping type.
class TrackGroupTypeBox : public FullBox {
public:
    TrackGroupTypeBox(FourCCInt groupType, uint32_t groupId);
    uint32_t getTrackGroupId() const { return mTrackGroupId; }
    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    uint32_t mTrackGroupId;
};

class TrackGroupBox : public Box {
public:
    TrackGroupBox();
    const VMF::Vector<TrackGroupTypeBox>& getTrackGroupTypeBoxes() const { return mTypeBoxes; }
    void writeBox(BitStream& stream) override;
    // Appends to the group boxes already read.
    void parseBox(BitStream& stream) override;

private:
    VMF::Vector<TrackGroupTypeBox> mTypeBoxes;
};

class TrackBox : public Box {
public:
    TrackBox();

    const TrackHeaderBox& getTrackHeaderBox() const { return mTrackHeaderBox; }
    const MediaBox& getMediaBox() const { return mMediaBox; }
    MediaBox& getMediaBox() { return mMediaBox; }
    const TrackReferenceBox& getTrackReferenceBox() const { return mTrackReferenceBox; }
    const TrackGroupBox& getTrackGroupBox() const { return mTrackGroupBox; }
    bool getHasTrackReferences() const { return mHasTrackReferences; }
    bool getHasTrackGroup() const { return mHasTrackGroup; }
    // The edit box that times the track: the track's own "edts", else one found inside its
    // sample table, else null.
    std::shared_ptr<const EditBox> getEditBox() const;

    void writeBox(BitStream& stream) override;
    void parseBox(BitStream& stream) override;

private:
    TrackHeaderBox mTrackHeaderBox;
    MediaBox mMediaBox;
    TrackReferenceBox mTrackReferenceBox;
    bool mHasTrackReferences = false;
    TrackGroupBox mTrackGroupBox;
    bool mHasTrackGroup = false;
    std::shared_ptr<EditBox> mEditBox;
};
