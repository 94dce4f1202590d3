// Built-in parameter tables of the gain control: 107 values each (integers stored as whole
// floats at indices 32, 45, 47, 48 and 49).
#pragma once

namespace dsp_internal {

constexpr int kAgcTableSize = 107;

enum AgcTableIndex {
    kTabStartupFrames = 32,
    kTabFastMaxGain = 33,
    kTabFastRelease = 34,
    kTabFastRiseLimit = 35,
    kTabFastTarget = 36,
    kTabFastKnee = 37,
    kTabFastMinGain = 38,
    kTabSlowRate = 39,
    kTabSlowRiseLimit = 40,
    kTabSlowTarget = 41,
    kTabSlowKnee = 42,
    kTabSlowMargin = 43,
    kTabSlowMinGain = 44,
    kTabBassBands = 45,
    kTabBassThreshold = 46,
    kTabGroupLastBand = 47,
    kTabGroupThreshold = 50,
    kTabDirections = 53,
};

enum AgcTableId { kAgcTableSpacMode0, kAgcTableSpac, kAgcTableBinaural, kAgcTableCount };

// Fills table with the 107 values of the chosen table.
void loadAgcTable(AgcTableId id, float* table);

} // namespace dsp_internal
