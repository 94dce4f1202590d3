// CLOCK_MONOTONIC in nanoseconds, the clock the MIDI sender, the tests and the benchmark share.
#pragma once

#include <cstdint>
#include <ctime>

inline int64_t monotonicNs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline void sleepUntilNs(int64_t ns)
{
    const timespec t { time_t(ns / 1000000000), long(ns % 1000000000) };
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) { }
}
