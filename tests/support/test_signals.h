// Repeatable test signals shared by the DSP tests.
#pragma once

#include <cmath>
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

// 10·log10 of the input's energy over the error's, with the output aligned `delay` samples late,
// from output sample `from` on (from >= delay).
inline double delayedSnrDb(
    const std::vector<float>& in, const std::vector<float>& out, size_t delay, size_t from)
{
    double signal = 0, error = 0;
    for (size_t t = from; t < out.size(); ++t) {
        const double e = double(out[t]) - double(in[t - delay]);
        signal += double(in[t - delay]) * in[t - delay];
        error += e * e;
    }
    return 10 * std::log10(signal / error);
}

} // namespace vexotest
