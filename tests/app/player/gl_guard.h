// A checking layer in front of the engine's OpenGL entry points for tests of the player item: every
// call made while no OpenGL context is current is counted, and the names the engine makes and
// deletes are tracked. Installed before the item makes its engine (which keeps a loaded table).
#pragma once

#include <cstdint>
#include <string>

namespace playertest {

class GLGuard {
public:
    // False when the driver lacks an entry point.
    static bool install();
    // Calls since install without a current context, and their names ("glName×n ...").
    static uint64_t callsWithoutContext();
    static std::string callsWithoutContextSummary();
    // Names made and not deleted, per kind ("textures 2 programs 1"); empty when none is left.
    static std::string liveNames();
    // Names made since install, of every kind.
    static uint64_t namesMade();
};

} // namespace playertest
