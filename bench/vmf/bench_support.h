// Helpers of the box benchmarks: the input file and the best of several runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

// The file named on the command line, else the named file of the benchmark media
// ($VEXO_TEST_MEDIA, default build/media).
inline std::string inputPath(int argc, char** argv, const char* mediaName)
{
    if (argc > 1) {
        return argv[1];
    }
    const char* media = std::getenv("VEXO_TEST_MEDIA");
    return std::string(media ? media : "build/media") + "/" + mediaName;
}

// Best of runs calls of work, in seconds.
template <class Work> double bestSeconds(int runs, Work work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best
            = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}
