// Processor kinds by number, and the factory that makes a new, uninitialised processor of a kind.
// VRProcessorInit registers the kinds; before it every number gives null.
#pragma once

#include <processor/iprocessor.h>

namespace vrprocessor {

// The numbers are stored and passed as plain integers by the callers.
enum ProcessorType {
    Bypass = 0,
    Binaural = 1,
    BinauralLC = 2,
    Spac = 3,
    SpacLC = 4,
    LsSpac = 5,
    LsSpacSh = 6,
    LsSh = 7,
    SpacAnalysis = 8,
    SpacSynthesis = 9,
    LsSpacSynthesis = 10,
    MobileAnalysis = 11,
    SpacSynthesisLC = 12,
    ShBinaural = 13,
};

// Registers the processor kinds. Safe to call again and from any thread, also while others
// create processors. Returns true.
bool VRProcessorInit();

// No state of its own: every factory reads the one registry.
class ProcessorFactory {
public:
    // A new processor of that kind, which the caller owns (and deletes through IProcessor);
    // null before VRProcessorInit, for a kind that is not registered or when its storage cannot
    // be had. Any thread.
    IProcessor* CreateProcessor(ProcessorType type) const;
};

} // namespace vrprocessor
