// Panning-gain smoothing weights by head speed.
#include <spac/gain_smoothing.h>

#include <dsp/kernel_alloc.h>
#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

constexpr int kTableBands = 32;
// Per-band share of the new gain during slow head movement, rising from 0.05 to 0.25. kFastWeights
// rise from 0.2 to 0.7 for faster movement.
constexpr float kSlowWeights[kTableBands] = { 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.055f, 0.065f,
    0.08f, 0.095f, 0.11f, 0.13f, 0.155f, 0.1801f, 0.21f, 0.245f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f,
    0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f };
constexpr float kFastWeights[kTableBands] = { 0.2f, 0.2f, 0.2f, 0.2005f, 0.2496f, 0.3499f, 0.4501f, 0.5504f,
    0.6496f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f,
    0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f };

} // namespace

void initGainSmoothData(GainSmoothData** out, int numBands)
{
    assert(out);
    *out = nullptr;
    // Band counts beyond the 32-entry tables are refused, leaving *out null.
    if (numBands < 0 || numBands > kTableBands)
        return;
    auto* d = allocZeroed<GainSmoothData>(1);
    if (!d)
        return;
    d->numBands = numBands;
    d->slowWeights = allocZeroed<float>(size_t(numBands));
    d->fastWeights = allocZeroed<float>(size_t(numBands));
    if (!d->slowWeights || !d->fastWeights) {
        freeGainSmoothData(d);
        return;
    }
    std::copy(kSlowWeights, kSlowWeights + numBands, d->slowWeights);
    std::copy(kFastWeights, kFastWeights + numBands, d->fastWeights);
    d->previousYaw = 0.0f;
    *out = d;
}

void freeGainSmoothData(GainSmoothData* d)
{
    if (!d)
        return;
    std::free(d->slowWeights);
    std::free(d->fastWeights);
    std::free(d);
}

void setGainSmoothing(
    GainSmoothData* d, const SpatialMetaData* md, float* newGainWeight, float* oldGainWeight, float yaw)
{
    // The yaw change since the last call in degrees, folded to the shorter way round: going from
    // 179° to -179° gives 358° and then 2°. The first call compares against 0.
    float speed = float(std::fabs(double(yaw - d->previousYaw)) * 180.0 / M_PI);
    if (speed > 180.0f)
        speed = std::fabs(speed - 360.0f);
    d->previousYaw = yaw;
    const int bands = std::min(d->numBands, md->entries);
    for (int b = 0; b < bands; ++b) {
        // New weights are scaled by s = sqrt(ratio)·energy, old weights are not. Above 3.5° per
        // call, new gains get 0.99; above 2.5°, 0.9; above 1.5°, the fast table; otherwise the
        // slow table. Example: band 10 at rest gives new 0.095·s and old 0.905.
        const float s = std::sqrt(md->ratio[b]) * md->analysisEnergy[b];
        if (speed > 3.5f) {
            newGainWeight[b] = float(0.99 * double(s));
            oldGainWeight[b] = 0.01f;
        } else if (speed > 2.5f) {
            newGainWeight[b] = float(0.9 * double(s));
            oldGainWeight[b] = 0.1f;
        } else if (speed > 1.5f) {
            newGainWeight[b] = d->fastWeights[b] * s;
            oldGainWeight[b] = 1.0f - d->fastWeights[b];
        } else {
            newGainWeight[b] = d->slowWeights[b] * s;
            oldGainWeight[b] = 1.0f - d->slowWeights[b];
        }
    }
}
