// Process-wide playback counts, read by tools that watch playback.
#include "PlaybackCounters.h"

#include <kvr/PlaybackStatistics.h>

#include <atomic>
#include <ctime>

namespace KVR {

namespace {
// Each counter is updated and read with relaxed order: they are independent totals and publish no
// other data.
std::atomic<uint64_t> s_framesShown { 0 };
std::atomic<uint64_t> s_framesSkipped { 0 };
std::atomic<uint64_t> s_copyCpuUs { 0 };
std::atomic<uint64_t> s_providerCpuUs { 0 };
} // namespace

void PlaybackCounters::frameShown()
{
    s_framesShown.fetch_add(1, std::memory_order_relaxed);
}

void PlaybackCounters::frameSkipped()
{
    s_framesSkipped.fetch_add(1, std::memory_order_relaxed);
}

void PlaybackCounters::pictureCopied(uint64_t cpuUs)
{
    s_copyCpuUs.fetch_add(cpuUs, std::memory_order_relaxed);
}

void PlaybackCounters::providerWorked(uint64_t cpuUs)
{
    s_providerCpuUs.fetch_add(cpuUs, std::memory_order_relaxed);
}

// Example: 2 s and 500000 ns of thread time give 2000000 + 500 = 2000500 microseconds.
uint64_t PlaybackCounters::threadCpuUs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// The four loads are separate, so a reading taken while other threads count can mix totals from
// slightly different moments.
PlaybackStatistics getPlaybackStatistics()
{
    PlaybackStatistics statistics;
    statistics.framesShown = s_framesShown.load(std::memory_order_relaxed);
    statistics.framesSkipped = s_framesSkipped.load(std::memory_order_relaxed);
    statistics.copyCpuUs = s_copyCpuUs.load(std::memory_order_relaxed);
    statistics.providerCpuUs = s_providerCpuUs.load(std::memory_order_relaxed);
    return statistics;
}

} // namespace KVR
