// Sample flags of movie fragments and the per-track sample defaults they come with.
#pragma once

#include "vmf/boxes/BitStream.h"

#include <cstdint>

// The standard's sample flags packed least significant first: reserved 0-3, is leading 4-5,
// depends on 6-7, is depended on 8-9, has redundancy 10-11, padding 12-14,
// non-sync 15, degradation priority 16-31.
struct SampleFlags {
    uint32_t flagsAsUInt = 0;

    bool isNonSyncSample() const { return ((flagsAsUInt >> 15) & 1u) != 0; }
    bool operator==(const SampleFlags& other) const { return flagsAsUInt == other.flagsAsUInt; }
    bool operator!=(const SampleFlags& other) const { return !(*this == other); }

    // 32 bits in file order (reserved first, degradation priority last).
    static SampleFlags readSampleFlags(BitStream& stream);
    static void writeSampleFlags(BitStream& stream, const SampleFlags& flags);
};

struct SampleDefaults {
    uint32_t trackId = 0;
    uint32_t defaultSampleDescriptionIndex = 0;
    uint32_t defaultSampleDuration = 0;
    uint32_t defaultSampleSize = 0;
    SampleFlags defaultSampleFlags;
};

// One sample of a track run.
struct SampleDetails {
    uint32_t sampleDuration = 0;
    uint32_t sampleSize = 0;
    SampleFlags sampleFlags;
    // Stored bits: unsigned for version-0 runs, signed for version 1.
    uint32_t sampleCompositionTimeOffset = 0;
};
