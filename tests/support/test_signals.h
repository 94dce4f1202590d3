// Repeatable test signals shared by the DSP tests.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace vexotest {

// n samples uniform in [-1, 1), the same for the same seed on every run.
inline std::vector<float> randomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

} // namespace vexotest
