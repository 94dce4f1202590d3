// The diffuse-field equalisation of the compact HRTF set: one gain per grid frequency, linear in
// between.
#include <dsp/hrtf_interpolator.h>

#include "hrtf_grid.h"

const float kHrtfGridHz[kHrtfGridFrequencies] = { 50, 150, 250, 350, 450, 570, 700, 840, 1000, 1170, 1370,
    1600, 1850, 2150, 2500, 2900, 3400, 4000, 4800, 5800, 7000, 8500, 10500, 13500 };

namespace {

constexpr int kGridCount = kHrtfGridFrequencies;
// Holds one equalisation gain per entry of kHrtfGridHz, in the same order.
constexpr float kEqualisation[kGridCount] = { 0.7186f, 0.7447f, 0.7904f, 0.8639f, 0.9315f, 0.9944f, 1.1252f,
    1.1779f, 1.1690f, 1.1382f, 1.0701f, 0.9827f, 0.9348f, 0.9176f, 0.9609f, 1.0139f, 1.0878f, 1.1689f,
    1.2692f, 1.3908f, 1.3759f, 1.1701f, 1.0620f, 1.3407f };

} // namespace

// A linear scan from index 1 that stops at the last index, so frequencies above the grid return
// kGridCount - 1. For f = 400, index 3 (350 Hz) is below f and index 4 (450 Hz) is not, so it
// returns 4.
int hrtfUpperGridIndex(float f)
{
    int l = 1;
    while (l < kGridCount - 1 && kHrtfGridHz[l] < f)
        ++l;
    return l;
}

// The gains depend only on the requested frequencies and the fixed table; each gain is linear
// between its two neighbouring grid points.
void hrtfInterpolatorGetEqualizationGains(
    const HrtfInterpolator*, int count, const float* frequencies, float* gains)
{
    for (int k = 0; k < count; ++k) {
        const float f = frequencies[k];
        // The negated comparison also sends NaN to the first gain.
        if (!(f > kHrtfGridHz[0])) {
            gains[k] = kEqualisation[0];
        } else if (f >= kHrtfGridHz[kGridCount - 1]) {
            gains[k] = kEqualisation[kGridCount - 1];
        } else {
            const int l = hrtfUpperGridIndex(f);
            // For f = 400, l = 4 and w = (400 - 350) / 100 = 0.5, which gives 0.5 · 0.9315 + 0.5 ·
            // 0.8639 = 0.8977.
            const float w = (f - kHrtfGridHz[l - 1]) / (kHrtfGridHz[l] - kHrtfGridHz[l - 1]);
            gains[k] = w * kEqualisation[l] + (1.0f - w) * kEqualisation[l - 1];
        }
    }
}
