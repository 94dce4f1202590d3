// HRTF interpolation over the compact grid: frequencies by linear interpolation at init,
// directions by bilinear interpolation per call.
#include <dsp/hrtf_interpolator.h>

#include <dsp/kernel_alloc.h>
#include <dsp/lc_tables.h>

#include "hrtf_grid.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr int kGridCount = kHrtfGridFrequencies;
constexpr const float* kGridHz = kHrtfGridHz;
constexpr int kDirections = kHrtfGridAzimuths * kHrtfGridElevations;
// Scales every table ITD at init, after its conversion from milliseconds to seconds.
constexpr float kItdScale = 1.3f;

float tableAmplitude(int gridIndex, int direction)
{
    // HRTF_AMPLITUDE is laid out grid-frequency-major, with all directions of one grid frequency
    // next to each other.
    return HRTF_AMPLITUDE[size_t(gridIndex) * kDirections + size_t(direction)];
}

double radiansToDegrees(float radians)
{
    return double(radians) * 180.0 / double(kPi);
}

struct GridPoint {
    // h and h2 are the neighbouring azimuth indices, with h2 wrapping to 0; m and m2 are the
    // neighbouring elevation indices, with m2 clamped at the top row.
    int h, h2, m, m2;
    float g, t; // azimuth and elevation fractions
};

GridPoint gridPoint(float azimuth, float elevation)
{
    // Non-finite angles read as 0. fmod keeps the sign, so negative azimuths are moved up
    // afterwards.
    double a = std::isfinite(azimuth) ? std::fmod(radiansToDegrees(azimuth), 360.0) : 0.0;
    if (a < 0)
        a = 359.9999 + a;
    double e = std::isfinite(elevation) ? radiansToDegrees(elevation) : 0.0;
    e = e < -90.0 ? -90.0 : (e > 90.0 ? 90.0 : e);
    GridPoint p;
    // The azimuth grid has 4° steps; 357.9999° gives x = 89.49999, so h = 89 and g ≈ 0.5.
    const float x = float(a) / 4.0f;
    p.h = int(x);
    if (p.h > kHrtfGridAzimuths - 1)
        p.h = kHrtfGridAzimuths - 1;
    p.h2 = p.h + 1 == kHrtfGridAzimuths ? 0 : p.h + 1;
    p.g = x - float(p.h);
    // The elevation grid has 5° steps starting at -90°; an elevation of 12° gives y = 20.4, so m =
    // 20 and t = 0.4.
    const float y = (float(e) + 90.0f) / 5.0f;
    p.m = int(y);
    if (p.m > kHrtfGridElevations - 1)
        p.m = kHrtfGridElevations - 1;
    p.m2 = p.m + 1 > kHrtfGridElevations - 1 ? kHrtfGridElevations - 1 : p.m + 1;
    p.t = y - float(p.m);
    return p;
}

int mirrored(int h)
{
    // The right ear is read at the left-right mirrored azimuth index, and index 0 mirrors onto
    // itself.
    return h == 0 ? 0 : kHrtfGridAzimuths - h;
}

} // namespace

// On any failure *out stays null, and partly built state is released through hrtfInterpolatorFree.
// The amplitudes are stored direction-major, with all count frequencies of one direction next to
// each other, which is the layout hrtfInterpolatorGetHrtf indexes.
void hrtfInterpolatorInit(HrtfInterpolator** out, int count, const float* frequencies)
{
    assert(out);
    *out = nullptr;
    if (count < 1 || !frequencies)
        return;
    auto* hi = allocZeroed<HrtfInterpolator>(1);
    if (!hi)
        return;
    hi->count = count;
    hi->azimuthStep = 4.0f;
    hi->elevationStep = 5.0f;
    hi->frequencies = allocZeroed<float>(size_t(count));
    hi->amplitudes = allocZeroed<float>(size_t(kDirections) * size_t(count));
    hi->itds = allocZeroed<float>(size_t(kDirections));
    if (!hi->frequencies || !hi->amplitudes || !hi->itds) {
        hrtfInterpolatorFree(hi);
        return;
    }
    for (int d = 0; d < kDirections; ++d)
        hi->itds[d] = HRTF_ITD_MILLISECONDS[d] / 1000.0f * kItdScale;
    for (int k = 0; k < count; ++k) {
        // A non-finite frequency is stored as 0, so it gets the first grid amplitude and a zero
        // phase in hrtfInterpolatorGetHrtf.
        const float f = std::isfinite(frequencies[k]) ? frequencies[k] : 0.0f;
        hi->frequencies[k] = f;
        // Whole hertz, as the table was laid out.
        const float whole = std::trunc(f);
        for (int d = 0; d < kDirections; ++d) {
            float amplitude;
            // The cut-off is applied to the truncated frequency, so every request below 51 Hz
            // takes the first grid amplitude unchanged.
            if (whole < 51.0f) {
                amplitude = tableAmplitude(0, d);
            } else if (whole >= kGridHz[kGridCount - 1]) {
                amplitude = tableAmplitude(kGridCount - 1, d);
            } else {
                const int l = hrtfUpperGridIndex(whole);
                const float w = (whole - kGridHz[l - 1]) / (kGridHz[l] - kGridHz[l - 1]);
                amplitude = w * tableAmplitude(l, d) + (1.0f - w) * tableAmplitude(l - 1, d);
            }
            hi->amplitudes[size_t(d) * size_t(count) + size_t(k)] = amplitude;
        }
    }
    *out = hi;
}

// k must be below the count given at init. The four bilinear weights sum to 1, and the ITD uses
// the same four grid points as the left ear.
void hrtfInterpolatorGetHrtf(const HrtfInterpolator* hi, int k, float* leftRe, float* leftIm, float* rightRe,
    float* rightIm, float azimuth, float elevation)
{
    const GridPoint p = gridPoint(azimuth, elevation);
    const float w00 = (1 - p.g) * (1 - p.t), w10 = p.g * (1 - p.t), w01 = (1 - p.g) * p.t, w11 = p.g * p.t;
    const auto at = [&](int h, int m) { return size_t(h * kHrtfGridElevations + m); };
    const size_t n = size_t(hi->count), kk = size_t(k);
    const float* a = hi->amplitudes;
    const float left = w00 * a[at(p.h, p.m) * n + kk] + w10 * a[at(p.h2, p.m) * n + kk]
        + w01 * a[at(p.h, p.m2) * n + kk] + w11 * a[at(p.h2, p.m2) * n + kk];
    const int r = mirrored(p.h), r2 = mirrored(p.h2);
    const float right = w00 * a[at(r, p.m) * n + kk] + w10 * a[at(r2, p.m) * n + kk]
        + w01 * a[at(r, p.m2) * n + kk] + w11 * a[at(r2, p.m2) * n + kk];
    const float* t = hi->itds;
    const float itd
        = w00 * t[at(p.h, p.m)] + w10 * t[at(p.h2, p.m)] + w01 * t[at(p.h, p.m2)] + w11 * t[at(p.h2, p.m2)];
    // Half the time difference on each ear: a negative one (source on the left) advances the left.
    const float q = -kPi * hi->frequencies[k] * itd;
    const float c = float(std::cos(double(q))), s = float(std::sin(double(q)));
    *leftRe = left * c;
    *leftIm = left * s;
    *rightRe = right * c;
    *rightIm = -right * s;
}

void hrtfInterpolatorGetEneAndCross(const HrtfInterpolator* hi, int k, float* energies, float* crossRe,
    float* crossIm, float azimuth, float elevation)
{
    float lr, li, rr, ri;
    hrtfInterpolatorGetHrtf(hi, k, &lr, &li, &rr, &ri, azimuth, elevation);
    // Each ear's energy is the squared magnitude of that ear's HRTF at band k.
    energies[0] = lr * lr + li * li;
    energies[1] = rr * rr + ri * ri;
    // L·conj(R)
    *crossRe = lr * rr + li * ri;
    *crossIm = li * rr - lr * ri;
}

void hrtfInterpolatorFree(HrtfInterpolator* hi)
{
    // Accepts null, and frees a partly built interpolator from init.
    if (!hi)
        return;
    std::free(hi->frequencies);
    std::free(hi->amplitudes);
    std::free(hi->itds);
    std::free(hi);
}
