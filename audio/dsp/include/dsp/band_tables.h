// The band layout shared by the binaural and parametric renderers: 32 bands over the 513 bins of
// a 1024-point FFT at 48 kHz, and the p-norm exponents of the 15 lowest bands' panning gains.
#pragma once

#include <cstdint>

constexpr int kSpatialBands = 32;
constexpr int kNormBands = 15;

// Last bin (inclusive) of each band.
inline constexpr int32_t kSpatialBandLimits[kSpatialBands] = { 1, 2, 3, 4, 5, 7, 9, 11, 13, 16, 19, 22, 26,
    31, 36, 42, 49, 56, 65, 75, 87, 100, 115, 133, 152, 175, 201, 231, 264, 303, 347, 512 };
// p, rising from about 1 (amplitude sum) to about 2 (energy sum).
inline constexpr float kNormExponents[kNormBands] = { 1.0045f, 1.0138f, 1.0277f, 1.0462f, 1.0683f, 1.1247f,
    1.1936f, 1.2714f, 1.3535f, 1.4803f, 1.6669f, 1.8032f, 1.9070f, 1.9653f, 1.9874f };
// 1/p, kept as its own table rather than computed.
inline constexpr float kNormInverseExponents[kNormBands] = { 0.9956f, 0.9864f, 0.9730f, 0.9558f, 0.9360f,
    0.8891f, 0.8378f, 0.7866f, 0.7388f, 0.6756f, 0.5999f, 0.5546f, 0.5244f, 0.5088f, 0.5032f };
