// The named loudspeaker layouts of the public API and how each may be used.
#pragma once

namespace vexoaudioprocessor {

// What an output layout means on loudspeaker playback.
enum class OutputUse {
    DefaultPositions, // accepted; the processor keeps its own positions for the count
    OwnPositions, // accepted; the layout's positions reach the processor
    Refused, // not an output layout
};

struct NamedLayout {
    const char* name;
    int channels; // 0: "custom" and "bypass", which keep the count set before them
    struct {
        double azimuth, elevation;
    } positions[14];
    OutputUse output;
    bool inputPositions; // as a loudspeaker stream's layout, its positions reach the processor
};

// The layout of exactly that name, or null.
const NamedLayout* findNamedLayout(const char* name);

} // namespace vexoaudioprocessor
