// Direction analysis of the eight-microphone array.
#include <spac/direction_analysis.h>

#include <spac/mic_selector.h>
#include <spac/spac_data.h>

#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Added to denominators, so a silent band gives a zero result rather than a division by zero.
constexpr float kTiny = 1.1754944e-35f;
constexpr int kMaxBands = kSpacMaxBands;
// The intensity arrays have one slot more than this, so the 0.2-weighted bin after a band ending
// at bin 27 can still be read.
constexpr int kMaxLowBins = 28;
// Only these lowest bands get a diffuse-field coherence; above them t is 0 and u is 1.
constexpr int kDiffuseBands = 15;
constexpr int kPatternSlots = 8;

// Signs of the low-band difference patterns per slot (the cube's corner directions).
constexpr float kSignX[kPatternSlots] = { 1, -1, -1, 1, 1, -1, -1, 1 };
constexpr float kSignY[kPatternSlots] = { 1, 1, -1, -1, 1, 1, -1, -1 };
constexpr float kSignZ[kPatternSlots] = { -1, -1, -1, -1, 1, 1, 1, 1 };

// A direction vector per band, left unnormalised, because only its direction is read through
// atan2.
struct Vectors {
    float x[kMaxBands], y[kMaxBands], z[kMaxBands];
};

int bandCount(const AnalysisData* a, const FixedSpacData* f, const SpatialMetaData* m)
{
    // The smallest of the three counts is used, so no per-band array of the analysis record, fixed
    // data or metadata is indexed past its end.
    return std::min({ a->numBands, f->numBands, m->entries });
}

// First bin of band b for the band sums.
int bandStart(const FixedSpacData* f, int b)
{
    // bandLimits hold each band's inclusive last bin: limits {3, 7} give band 0 bins 0..3 and band
    // 1 bins 4..7.
    return b ? f->bandLimits[b - 1] + 1 : 0;
}

void attachSpectra(AnalysisData* a, const DSPSplitComplex* spectra)
{
    // Only pointers are stored, so the spectra must stay valid while the frame is being analysed.
    for (int m = 0; m < a->numMics; ++m) {
        a->micReal[m] = spectra[m].realp;
        a->micImag[m] = spectra[m].imagp;
    }
}

// Power spectra and band powers of every microphone; band limits past the last bin are cut.
void bandPowers(AnalysisData* a, const FixedSpacData* f, int bands)
{
    for (int m = 0; m < a->numMics; ++m) {
        const float *re = a->micReal[m], *im = a->micImag[m];
        float* power = a->micPower[m];
        for (int k = 0; k < a->numBins; ++k)
            power[k] = re[k] * re[k] + im[k] * im[k];
        for (int b = 0; b < bands; ++b) {
            // A band that starts past the last bin sums nothing and gets power 0.
            const int last = std::min(f->bandLimits[b], a->numBins - 1);
            float sum = 0.0f;
            for (int k = bandStart(f, b); k <= last; ++k)
                sum += power[k];
            a->micBandPower[m][b] = sum;
        }
    }
}

void bandEnergies(AnalysisData* a, SpatialMetaData* md, int bands)
{
    for (int b = 0; b < bands; ++b) {
        float e = 0.0f;
        for (int m = 0; m < a->numMics; ++m)
            e += a->micBandPower[m][b];
        // The energy is kept in the analysis record for the stability and coherence averages, and
        // in the metadata for the gain smoothing.
        a->bandEnergy[b] = e;
        md->analysisEnergy[b] = e;
    }
}

// Diffuse-field coherence t of two points 0.1 apart, lowered by 0.01, and u = 1 / (1 - t).
void diffuseCoherence(const FixedSpacData* f, int bands, float* t, float* u)
{
    for (int b = 0; b < bands; ++b) {
        t[b] = 0.0f;
        if (b < kDiffuseBands) {
            // κ = 2πf·0.1/c, with c = 343 m/s. For 500 Hz, κ ≈ 0.916, sinc ≈ 0.866, t ≈ 0.856 and
            // u ≈ 6.95. The 0.01 caps u at 100 where t would reach 1, and negative sinc values are
            // clipped to 0.
            const float kappa = f->bandFrequencies[b] * kTwoPi * 0.1f / 343.0f;
            // A zero frequency takes the limit sin(κ)/κ → 1.
            const double sinc = kappa != 0.0f ? std::sin(double(kappa)) / double(kappa) : 1.0;
            t[b] = std::max(float(sinc - 0.01), 0.0f);
        }
        u[b] = float(1.0 / (1.0 - double(t[b])));
    }
}

// Active intensity of the sum and the three difference patterns in the low bins, summed per low
// band with a fifth of each neighbouring bin.
void lowBandVectors(const AnalysisData* a, const FixedSpacData* f, int lowBands, Vectors& v)
{
    float ix[kMaxLowBins + 1] = {}, iy[kMaxLowBins + 1] = {}, iz[kMaxLowBins + 1] = {};
    const int slots = std::min(a->numMics, kPatternSlots);
    const int bins = std::min(a->numLowBins, a->numBins);
    // Bin 0 is skipped and stays 0. Each product is the imaginary part of conj(W)·X (likewise for
    // Y and Z), where W sums the first eight microphones and X, Y, Z apply the corner sign
    // patterns; any microphones past the eighth are ignored.
    for (int k = 1; k < bins; ++k) {
        float wr = 0, wi = 0, xr = 0, xi = 0, yr = 0, yi = 0, zr = 0, zi = 0;
        for (int m = 0; m < slots; ++m) {
            const float re = a->micReal[m][k], im = a->micImag[m][k];
            wr += re;
            wi += im;
            xr += kSignX[m] * re;
            xi += kSignX[m] * im;
            yr += kSignY[m] * re;
            yi += kSignY[m] * im;
            zr += kSignZ[m] * re;
            zi += kSignZ[m] * im;
        }
        ix[k] = wr * xi - wi * xr;
        iy[k] = wr * yi - wi * yr;
        iz[k] = wr * zi - wi * zr;
    }
    // Bins at or past numLowBins read as 0.
    for (int b = 0; b < lowBands; ++b) {
        // Band 0 starts at bin 1, leaving out the zero bin. e is capped at 27 so that e + 1 stays
        // inside the 29-slot arrays, and a band lying wholly above bin 27 gets a zero vector.
        const int s = b ? f->bandLimits[b - 1] + 1 : 1;
        const int e = std::min(f->bandLimits[b], kMaxLowBins - 1);
        if (s < 1 || s > e) {
            v.x[b] = v.y[b] = v.z[b] = 0.0f;
            continue;
        }
        // Example: a band over bins 4..7 sums bins 4 to 7 plus 0.2 times bins 3 and 8.
        float sx = 0.2f * ix[s - 1], sy = 0.2f * iy[s - 1], sz = 0.2f * iz[s - 1];
        for (int k = s; k <= e; ++k) {
            sx += ix[k];
            sy += iy[k];
            sz += iz[k];
        }
        v.x[b] = sx + 0.2f * ix[e + 1];
        v.y[b] = sy + 0.2f * iy[e + 1];
        v.z[b] = sz + 0.2f * iz[e + 1];
    }
}

// Energy-weighted encoding of the microphone band powers (components 1 to 3).
void highBandVectors(const AnalysisData* a, int lowBands, int bands, Vectors& v)
{
    const int n = a->numBands;
    // shtCoeffs is laid out as [component][microphone][band], with numBands as the band stride.
    // With fewer than four components the vectors stay zero, and those bands get direction 0.
    const bool encoded = a->numSH >= 4;
    for (int b = lowBands; b < bands; ++b) {
        float x = 0, y = 0, z = 0;
        for (int m = 0; encoded && m < a->numMics; ++m) {
            const float p = a->micBandPower[m][b];
            x += p * a->shtCoeffs[(1 * a->numMics + m) * n + b];
            y += p * a->shtCoeffs[(2 * a->numMics + m) * n + b];
            z += p * a->shtCoeffs[(3 * a->numMics + m) * n + b];
        }
        v.x[b] = x;
        v.y[b] = y;
        v.z[b] = z;
    }
}

void storeDirections(const Vectors& v, const FixedSpacData* f, int lowBands, int bands, SpatialMetaData* md)
{
    for (int b = 0; b < bands; ++b) {
        const float horizontal = v.x[b] * v.x[b] + v.y[b] * v.y[b];
        const float azimuth = float(std::atan2(double(v.y[b]), double(v.x[b])));
        const float elevation = float(std::atan2(double(v.z[b]), std::sqrt(double(horizontal))));
        // atan2 results lie within ±π, so this test fails only for NaN, which is then stored as 0.
        const bool valid = elevation < kTwoPi && azimuth > -kTwoPi && azimuth < kTwoPi && elevation > -kTwoPi;
        md->azimuth[b] = valid ? azimuth : 0.0f;
        md->elevation[b] = valid ? elevation : 0.0f;
    }
    // The offset turns only the low bands, whose directions come from the intensity patterns. A
    // result below -π is wrapped up by one turn: -3.0 with an offset of -0.5 gives -3.5 and then
    // 2.78.
    if (f->azimuthOffset == 0.0f)
        return;
    for (int b = 0; b < lowBands; ++b) {
        float a = md->azimuth[b] + f->azimuthOffset;
        if (a < -kPi)
            a += kTwoPi;
        md->azimuth[b] = a;
    }
}

// Bias added to the squared stability: 0 for bands 0-5 and 25, +0.05 for bands 6-12 and 18-24,
// +0.1 for bands 13-17, and -0.02 from band 26 upwards.
float stabilityAdjustment(int band)
{
    if (band < 6 || band == 25)
        return 0.0f;
    if (band < 13 || (band >= 18 && band <= 24))
        return 0.05f;
    if (band < 18)
        return 0.1f;
    return -0.02f;
}

// How steadily the energy-weighted direction points one way over recent frames.
void stabilityRatios(AnalysisData* a, const SpatialMetaData* md, int bands, float* r)
{
    // Recursive averages (0.9 old, 0.1 new) of the energy-weighted unit direction vector and of
    // its length persist across frames. Their ratio q lies in 0..1: it is 1 when the direction
    // holds steady and near 0 when equal energy alternates between opposite directions. This must
    // run after the frame's directions and band energies are stored.
    for (int b = 0; b < bands; ++b) {
        const double az = md->azimuth[b], el = md->elevation[b];
        const float e = a->bandEnergy[b];
        const float ce = float(std::cos(el));
        const float vx = float(std::cos(az) * ce) * e;
        const float vy = float(std::sin(az) * ce) * e;
        const float vz = float(std::sin(el)) * e;
        a->smoothX[b] = 0.9f * a->smoothX[b] + 0.1f * vx;
        a->smoothY[b] = 0.9f * a->smoothY[b] + 0.1f * vy;
        a->smoothZ[b] = 0.9f * a->smoothZ[b] + 0.1f * vz;
        const float dx = 0.1f * vx, dy = 0.1f * vy, dz = 0.1f * vz;
        a->smoothLength[b] = 0.9f * a->smoothLength[b] + std::sqrt(dx * dx + dy * dy + dz * dz);
        const float sx = a->smoothX[b], sy = a->smoothY[b], sz = a->smoothZ[b];
        const float q = std::sqrt(sx * sx + sy * sy + sz * sz) / (a->smoothLength[b] + kTiny);
        r[b] = float(double(q * q) + double(stabilityAdjustment(b)));
    }
}

// Cross-spectra of microphone `first` with `second` over bins [s, e].
void crossSpectrum(
    const AnalysisData* a, int first, int second, int s, int e, float* re, float* im, float* norm)
{
    const float *r0 = a->micReal[first], *i0 = a->micImag[first];
    const float *r1 = a->micReal[second], *i1 = a->micImag[second];
    for (int k = s; k <= e; ++k) {
        // re + i·im is conj(first)·second, and norm is the product of the two magnitudes, computed
        // in double.
        re[k] = r0[k] * r1[k] + i0[k] * i1[k];
        im[k] = r0[k] * i1[k] - i0[k] * r1[k];
        const double m0 = std::sqrt(double(r0[k]) * r0[k] + double(i0[k]) * i0[k]);
        const double m1 = std::sqrt(double(r1[k]) * r1[k] + double(i1[k]) * i1[k]);
        norm[k] = float(m0 * m1);
    }
}

// The shift d whose phase rotation best aligns the pair; *best gets its normalised correlation.
int bestShift(
    const FixedSpacData* f, int s, int e, const float* re, const float* im, const float* norm, float* best)
{
    float normSum = 0.0f;
    for (int k = s; k <= e; ++k)
        normSum += norm[k];
    int index = 0;
    *best = -2.0f;
    // Each delay d rotates the cross-spectrum by its cos/sin tables and keeps the real part.
    // Dividing by the summed magnitudes keeps the value within -1..1. The strict comparison keeps
    // the lowest index on ties, and with no delays the result is index 0 with -2.
    for (int d = 0; d < f->numDelays; ++d) {
        const float *c = f->delayCos[d], *sn = f->delaySin[d];
        float sum = 0.0f;
        for (int k = s; k <= e; ++k)
            sum += re[k] * c[k] - im[k] * sn[k];
        const float value = sum / (kTiny + normSum);
        if (value > *best) {
            *best = value;
            index = d;
        }
    }
    return index;
}

// Time shifts of the triplet's two pairs for the bands with alignment; returns pair 1's best
// correlation per band through coherence (may be null).
void timeShifts(AnalysisData* a, SpatialMetaData* md, const FixedSpacData* f, int bands, float* coherence)
{
    // Band 0 is always skipped, and the last band is copied from the one before it further down.
    const int first = std::max(f->firstDelayBand, 1);
    for (int b = first; b < bands - 1; ++b) {
        float gains[3];
        int32_t mics[3] = { -1, -1, -1 };
        // Without a selector, or when a triplet index is outside the microphones, the band gets
        // shifts 0 and correlation -2.
        if (f->micSelector)
            micSelectorGetTriplet(
                f->micSelector, gains, mics, md->azimuth[b] / kPi * 180.0f, md->elevation[b] / kPi * 180.0f);
        // The bin range is cut to both the analysis bin count and the fixed data's bin count,
        // because the delay tables are read at the same bins.
        const int s = bandStart(f, b), e = std::min(f->bandLimits[b], std::min(a->numBins, f->numBins) - 1);
        bool inRange = s <= e;
        for (int j = 0; j < 3; ++j)
            inRange = inRange && mics[j] >= 0 && mics[j] < a->numMics;
        float c1 = -2.0f, c2 = -2.0f;
        int d1 = 0, d2 = 0;
        if (inRange) {
            // Pair 1 is triplet microphones 0 and 1, and pair 2 is microphones 0 and 2. The
            // triplet follows the band's direction in the metadata: freshly analysed in the
            // encoder, as received in the decoder.
            crossSpectrum(a, mics[0], mics[1], s, e, a->cross1Real, a->cross1Imag, a->cross1Norm);
            crossSpectrum(a, mics[0], mics[2], s, e, a->cross2Real, a->cross2Imag, a->cross2Norm);
            d1 = bestShift(f, s, e, a->cross1Real, a->cross1Imag, a->cross1Norm, &c1);
            d2 = bestShift(f, s, e, a->cross2Real, a->cross2Imag, a->cross2Norm, &c2);
        }
        md->shiftIndex1[b] = d1;
        md->shiftIndex2[b] = d2;
        if (coherence)
            coherence[b] = c1;
    }
    if (bands >= 2) {
        md->shiftIndex1[bands - 1] = md->shiftIndex1[bands - 2];
        md->shiftIndex2[bands - 1] = md->shiftIndex2[bands - 2];
    }
}

void coherenceRatios(
    AnalysisData* a, const FixedSpacData* f, int bands, const float* best, const float* t, const float* u)
{
    // Bands below firstDelayBand have no time alignment and count as fully coherent.
    for (int b = 0; b < std::min(f->firstDelayBand, bands); ++b)
        a->coherenceRatio[b] = 1.0f;
    for (int b = std::max(f->firstDelayBand, 0); b < bands - 1; ++b) {
        const float c = best[b];
        // Negative correlations count as 0. rho is the part of the squared correlation above the
        // diffuse field's: c = 0.95 with t ≈ 0.856 and u ≈ 6.95 gives q ≈ 0.903 and rho ≈ 0.32. A
        // band left at -2 gets rho 0.
        const float q = c > 0.0f ? c * c : 0.0f;
        const float rho = std::clamp((q - t[b]) * u[b], 0.0f, 1.0f);
        const float w = 0.1f * a->bandEnergy[b];
        const float s = 0.9f * a->coherenceEnergy[b];
        // An energy-weighted running average: the old ratio is weighted by 0.9 of the tracked
        // energy and this frame's rho by 0.1 of its band energy. The last band is not updated
        // here.
        a->coherenceEnergy[b] = w + s;
        a->coherenceRatio[b] = (s * a->coherenceRatio[b] + rho * w) / (w + s + kTiny);
    }
}

} // namespace

void directionAnalysis(
    AnalysisData* a, SpatialMetaData* md, const FixedSpacData* f, const DSPSplitComplex* spectra)
{
    const int bands = bandCount(a, f, md);
    const int lowBands = std::min(a->numLowBands, bands);
    float t[kMaxBands], u[kMaxBands], best[kMaxBands], stability[kMaxBands];
    // The order matters. Band powers must precede the high-band vectors. The stored directions
    // must precede the stability and the triplet choice for the time shifts. Band energies must
    // precede stability and coherence.
    diffuseCoherence(f, bands, t, u);
    attachSpectra(a, spectra);
    Vectors v;
    lowBandVectors(a, f, lowBands, v);
    bandPowers(a, f, bands);
    highBandVectors(a, lowBands, bands, v);
    storeDirections(v, f, lowBands, bands, md);
    bandEnergies(a, md, bands);
    // The metadata keeps at most kSpacMaxMics microphones.
    for (int m = 0; m < std::min(a->numMics, kSpacMaxMics); ++m)
        std::copy(a->micBandPower[m], a->micBandPower[m] + bands, md->analysisMicEnergy[m]);
    stabilityRatios(a, md, bands, stability);
    // Bands that timeShifts does not visit keep -2, which coherenceRatios turns into rho 0.
    std::fill(best, best + kMaxBands, -2.0f);
    timeShifts(a, md, f, bands, best);
    coherenceRatios(a, f, bands, best, t, u);
    for (int b = 0; b < bands - 1; ++b) {
        // The ratio is the lower of coherence and stability, clamped to 0.1..0.98; the last band
        // repeats the one before it.
        const double r = std::min(a->coherenceRatio[b], stability[b]);
        md->ratio[b] = r < 0.1 ? 0.1f : r > 0.98 ? 0.98f : float(r);
    }
    if (bands >= 2)
        md->ratio[bands - 1] = md->ratio[bands - 2];
}

void directionAnalysisDecoder(
    AnalysisData* a, SpatialMetaData* md, const FixedSpacData* f, const DSPSplitComplex* spectra)
{
    // The decoder takes directions and ratios from the metadata as they are, and only refreshes
    // powers, energies and time shifts.
    const int bands = bandCount(a, f, md);
    attachSpectra(a, spectra);
    bandPowers(a, f, bands);
    bandEnergies(a, md, bands);
    timeShifts(a, md, f, bands, nullptr);
}
