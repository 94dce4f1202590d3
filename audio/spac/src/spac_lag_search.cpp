// The encoder's three analysis stages and the lag scans under them: the cross-spectrum of a pair
// is turned one lag step at a time (by a rotation table, not by exponentials) and its real sum is
// the correlation at that lag.
#include "spac_encoder_state.h"

#include <algorithm>
#include <cmath>

namespace {

// Compared with the normalised correlation (best value times inverse energy); bands up to 15
// accept weaker evidence.
constexpr float kLowThreshold = 0.2618228233f; // bands up to 15
constexpr float kHighThreshold = 0.441833f;
// Only bands 9..29 are scanned, and the broadband prior weights apply from band 13 upwards.
constexpr int kFirstBand = 9;
constexpr int kLastBand = 29;
constexpr int kFirstPriorBand = 13;

// Entry k = (cos θk, -sin θk) for θk = 2πk/2048 (one-sample steps) or πk/2048 (half samples).
struct RotationTable {
    float c[kSpacRotationBins];
    float s[kSpacRotationBins];
    explicit RotationTable(double step)
    {
        for (int k = 0; k < kSpacRotationBins; ++k) {
            // For example, k = 512 at step 1 gives θ = π/2; at step 0.5 it gives π/4.
            const double theta = 2.0 * M_PI * step * k / kSpacEncoderFftSize;
            c[k] = float(std::cos(theta));
            s[k] = float(-std::sin(theta));
        }
    }
};

const RotationTable kOneSample(1.0);
const RotationTable kHalfSample(0.5);

float threshold(int band)
{
    return band <= 15 ? kLowThreshold : kHighThreshold;
}

// The bins [lo, hi) a table of `limit` bins can serve.
void clampBins(int& lo, int& hi, int limit)
{
    // An inverted range collapses to empty, so the loops run zero times instead of reading out of
    // bounds.
    lo = std::max(lo, 0);
    hi = std::min(hi, limit);
    if (hi < lo)
        hi = lo;
}

// Turns X by one lag step per bin (sign +1: e^(-iθk), -1: e^(+iθk)) and returns the real sum.
float spac_impl_rotate_sum(float* xr, float* xi, const RotationTable& table, int lo, int hi, int sign)
{
    double sum = 0.0;
    for (int k = lo; k < hi; ++k) {
        // Negating only the sine conjugates the step, which turns the spectrum the other way for
        // negative lags.
        const float c = table.c[k], s = sign * table.s[k];
        const float r = xr[k] * c - xi[k] * s;
        const float i = xr[k] * s + xi[k] * c;
        xr[k] = r;
        xi[k] = i;
        sum += r;
    }
    return float(sum);
}

// Lags 1..maxLag in one direction; values and the best are updated in place.
void spac_impl_lag_scan(SpacEncoder* e, const RotationTable& table, int lo, int hi, int maxLag, int sign,
    const float* weights, float* values, int* bestLag, float* bestValue)
{
    for (int lag = 1; lag <= maxLag; ++lag) {
        const int index = kSpacMaxLag + sign * lag;
        float v = spac_impl_rotate_sum(e->crossRe, e->crossIm, table, lo, hi, sign);
        if (weights)
            v *= weights[index];
        values[index] = v;
        if (v > *bestValue) {
            *bestValue = v;
            *bestLag = sign * lag;
        }
    }
}

// Writes A × conj(B) over [lo, hi) into the cross buffers and returns its real sum, the
// correlation at lag 0; this also discards any rotation a previous scan left there.
float crossAndSum(SpacEncoder* e, SplitView a, SplitView b, int lo, int hi)
{
    sigv_cpxmulvectors(
        a.re + lo, a.im + lo, b.re + lo, b.im + lo, e->crossRe + lo, e->crossIm + lo, hi - lo, 1);
    double sum = 0.0;
    for (int k = lo; k < hi; ++k)
        sum += e->crossRe[k];
    return float(sum);
}

// Weights that lean a band's lag towards the broadband lag when the broadband correlation is
// strong enough: max(0, value · prior / best + 1) over -maxLag..maxLag, else 1.
void broadbandWeights(SpacEncoder* e, SplitView a, SplitView b, int maxLag, float* weights)
{
    // Example: with prior 0.2 and best 10, a lag valued 10 gets weight 1.2 and one valued -60 gets
    // max(0, -0.2) = 0. best can't be 0 in the division, since strong needs best times a positive
    // inverse energy above 0.23.
    float values[kSpacLagValues] = {};
    int lag = 0;
    float best = 0.0f;
    const float inverseEnergy = spac_impl_lag_search(
        e, a, b, e->tuning.broadbandLow, e->tuning.broadbandHigh, maxLag, nullptr, values, &lag, &best);
    const bool strong = best * inverseEnergy > 0.23f;
    for (int i = 0; i < kSpacLagValues; ++i)
        weights[i] = strong ? std::max(0.0f, values[i] * (e->tuning.broadbandPrior / best) + 1.0f) : 1.0f;
}

int maxLagOf(float spacing)
{
    // Truncates and clamps to 0..40, so zero or tiny spacings allow only lag 0.
    return std::clamp(int(spacing / kSpacMetresPerSample), 0, kSpacMaxLag);
}

SplitView channel(const SpacEncoder* e, int c)
{
    return { e->spectraRe[c], e->spectraIm[c] };
}

// Quarter-sample lag of the mid signal against channel 0 within a band, shifted by offset.
// weights: indexed range + 15 + lag.
int spac_impl_band_lag(SpacEncoder* e, int band, int offset, int range, const float* weights)
{
    const int16_t* row = spac_band_edge_row(e->bandRow);
    int lo = row[band], hi = row[band + 1];
    clampBins(lo, hi, kSpacFractionalBins);
    const int weightCentre = range + 15;
    const SplitView mid { e->midRe, e->midIm };
    // Lag 0 seeds the best, so a lag must beat it strictly to be chosen.
    float best = weights[weightCentre] * crossAndSum(e, mid, channel(e, 0), lo, hi);
    int bestLag = 0;
    const int reach = std::max(range + offset, range - offset);
    // Too little reach to scan: the result is just the shifted zero lag.
    if (reach < 2)
        return -offset;
    const int last = std::min(reach - 1, kSpacFractionalRows);
    // Capping i at weightCentre keeps weights[weightCentre - i] at index 0 or above.
    for (int i = 1; i <= last && i <= weightCentre; ++i) {
        const float* c = e->fractionalCos[i - 1] + lo;
        const float* s = e->fractionalSin[i - 1] + lo;
        const bool up = i < range + offset, down = i < range - offset;
        float p = 0.0f, q = 0.0f;
        if (up && down)
            correlation_diffsum(e->crossRe + lo, e->crossIm + lo, c, s, &p, &q, hi - lo);
        else if (up)
            correlation_diff(e->crossRe + lo, e->crossIm + lo, c, s, &p, hi - lo);
        else if (down)
            correlation_sum(e->crossRe + lo, e->crossIm + lo, c, s, &q, hi - lo);
        if (up) {
            const float v = weights[weightCentre + i] * p;
            // Allows a positive lag only when the shifted result i - offset stays above -range;
            // for offset 8 and range 24 every i passes.
            if (i > offset - range && v > best) {
                best = v;
                bestLag = i;
            }
        }
        if (down) {
            const float v = weights[weightCentre - i] * q;
            if (i > -(range + offset) && v > best) {
                best = v;
                bestLag = -i;
            }
        }
    }
    return bestLag - offset;
}

int frontBackOffset(const SpacTuning& t, int lag, int band)
{
    // One of six offsets, chosen by the sign of the lag and the band: lag -3 in band 27 takes
    // offsets[5], lag -7 in band 10 takes offsets[2].
    if (lag >= 0)
        return t.frontBackOffsets[band < 29 ? 0 : 1];
    if (lag <= -6)
        return t.frontBackOffsets[band < 26 ? 2 : 3];
    return t.frontBackOffsets[band < 26 ? 4 : 5];
}

} // namespace

// With c + i·s = e^(-iθ), p is Re(X·e^(-iθ)) and q is Re(X·e^(+iθ)), the correlations at +j and -j
// from one pass; the two single versions below compute each half alone.
void correlation_diffsum(
    const float* xr, const float* xi, const float* c, const float* s, float* p, float* q, int n)
{
    double sp = 0.0, sq = 0.0;
    for (int k = 0; k < n; ++k) {
        sp += xr[k] * c[k] - xi[k] * s[k];
        sq += xr[k] * c[k] + xi[k] * s[k];
    }
    *p = float(sp);
    *q = float(sq);
}

void correlation_diff(const float* xr, const float* xi, const float* c, const float* s, float* p, int n)
{
    double sp = 0.0;
    for (int k = 0; k < n; ++k)
        sp += xr[k] * c[k] - xi[k] * s[k];
    *p = float(sp);
}

void correlation_sum(const float* xr, const float* xi, const float* c, const float* s, float* q, int n)
{
    double sq = 0.0;
    for (int k = 0; k < n; ++k)
        sq += xr[k] * c[k] + xi[k] * s[k];
    *q = float(sq);
}

void sigv_cpxmulvectors(const float* ar, const float* ai, const float* br, const float* bi, float* outR,
    float* outI, int n, int conjugate)
{
    // Any conjugate value other than 1 multiplies without conjugating.
    const float sign = conjugate == 1 ? -1.0f : 1.0f;
    for (int k = 0; k < n; ++k) {
        // Both parts are computed before either store, so the output may alias an input at the
        // same index.
        const float r = ar[k] * br[k] - sign * ai[k] * bi[k];
        const float i = ai[k] * br[k] + sign * ar[k] * bi[k];
        outR[k] = r;
        outI[k] = i;
    }
}

float spac_impl_lag_search(SpacEncoder* e, SplitView a, SplitView b, int lo, int hi, int maxLag,
    const float* weights, float* values, int* bestLag, float* bestValue)
{
    clampBins(lo, hi, kSpacRotationBins);
    maxLag = std::clamp(maxLag, 0, kSpacMaxLag);
    // The 1e-8 floor keeps the inverse finite for a silent band: it returns 1e8 there instead of
    // dividing by zero.
    double energy = 1e-8;
    for (int k = lo; k < hi; ++k)
        energy += 0.5
            * (double(a.re[k]) * a.re[k] + double(a.im[k]) * a.im[k] + double(b.re[k]) * b.re[k]
                + double(b.im[k]) * b.im[k]);
    // Any lagStep other than exactly 1 uses the half-sample table.
    const RotationTable& table = e->tuning.lagStep == 1.0f ? kOneSample : kHalfSample;
    float v = crossAndSum(e, a, b, lo, hi);
    if (weights)
        v *= weights[kSpacMaxLag];
    values[kSpacMaxLag] = v;
    *bestValue = v;
    *bestLag = 0;
    spac_impl_lag_scan(e, table, lo, hi, maxLag, 1, weights, values, bestLag, bestValue);
    // The positive scan left the cross-spectrum turned by maxLag steps; recomputing it resets lag
    // 0 before scanning the other direction.
    crossAndSum(e, a, b, lo, hi);
    spac_impl_lag_scan(e, table, lo, hi, maxLag, -1, weights, values, bestLag, bestValue);
    return float(1.0 / energy);
}

// Bands outside 9..29 keep kSpacNoLag and coherence 0. The mid signal averages channel 2 with
// channel 1 turned by its band lag in the first alignedBands bands, and above them is channel 2
// alone.
void spac_impl_align_enc(SpacEncoder* e, int* L, float* C, float* quantised)
{
    const SpacTuning& t = e->tuning;
    const int16_t* row = spac_band_edge_row(e->bandRow);
    const SplitView a = channel(e, 2), b = channel(e, 1);
    for (int k = 0; k < kSpacEncoderBands; ++k) {
        L[k] = kSpacNoLag;
        C[k] = 0.0f;
        quantised[k] = 0.0f;
    }
    const int maxLag = maxLagOf(e->lateralSpacing);
    float weights[kSpacLagValues];
    broadbandWeights(e, a, b, maxLag, weights);
    float values[kSpacLagValues] = {};
    for (int k = kFirstBand; k <= kLastBand; ++k) {
        const bool prior = k >= kFirstPriorBand;
        int lag = 0;
        float best = 0.0f;
        const float inverseEnergy = spac_impl_lag_search(
            e, a, b, row[k], row[k + 1], maxLag, prior ? weights : nullptr, values, &lag, &best);
        float c = best * inverseEnergy;
        if (prior) {
            // The prior only chooses the lag; the coherence is the unweighted value's. A weight of
            // 0 leaves no evidence for the lag.
            const float w = weights[kSpacMaxLag + lag];
            // Example: best 6 found at a lag weighted 1.2 gives an unweighted value of 5 before
            // normalising.
            c = w > 0.0f ? best / w * inverseEnergy : 0.0f;
        }
        // The lag is kept even when the coherence equals the threshold; only values below it are
        // rejected.
        L[k] = c < threshold(k) ? kSpacNoLag : lag;
        C[k] = c;
    }

    for (int k = 0; k < kSpacUsedBins; ++k)
        e->midRe[k] = e->midIm[k] = 0.0f;
    const int aligned = t.alignEnabled == 1 ? std::clamp(t.alignedBands, 0, kSpacEncoderBands) : 0;
    const SpacSubbandShift& shift = e->shift;
    for (int k = 0; k < aligned; ++k)
        for (int bin = std::max<int>(row[k], 0); bin < row[k + 1] && bin < kSpacUsedBins; ++bin) {
            float br = b.re[bin], bi = b.im[bin];
            const int lag = std::abs(L[k]);
            // Bins 0 and above 99, lags beyond 40 and bands without a lag are averaged unturned.
            if (L[k] != kSpacNoLag && lag <= shift.lags && bin >= 1 && bin <= shift.stride) {
                const float c = shift.cosTable[lag * shift.stride + bin - 1];
                // The table holds e^(-i·angle): conjugated for non-negative lags.
                const float s = L[k] >= 0 ? -shift.sinTable[lag * shift.stride + bin - 1]
                                          : shift.sinTable[lag * shift.stride + bin - 1];
                const float r = br * c - bi * s;
                bi = br * s + bi * c;
                br = r;
            }
            e->midRe[bin] = 0.5f * (a.re[bin] + br);
            e->midIm[bin] = 0.5f * (a.im[bin] + bi);
        }
    // Bins from the first unaligned band's edge up to bin 999 copy channel 2; any bin below row[0]
    // stays zero.
    for (int bin = std::max<int>(row[aligned], 0); bin < row[kSpacEncoderBands] && bin < kSpacUsedBins;
         ++bin) {
        e->midRe[bin] = a.re[bin];
        e->midIm[bin] = a.im[bin];
    }
}

void spac_impl_ele_ana(SpacEncoder* e, int* V)
{
    const SpacTuning& t = e->tuning;
    const int16_t* row = spac_band_edge_row(e->bandRow);
    // The selector picks the partner channel 2, 1 or 0; verticalSource 1 swaps the order of the
    // pair, which flips the sign of every V.
    const int partner = t.verticalSelector == 1 ? 2 : t.verticalSelector == 2 ? 1 : 0;
    const SplitView a = channel(e, t.verticalSource == 1 ? partner : 3);
    const SplitView b = channel(e, t.verticalSource == 1 ? 3 : partner);
    for (int k = 0; k < kSpacEncoderBands; ++k)
        V[k] = 0;
    const int maxLag = maxLagOf(e->verticalSpacing);
    float weights[kSpacLagValues];
    broadbandWeights(e, a, b, maxLag, weights);
    float values[kSpacLagValues] = {};
    for (int k = kFirstBand; k <= kLastBand; ++k) {
        int lag = 0;
        float best = 0.0f;
        const float inverseEnergy = spac_impl_lag_search(e, a, b, row[k], row[k + 1], maxLag,
            k >= kFirstPriorBand ? weights : nullptr, values, &lag, &best);
        // Weak bands and bands outside 9..29 report lag 0, not a no-lag marker.
        V[k] = best * inverseEnergy < threshold(k) ? 0 : lag;
    }
}

void spac_impl_dir_ana(SpacEncoder* e, const int* L, int* F)
{
    const SpacTuning& t = e->tuning;
    // Clamped so that reach = range + 15 never exceeds the 45 filled fractional rows.
    const int range = std::clamp(t.frontBackRange, 0, kSpacFractionalRows - 15);
    const int reach = range + 15;
    int lo = t.broadbandLow, hi = t.broadbandHigh;
    clampBins(lo, hi, kSpacFractionalBins);
    const SplitView mid { e->midRe, e->midIm };
    // values and weights indexed reach + lag for lags -reach..reach.
    float values[2 * kSpacFractionalRows + 1] = {};
    values[reach] = crossAndSum(e, mid, channel(e, 0), lo, hi);
    for (int j = 1; j <= reach; ++j)
        correlation_diffsum(e->crossRe + lo, e->crossIm + lo, e->fractionalCos[j - 1] + lo,
            e->fractionalSin[j - 1] + lo, &values[reach + j], &values[reach - j], hi - lo);
    // The strongest broadband quarter-sample lag gets weight prior + 0.9; lags with negative
    // correlation fall below 0.9.
    const float m = *std::max_element(values, values + 2 * reach + 1);
    float weights[2 * kSpacFractionalRows + 1];
    // Silence in the broadband bins leaves no prior (weights 0.9) rather than 0/0.
    for (int i = 0; i <= 2 * reach; ++i)
        weights[i] = m != 0.0f && std::isfinite(m) ? t.frontBackPrior / m * values[i] + 0.9f : 0.9f;
    for (int k = 0; k < kSpacEncoderBands; ++k) {
        // Bands below 9 and bands with no main-pair lag default to flag 1.
        if (L[k] == kSpacNoLag || k < kFirstBand) {
            F[k] = 1;
            continue;
        }
        const int r = spac_impl_band_lag(e, k, frontBackOffset(t, L[k], k), range, weights);
        // Polarity 1 flags r ≤ 0, polarity 0 flags r ≥ 0, so r = 0 gives 1 under either; any other
        // polarity gives 0.
        F[k] = (t.frontBackPolarity == 1 && r <= 0) || (t.frontBackPolarity == 0 && r >= 0) ? 1 : 0;
    }
}
