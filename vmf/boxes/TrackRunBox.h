// Track run "trun": the samples of one run of a track fragment.
#pragma once

#include "vmf/boxes/Box.h"
#include "vmf/boxes/SampleFlags.h"

class TrackRunBox : public FullBox {
public:
    enum TrackRunFlags : uint32_t {
        DataOffsetPresent = 0x001,
        FirstSampleFlagsPresent = 0x004,
        SampleDurationPresent = 0x100,
        SampleSizePresent = 0x200,
        SampleFlagsPresent = 0x400,
        SampleCompositionTimeOffsetsPresent = 0x800,
    };

    // Most samples one run may hold.
    static constexpr uint32_t kMaxSampleCount = 0x400000;

    explicit TrackRunBox(uint8_t version = 0, uint32_t flags = 0);

    // Signed offset from the run's base data offset; RuntimeError without DataOffsetPresent.
    int32_t getDataOffset() const;
    const VMF::Vector<SampleDetails>& getSampleDetails() const { return mSampleDetails; }
    // Defaults for fields the run leaves out; set by the track fragment before parsing.
    void setSampleDefaults(const SampleDefaults& defaults);
    // Most samples the run may hold (never more than kMaxSampleCount); set before parsing.
    void setSampleLimit(uint32_t limit) { mSampleLimit = limit; }

    void writeBox(BitStream& stream) override;
    // RuntimeError when the count exceeds the sample limit or the samples' fields cannot fit
    // in the box's remaining bytes (checked before anything is allocated).
    void parseBox(BitStream& stream) override;

private:
    uint32_t mSampleCount = 0;
    uint32_t mSampleLimit = kMaxSampleCount;
    uint32_t mDataOffset = 0;
    SampleFlags mFirstSampleFlags;
    bool mSampleDefaultsSet = false;
    SampleDefaults mSampleDefaults;
    VMF::Vector<SampleDetails> mSampleDetails;
};
