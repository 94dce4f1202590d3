// Spatial-audio parameters in processor form: the static configuration (bands, equaliser gains,
// microphone geometry) and one frame of per-band directions and ratios. Handed between the
// metadata decoder, the analysis and the synthesis processors; copies are deep.
#pragma once

#include <vector>

namespace vrprocessor {
namespace metadatacontrol {

struct StaticMetadata {
    // Arrays sized to the counts and zeroed; a count of 0 or less leaves its arrays empty.
    StaticMetadata(int bandCount, int timeSlotCount, int channelCount);

    int bandCount; // K
    int channelCount; // N
    int timeSlotCount; // F
    std::vector<float> bandUpperLimit; // K: Hz
    std::vector<float> ambientGain; // K
    std::vector<float> directGain; // K
    std::vector<float> channelAzimuth; // N: radians
    std::vector<float> channelElevation; // N: radians
    std::vector<float> channelDistance; // N
};

struct DynamicMetadata {
    // F rows of K zeroed floats in each table.
    DynamicMetadata(int bandCount, int timeSlotCount);

    int bandCount; // K
    int timeSlotCount; // F
    std::vector<std::vector<float>> azimuth; // [slot][band], radians
    std::vector<std::vector<float>> elevation; // [slot][band], radians
    std::vector<std::vector<float>> ratio; // [slot][band], direct-to-total 0..1
};

} // namespace metadatacontrol
} // namespace vrprocessor
