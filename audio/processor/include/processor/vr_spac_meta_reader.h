// Reader of the spatial-audio configuration and sample payloads (bit-exact layouts).
#pragma once

#include <cstdint>

#include "processor/bit_stream.h"
#include "processor/spac_meta.h"

namespace vraudiometa {

// One reader per payload at a time; the payload bytes are not copied and must outlive the reads.
// Results: 0 success, -1 null argument, no or empty buffer, -2 payload length differs from
// its content.
class VRSpacMetaReader {
public:
    VRSpacMetaReader();

    // Starts on a payload; returns -1 for an empty one (no read will succeed), else 0.
    int init(const uint8_t* data, int length);
    // First pass: counts into `sizes` (K, F, G, group channel counts, N) and rewinds.
    // Also -2 when the payload length is not what those counts declare, so that no
    // allocation is sized from a payload that cannot hold it.
    int readConfigSizes(vraudio::SPACConfigBox* sizes);
    // Second pass into a box made by createSpacConfigBox from the same payload's sizes.
    int readConfigbox(vraudio::SPACConfigBox* box);
    // One sample payload for the configured K and F.
    int readSamplebox(vraudio::SPACSample* sample, const vraudio::SPACConfigBox* box);

private:
    bool hasBuffer() const;
    int readConfigHeader(vraudio::SPACConfigBox* box);
    int finish();

    bs_state m_bits;
};

}  // namespace vraudiometa
