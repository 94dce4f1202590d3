// Timing helper of the box benchmarks: the best of several runs.
#pragma once

#include <algorithm>
#include <chrono>

// Best of runs calls of work, in seconds.
template <class Work>
double bestSeconds(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
