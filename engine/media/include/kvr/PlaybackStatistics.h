// Counts kept by the video decoders and provider threads of the process, for tools that watch
// playback (the player program, benchmarks): frames uploaded for display, frames passed over
// because a later one was already due, and processor time of the engine's own work off the render
// thread.
#pragma once

#include <cstdint>

namespace KVR {

struct PlaybackStatistics {
    uint64_t framesShown = 0;
    uint64_t framesSkipped = 0;
    uint64_t copyCpuUs = 0; // thread CPU time of the decoders' picture copies
    uint64_t providerCpuUs = 0; // thread CPU time of the provider threads
};

// Totals since the process started, over every decoder. Any thread.
PlaybackStatistics getPlaybackStatistics();

} // namespace KVR
