// What the SH kernels share: channel counts, plane-wave gains and the crossfade ramps.
#pragma once

#include <cmath>

namespace dsp_internal {

constexpr float kShPi = 3.1415927f;

inline int shChannelCount(int order)
{
    return (order + 1) * (order + 1);
}

inline float degreesToRadians(float degrees)
{
    return degrees * kShPi / 180.0f;
}

// gain × (1, sin a·cos e, sin e, cos a·cos e), radians; the first q of them (1 or 4).
inline void planeWaveGains(float* g, int q, float azimuth, float elevation, float gain)
{
    g[0] = gain;
    if (q < 4)
        return;
    const float ce = std::cos(elevation);
    g[1] = std::sin(azimuth) * ce * gain;
    g[2] = std::sin(elevation) * gain;
    g[3] = std::cos(azimuth) * ce * gain;
}

// fadeIn[k] = (k + 1) / n and fadeOut[k] = 1 - fadeIn[k]: the last sample is all new.
inline void fillRamps(float* fadeIn, float* fadeOut, int n)
{
    for (int k = 0; k < n; ++k) {
        fadeIn[k] = static_cast<float>(k + 1) / static_cast<float>(n);
        fadeOut[k] = 1.0f - fadeIn[k];
    }
}

} // namespace dsp_internal
