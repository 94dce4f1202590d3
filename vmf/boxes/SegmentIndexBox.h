// Segment index "sidx": the subsegments of a segment with their sizes and durations.
#pragma once

#include "vmf/boxes/Box.h"

class SegmentIndexBox : public FullBox {
public:
    struct SegmentReference {
        bool referenceType = false;
        uint32_t referencedSize = 0; // 31 bits
        uint32_t subsegmentDuration = 0;
        bool startsWithSAP = false;
        uint8_t sapType = 0;       // 3 bits
        uint32_t sapDeltaTime = 0; // 28 bits
    };

    explicit SegmentIndexBox(uint8_t version = 0);

    // The track the index describes.
    uint32_t getReferenceId() const { return mReferenceId; }
    uint32_t getTimescale() const { return mTimescale; }
    uint64_t getEarliestPresentationTime() const { return mEarliestPresentationTime; }
    uint64_t getFirstOffset() const { return mFirstOffset; }
    VMF::Vector<SegmentReference> getReferences() const { return mReferences; }

    void writeBox(BitStream& stream) override;
    // RuntimeError for a version other than 0 and 1 or more references than the box holds.
    void parseBox(BitStream& stream) override;

private:
    uint32_t mReferenceId = 0;
    uint32_t mTimescale = 0;
    uint64_t mEarliestPresentationTime = 0;
    uint64_t mFirstOffset = 0;
    VMF::Vector<SegmentReference> mReferences;
};
