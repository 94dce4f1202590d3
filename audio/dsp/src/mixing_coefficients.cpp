// Mixing matrices of the low-complexity synthesis: the target ear covariance per band and its
// closed-form 2 × 2 solution with the stronger microphone first.
#include <dsp/mixing.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
// Keeps the denominators in solve nonzero when the microphone energy is 0.
constexpr float kEps = 1e-15f;
// Keeps the norm of the phase vector nonzero when both of its components are 0.
constexpr float kTiny = 1e-20f;
constexpr float kMaxRowGain = 4.0f;
constexpr float kMaxEntry = 50.0f;

float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

// NaN becomes 0 and infinities become ±50, so every stored coefficient lies in [-50, 50].
float limited(float v)
{
    if (std::isnan(v))
        return 0.0f;
    return std::min(kMaxEntry, std::max(-kMaxEntry, v));
}

// Window sums of one band: measured microphone statistics and target ear covariance.
struct BandSums {
    float e[2] = { 0, 0 }; // microphone energies
    float cr = 0, ci = 0; // microphone cross-spectrum
    float t[2] = { 0, 0 }; // target ear energies
    float xr = 0, xi = 0; // target cross-spectrum
};

struct Matrix {
    float re[2][2] = {};
    float im[2][2] = {};
};

// s is the stronger microphone, with a tie choosing microphone 0. The matrix is lower triangular
// in that order: m[s][s] is complex, m[w][w] is real, m[w][s] is complex, and m[s][w] stays zero.
Matrix solve(const BandSums& b)
{
    const int s = b.e[0] < b.e[1] ? 1 : 0, w = 1 - s;
    const float es = b.e[s] + kEps, ew = b.e[w] + kEps, ts = b.t[s], tw = b.t[w];
    // With the left microphone first the cross terms are taken the other way round.
    const float ciS = s == 0 ? -b.ci : b.ci, xiS = s == 0 ? -b.xi : b.xi;
    // a is the amplitude ratio that takes the stronger microphone's energy to its target energy.
    const float a = std::sqrt(ts / es);
    const float xr = (b.xr / es) / (a + kEps), xi = (xiS / es) / (a + kEps);
    const float q = std::sqrt(es);
    const float cr = b.cr / (q + kEps), ci = ciS / (q + kEps);
    const float p0 = xi * ci + xr * cr + a * q, q0 = xr * ci - xi * cr;
    const float norm = std::sqrt(p0 * p0 + q0 * q0) + kTiny;
    // p and o form a unit phasor that turns the measured cross-spectrum toward the target one; if
    // both components are 0, the phasor is 0.
    const float p = p0 / norm, o = q0 / norm;
    // k is at least 1, so it can only reduce the real weak-ear gain d.
    const float k = std::max(1.0f, std::sqrt(std::max(0.0f, ew - (ciS * ciS + b.cr * b.cr) / es) / es));
    // When the target energy is already covered by the cross terms, the root is clamped to 0 and d
    // becomes 0.
    const float d = std::sqrt(std::max(0.0f, tw / es - (xi * xi + xr * xr))) / k;
    Matrix m;
    m.re[s][s] = a * p;
    m.im[s][s] = a * o;
    m.re[w][w] = d;
    m.re[w][s] = xr * p - xi * o - b.cr * d / es;
    m.im[w][s] = o * xr + p * xi - ciS * d / es;
    // Each row to its target energy, at most four times up.
    const float gs = std::min(kMaxRowGain,
        std::sqrt(ts / ((q * m.re[s][s]) * (q * m.re[s][s]) + (q * m.im[s][s]) * (q * m.im[s][s]) + kTiny)));
    m.re[s][s] *= gs;
    m.im[s][s] *= gs;
    const float r2 = std::max(0.0f, ew - (ci * ci + cr * cr));
    const float aw = cr * d + q * m.re[w][s], bw = ci * d + q * m.im[w][s];
    const float gw = std::min(
        kMaxRowGain, std::sqrt(tw / ((std::sqrt(r2) * d) * (std::sqrt(r2) * d) + aw * aw + bw * bw + kTiny)));
    m.re[w][w] *= gw;
    m.re[w][s] *= gw;
    m.im[w][s] *= gw;
    return m;
}

} // namespace

// *out stays null if common or deviceGains is missing or any allocation fails. deviceGains must
// hold numBands values.
void initMixingData(MixingData** out, const CommonSynthesisData* common, const float* deviceGains)
{
    assert(out);
    *out = nullptr;
    if (!common || !deviceGains)
        return;
    const int bands = common->numBands;
    auto* m = allocZeroed<MixingData>(1);
    if (!m)
        return;
    m->numBands = bands;
    bool ok = true;
    for (auto& row : m->coefficients.rows)
        for (float*& v : row)
            ok = (v = allocZeroed<float>(size_t(bands))) != nullptr && ok;
    m->coherence = allocZeroed<float>(size_t(bands));
    m->eqGains = allocZeroed<float>(size_t(bands));
    m->targetGains = allocZeroed<float>(size_t(bands));
    hrtfInterpolatorInit(&m->interpolator, bands, common->bandCentreHz);
    if (!ok || !m->coherence || !m->eqGains || !m->targetGains || !m->interpolator) {
        freeMixingData(m);
        return;
    }
    m->coherence[0] = 1.0f;
    for (int i = 1; i < bands; ++i) {
        const float f = common->bandCentreHz[i];
        // The coherence is sinc(πf / 550) times a linear fade that reaches 0 at 2700 Hz. For f =
        // 275, sinc = 0.6366 and the fade is 0.898, which gives 0.572.
        const float x = kPi * f / 550.0f;
        // sin(x)/x tends to 1 at 0.
        const float sinc = x != 0.0f ? std::sin(x) / x : 1.0f;
        m->coherence[i] = finiteOrZero(sinc * std::max(0.0f, 1.0f - f / 2700.0f));
    }
    hrtfInterpolatorGetEqualizationGains(m->interpolator, bands, common->bandCentreHz, m->eqGains);
    // The target gain per band is the HRTF equalisation times the device gain.
    for (int i = 0; i < bands; ++i)
        m->targetGains[i] = m->eqGains[i] * deviceGains[i];
    *out = m;
}

// First the metadata of every window frame is rotated by the head angles, with non-finite angles
// read as 0. Then each band sums the measured and target statistics over the window and solves for
// its matrix.
void formulateMixingCoefficients(MixingData* m, const CommonSynthesisData* c, SynthesisFramesBuffer* frames,
    float yaw, float pitch, float roll)
{
    const int bands = std::min(c->numBands, m->numBands);
    const int window = frames->windowFrames;
    float yawRadians = 0.0f;
    for (int j = 0; j < window; ++j) {
        // The window starts at windowStart and wraps around the numFrames ring.
        SpatialMetaData* md = frames->frames[(frames->windowStart + j) % frames->numFrames].metadata[0];
        rotateDirections(md, bands, &yawRadians, double(finiteOrZero(yaw)), double(finiteOrZero(pitch)),
            double(finiteOrZero(roll)));
    }
    // Splits each frame's total energy across the channels; with two channels share is 1.
    const float share = 2.0f / float(c->numChannels);
    for (int i = 0; i < bands; ++i) {
        BandSums b;
        const float gain = m->targetGains[i];
        for (int j = 0; j < window; ++j) {
            const SynthesisFrame& slot = frames->frames[(frames->windowStart + j) % frames->numFrames];
            const SpatialMetaData* md = slot.metadata[0];
            b.e[0] += slot.energies[0][i];
            b.e[1] += slot.energies[1][i];
            b.cr += slot.crossRe[i];
            b.ci += slot.crossIm[i];
            const float t = gain * gain * share * slot.totalEnergy[i];
            const float r = md->ratio[i];
            float energies[2], xr, xi;
            hrtfInterpolatorGetEneAndCross(
                m->interpolator, i, energies, &xr, &xi, md->rotatedAzimuth[i], md->rotatedElevation[i]);
            // The direct part r is shaped by the HRTF energies. The diffuse part 1 - r adds the
            // same energy to both ears and a real cross term scaled by the band coherence.
            b.t[0] += energies[0] * t * r + (1 - r) * t;
            b.t[1] += energies[1] * t * r + (1 - r) * t;
            b.xr += (1 - r) * t * m->coherence[i] + xr * t * r;
            b.xi += t * xi * r;
        }
        const Matrix x = solve(b);
        for (int k = 0; k < 2; ++k) {
            // Per band, entries 0 and 1 are the real and imaginary weights of input 0, and entries
            // 2 and 3 those of input 1, which is the order mixOutput reads.
            m->coefficients.rows[k][0][i] = limited(x.re[k][0]);
            m->coefficients.rows[k][1][i] = limited(x.im[k][0]);
            m->coefficients.rows[k][2][i] = limited(x.re[k][1]);
            m->coefficients.rows[k][3][i] = limited(x.im[k][1]);
        }
    }
}

void freeMixingData(MixingData* m)
{
    if (!m)
        return;
    for (auto& row : m->coefficients.rows)
        for (float* v : row)
            std::free(v);
    hrtfInterpolatorFree(m->interpolator);
    std::free(m->coherence);
    std::free(m->eqGains);
    std::free(m->targetGains);
    std::free(m);
}
