// Test fixture: what the eight microphones of the camera array (or any microphones at given
// positions) hear of a plane wave of noise.
// The microphones sit on their revision's directions at a radius of a few centimetres; each hears
// the same noise delayed by its position (fractional delays, applied in the frequency domain, so
// the signals are circular) and shaped by a directivity along its own direction that rises with
// frequency (nearly omnidirectional at low frequencies, a cardioid towards 24 kHz). Tests only.
#pragma once

#include "support/reference_dft.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace vexotest {

enum class MicArray { Trelk0, Trelk1 };

struct PlaneWave {
    double azimuth = 0; // degrees, towards the left
    double elevation = 0; // degrees, up
    double radius = 0.05; // metres
    bool directivity = true;
    bool independent = false; // a different noise in every microphone instead (no direction)
    uint32_t seed = 1;
    double rms = 0.1;
};

struct MicGeometry {
    int order[8]; // slot of input channel i
    double x[8], y[8], z[8]; // direction of each slot
};

inline const MicGeometry& micGeometry(MicArray array)
{
    static const MicGeometry trelk0 { { 5, 1, 4, 0, 7, 3, 6, 2 }, { 1, 0, -1, 0, 1, 0, -1, 0 },
        { 0, 1, 0, -1, 0, 1, 0, -1 },
        { -0.7071, -0.7071, -0.7071, -0.7071, 0.7071, 0.7071, 0.7071, 0.7071 } };
    static const MicGeometry trelk1 { { 0, 1, 2, 3, 4, 5, 6, 7 }, { 1, -1, -1, 1, 1, -1, -1, 1 },
        { 1, 1, -1, -1, 1, 1, -1, -1 }, { -1, -1, -1, -1, 1, 1, 1, 1 } };
    return array == MicArray::Trelk0 ? trelk0 : trelk1;
}

constexpr double kSpeedOfSound = 343.0;
constexpr double kFixtureRate = 48000.0;

// A microphone position in metres from the array centre.
struct MicPoint {
    double x, y, z;
};

inline void unitVector(double azimuth, double elevation, double* u)
{
    const double a = azimuth * M_PI / 180.0, e = elevation * M_PI / 180.0;
    u[0] = std::cos(a) * std::cos(e);
    u[1] = std::sin(a) * std::cos(e);
    u[2] = std::sin(e);
}

// Arrival of the wave at a point relative to the array centre, in samples (earlier is negative).
inline double arrivalSamples(const MicPoint& p, const PlaneWave& wave)
{
    double u[3];
    unitVector(wave.azimuth, wave.elevation, u);
    return -(p.x * u[0] + p.y * u[1] + p.z * u[2]) / kSpeedOfSound * kFixtureRate;
}

// The slots of an array revision at the wave's radius.
inline std::vector<MicPoint> arrayPoints(MicArray array, double radius)
{
    const MicGeometry& g = micGeometry(array);
    std::vector<MicPoint> points(8);
    for (int m = 0; m < 8; ++m) {
        const double length = std::sqrt(g.x[m] * g.x[m] + g.y[m] * g.y[m] + g.z[m] * g.z[m]);
        points[size_t(m)] = { radius * g.x[m] / length, radius * g.y[m] / length, radius * g.z[m] / length };
    }
    return points;
}

// Arrival of the wave at slot m relative to the array centre, in samples (earlier is negative).
inline double micDelaySamples(MicArray array, int m, const PlaneWave& wave)
{
    return arrivalSamples(arrayPoints(array, wave.radius)[size_t(m)], wave);
}

// What microphones at the points hear, `samples` samples each (a power of two); the directivity
// follows each point's direction from the centre.
inline std::vector<std::vector<float>> planeWaveAt(
    const std::vector<MicPoint>& points, const PlaneWave& wave, size_t samples)
{
    std::mt19937 rng(wave.seed);
    auto randomPhases = [&] {
        std::vector<double> phases(samples / 2);
        for (double& p : phases)
            p = (double(rng()) + 0.5) / 4294967296.0 * 2.0 * M_PI;
        return phases;
    };
    std::vector<double> phases = randomPhases();
    double u[3];
    unitVector(wave.azimuth, wave.elevation, u);
    std::vector<std::vector<float>> signals(points.size(), std::vector<float>(samples));
    for (size_t m = 0; m < points.size(); ++m) {
        if (wave.independent && m > 0)
            phases = randomPhases();
        const MicPoint& p = points[m];
        const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        const double cosine = length > 0 ? (p.x * u[0] + p.y * u[1] + p.z * u[2]) / length : 1.0;
        const double delay = wave.independent ? 0.0 : arrivalSamples(p, wave);
        std::vector<Complexd> spectrum(samples, 0.0);
        for (size_t k = 1; k < samples / 2; ++k) {
            const double f = double(k) / double(samples) * kFixtureRate;
            const double x2 = (f / 2000.0) * (f / 2000.0);
            const double beta = wave.directivity && !wave.independent ? 0.5 * x2 / (1.0 + x2) : 0.0;
            const double gain = (1.0 - beta) + beta * cosine;
            const double phase = phases[k] - 2.0 * M_PI * double(k) * delay / double(samples);
            spectrum[k] = std::polar(gain, phase);
            spectrum[samples - k] = std::conj(spectrum[k]);
        }
        referenceFft(spectrum, +1);
        // Unit-magnitude bins sum to an RMS of sqrt(samples - 2) before the gain.
        const double scale = wave.rms / std::sqrt(double(samples - 2));
        for (size_t n = 0; n < samples; ++n)
            signals[m][n] = float(spectrum[n].real() * scale);
    }
    return signals;
}

// Eight signals of `samples` samples (a power of two), in slot order.
inline std::vector<std::vector<float>> planeWaveSlots(MicArray array, const PlaneWave& wave, size_t samples)
{
    return planeWaveAt(arrayPoints(array, wave.radius), wave, samples);
}

// The same signals as input channels: channel i is the microphone at slot order[i].
inline std::vector<std::vector<float>> inputOrder(
    MicArray array, const std::vector<std::vector<float>>& slots)
{
    std::vector<std::vector<float>> channels(8);
    for (int i = 0; i < 8; ++i)
        channels[size_t(i)] = slots[size_t(micGeometry(array).order[i])];
    return channels;
}

} // namespace vexotest
