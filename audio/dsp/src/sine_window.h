// The sine window of the STFT, shared by analysis, synthesis and the ear renderer so all of them
// use the very same values.
#pragma once

#include <cmath>

namespace dsp_internal {

// sin(π·n/N): the angle as a single-precision quotient, its sine in double precision.
inline double sineWindowValue(int n, int size)
{
    constexpr float kPi = 3.1415927f;
    const float angle = static_cast<float>(n) * kPi / static_cast<float>(size);
    return std::sin(static_cast<double>(angle));
}

} // namespace dsp_internal
