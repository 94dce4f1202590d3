// The counts behind getPlaybackStatistics, kept by the decoders and the provider thread.
#pragma once

#include <cstdint>

namespace KVR {

struct PlaybackCounters {
    static void frameShown();
    static void frameSkipped();
    static void pictureCopied(uint64_t cpuUs);
    static void providerWorked(uint64_t cpuUs);
    // Processor time of the calling thread.
    static uint64_t threadCpuUs();

    PlaybackCounters() = delete;
};

} // namespace KVR
