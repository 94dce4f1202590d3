// Spatial synthesis of the parametric chain.
#include <spac/spatial_synthesis.h>

#include "spac_tables.h"

#include <spac/mic_selector.h>
#include <spac/spac_data.h>
#include <spac/vbap.h>

#include <dsp/band_tables.h>
#include <dsp/kernel_alloc.h>
#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

// Frame-to-frame constants below are applied once per call of spatialSynth, so their time scale
// depends on the frame rate.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Size of the binaural gain table: 180 azimuth steps of 2° times 37 elevation steps of 5°,
// matching the row index gridDirection computes.
constexpr int kGridDirections = 6660;
// Added to each norm sum so that a band whose gains are all zero still divides by a positive norm.
constexpr float kNormFloor = 1.17549435e-35f;
// The peak envelope follows a rise in power at once and falls by this factor per frame.
constexpr float kPeakDecay = 0.8145f;
// The slow envelope falls by this factor and rises by kSlowRise times the peak; the two add up to
// one, so under a steady peak the slow envelope settles at that peak.
constexpr float kSlowDecay = 0.9801f;
constexpr float kSlowRise = 0.019900024f;

float degrees(float radians)
{
    return radians / kPi * 180.0f;
}

// Truncation of a value that may be NaN or beyond int (NaN reads as 0).
int truncateIndex(float value)
{
    // Out-of-range values are clamped to ±1e9 first, because converting a float outside int's
    // range to int is undefined.
    return std::isnan(value) ? 0 : int(std::clamp(value, -1e9f, 1e9f));
}

// Row of the 2° × 5° gain table for a rotated direction in radians, 0 outside the table.
int gridDirection(float azimuth, float elevation, int directions)
{
    // Only one turn is added, so an azimuth below -2π stays negative, gives a negative column and
    // falls back to row 0.
    if (azimuth < 0.0f)
        azimuth += kTwoPi;
    // Adding half a step before truncating rounds to the nearest 2° column; for example, 0.5 rad
    // gives (0.5 + 0.01745) × 28.648 = 14.8, so column 14.
    int a = truncateIndex((azimuth + 0.017451547f) * 28.647888f);
    // Directions within a degree of a full turn round up to column 180, which wraps to column 0.
    if (a == 180)
        a = 0;
    // Elevation is shifted so that -90° is row 0, and half a step is added to round to the nearest
    // 5° row; 0 rad gives (1.5708 + 0.0436) × 11.459 = 18.5, so row 18, and with column 14 the row
    // index is 18 × 180 + 14 = 3254.
    const int e = truncateIndex((elevation + 1.5707964f + 0.043631487f) * 11.459156f);
    const long k = long(e) * 180 + a;
    return k < 0 || k >= directions || a < 0 || a > 179 ? 0 : int(k);
}

// Last bin of band b, capped at the frame's last bin; a band limit of 511 with 257 bins gives 256.
int bandEnd(const SynthesisData* d, const FixedSpacData* f, int b)
{
    return std::min(f->bandLimits[b], d->numBins - 1);
}

// The band's direct signal from its microphone triplet, the second and third microphones turned
// by their best time shifts in the bands that align them.
void directSignal(SynthesisData* d, const SpatialMetaData* md, const FixedSpacData* f, int b, int s, int e)
{
    float* dr = d->directRe;
    float* di = d->directIm;
    float g[3];
    int32_t mic[3] = { -1, -1, -1 };
    // Without a selector the microphones stay -1, so the range check below zeroes the band and the
    // unset gains are never read.
    if (f->micSelector)
        micSelectorGetTriplet(f->micSelector, g, mic, degrees(md->azimuth[b]), degrees(md->elevation[b]));
    if (mic[0] < 0 || mic[0] >= d->numMics || mic[1] < 0 || mic[1] >= d->numMics || mic[2] < 0
        || mic[2] >= d->numMics) {
        std::fill(dr + s, dr + e + 1, 0.0f);
        std::fill(di + s, di + e + 1, 0.0f);
        return;
    }
    const float *r0 = d->micRe[mic[0]], *i0 = d->micIm[mic[0]];
    const float *r1 = d->micRe[mic[1]], *i1 = d->micIm[mic[1]];
    const float *r2 = d->micRe[mic[2]], *i2 = d->micIm[mic[2]];
    const int d1 = md->shiftIndex1[b], d2 = md->shiftIndex2[b];
    // Phase alignment is used only from firstDelayBand on, never in the last band, and only when
    // both shift indices address a delay table and the band lies inside the tables' bins;
    // otherwise the gains mix the raw spectra.
    const bool aligned = b >= f->firstDelayBand && b < d->numBands - 1 && d1 >= 0 && d1 < f->numDelays
        && d2 >= 0 && d2 < f->numDelays && e < f->numBins;
    if (!aligned) {
        for (int k = s; k <= e; ++k) {
            dr[k] = g[0] * r0[k] + g[1] * r1[k] + g[2] * r2[k];
            di[k] = g[0] * i0[k] + g[1] * i1[k] + g[2] * i2[k];
        }
        return;
    }
    const float *c1 = f->delayCos[d1], *s1 = f->delaySin[d1];
    const float *c2 = f->delayCos[d2], *s2 = f->delaySin[d2];
    for (int k = s; k <= e; ++k) {
        // Complex product of each bin with cos + i·sin, which turns the second and third
        // microphones' phase by their chosen delay before the gains mix them with the first.
        const float ar = c1[k] * r1[k] - s1[k] * i1[k], ai = c1[k] * i1[k] + s1[k] * r1[k];
        const float br = c2[k] * r2[k] - s2[k] * i2[k], bi = c2[k] * i2[k] + s2[k] * r2[k];
        dr[k] = g[0] * r0[k] + g[1] * ar + g[2] * br;
        di[k] = g[0] * i0[k] + g[1] * ai + g[2] * bi;
    }
}

// This frame's panning gain of every loudspeaker for the band's rotated direction.
void panningGains(SynthesisData* d, const SpatialMetaData* md, int b)
{
    float* gains = d->vbapGains;
    // Binaural output reads one precomputed gain per loudspeaker from the grid row of the rotated
    // direction; a direction outside the table reads row 0.
    if (d->binaural) {
        const int k = gridDirection(md->rotatedAzimuth[b], md->rotatedElevation[b], d->numDirections);
        for (int s = 0; s < d->numSpeakers; ++s)
            gains[s] = d->gainTable[s][k];
    } else if (d->vbap) {
        // On a layout with every loudspeaker within 1° of the horizon, the elevation is dropped so
        // VBAP looks up the horizontal row only.
        const float elevation = d->horizontalOnly ? 0.0f : degrees(md->rotatedElevation[b]);
        VBAPgetAll(d->vbap, gains, degrees(md->rotatedAzimuth[b]), elevation);
    } else {
        // Without a binaural table or a VBAP handle, the band gets no direct sound.
        std::fill(gains, gains + d->numSpeakers, 0.0f);
    }
}

// Smooths the band's gains and normalises them: a p-norm in the low bands, energy above.
void smoothAndNormalise(SynthesisData* d, const float* newWeight, const float* oldWeight, int b)
{
    float* smoothed = d->smoothedGains[b];
    for (int s = 0; s < d->numSpeakers; ++s)
        smoothed[s] = oldWeight[b] * smoothed[s] + newWeight[b] * d->vbapGains[s];
    double n;
    if (b < d->numNormBands) {
        const double p = d->normExponents[b];
        double sum = 0.0;
        for (int s = 0; s < d->numSpeakers; ++s)
            if (smoothed[s] != 0.0f)
                sum += std::pow(double(smoothed[s]), p);
        // The p-norm uses the band's stored inverse exponent and is computed in double precision.
        n = std::pow(sum + double(kNormFloor), double(d->normInverseExponents[b]));
    } else {
        float sum = 0.0f;
        for (int s = 0; s < d->numSpeakers; ++s)
            sum += smoothed[s] * smoothed[s];
        // Energy norm: with smoothed gains 0.6 and 0.8 the norm is 1.0, so the gains are
        // unchanged.
        n = std::sqrt(sum + kNormFloor);
    }
    const float norm = float(n);
    for (int s = 0; s < d->numSpeakers; ++s)
        d->speakerGains[s][b] = smoothed[s] / norm;
}

// Ratio limited to 0..1 (a transmitted one may be anything); NaN reads as 0.
float unitRatio(float r)
{
    // Every comparison with NaN is false, so NaN falls to 0; 1.5 becomes 1 and -0.2 becomes 0.
    return r >= 0.0f ? std::min(r, 1.0f) : 0.0f;
}

// Moves the sudden part of each ambient bin (peak far above its slow envelope) to the ambient
// channel's dry loudspeaker.
void moveTransients(
    SynthesisData* d, DSPSplitComplex* speakers, DSPSplitComplex* ambient, const int32_t* target, int bins)
{
    // peakEnv and slowEnv persist across frames for each ambient channel and bin.
    for (int c = 0; c < d->numAmbient; ++c) {
        float *ar = ambient[c].realp, *ai = ambient[c].imagp;
        float *peak = d->peakEnv[c], *slow = d->slowEnv[c];
        // Without a valid target loudspeaker, the part taken out of the ambient bin is discarded.
        const int t = target ? target[c] : -1;
        const bool hasTarget = t >= 0 && t < d->numSpeakers;
        for (int k = 0; k < bins; ++k) {
            const float power = ar[k] * ar[k] + ai[k] * ai[k];
            peak[k] = std::max(power, kPeakDecay * peak[k]);
            slow[k] = std::min(kSlowDecay * slow[k] + kSlowRise * peak[k], peak[k]);
            // keep is the share of the amplitude left in the ambient channel. Under steady power
            // keep reaches transientCap, so 20% still moves on loudspeakers and none binaurally.
            // On a jump from steady power 1 to 100, slow becomes 0.9801 + 0.0199 × 100 = 2.97 and,
            // binaurally, keep = 2.97 × 16 / 100 = 0.475, so 52.5% of the amplitude moves.
            const float keep = std::min(d->transientCap, slow[k] * d->transientGain / (peak[k] + 1e-20f));
            const float movedRe = (1.0f - keep) * ar[k], movedIm = (1.0f - keep) * ai[k];
            ar[k] *= keep;
            ai[k] *= keep;
            if (hasTarget) {
                speakers[t].realp[k] += movedRe;
                speakers[t].imagp[k] += movedIm;
            }
        }
    }
}

} // namespace

void initSpatialSynthData(SynthesisData** out, int numSpeakers, int numAmbient, int numMics, int numBands,
    int numNormBands, int numBins, bool applyMicEq, bool binaural, int deviceType)
{
    assert(out);
    *out = nullptr;
    // The band count must fit the built-in tables, and the norm bands must fit both kNormBands and
    // the band count.
    if (numSpeakers < 0 || numAmbient < 0 || numMics < 0 || numBands < 1 || numBands > kSpacMaxBands
        || numNormBands < 0 || numNormBands > kNormBands || numNormBands > numBands || numBins < 1)
        return;
    auto* d = allocZeroed<SynthesisData>(1);
    if (!d)
        return;
    d->numSpeakers = numSpeakers;
    d->numAmbient = numAmbient;
    d->numMics = numMics;
    d->numBands = numBands;
    d->numNormBands = numNormBands;
    d->numBins = numBins;
    d->binaural = binaural ? 1 : 0;
    d->numDirections = binaural ? kGridDirections : 0;
    d->directShare = 1.0f;
    // Splits ambient energy equally among the channels: four channels give 0.5 each.
    d->ambientNorm = numAmbient > 0 ? std::sqrt(1.0f / float(numAmbient)) : 0.0f;
    // Transient gain and cap depend on the output: binaurally, steady sound stays entirely
    // ambient, while on loudspeakers at most 80% of the amplitude stays.
    d->transientGain = binaural ? 16.0f : 4.0f;
    d->transientCap = binaural ? 1.0f : 0.8f;
    const size_t bands = size_t(numBands), speakers = size_t(numSpeakers), bins = size_t(numBins);
    // micRe and micIm hold only pointers; spatialSynth points them at the caller's spectra on each
    // call.
    d->micRe = allocZeroed<float*>(size_t(numMics));
    d->micIm = allocZeroed<float*>(size_t(numMics));
    d->gainTable = binaural ? allocChannels(numSpeakers, size_t(kGridDirections)) : nullptr;
    d->smoothedGains = allocChannels(numBands, speakers);
    d->vbapGains = allocZeroed<float>(speakers);
    float** perBand[] = { &d->eqDirect, &d->eqAmbient, &d->micEq, &d->agcGains };
    bool ok = true;
    for (float** field : perBand)
        ok = (*field = allocZeroed<float>(bands)) != nullptr && ok;
    d->normExponents = allocZeroed<float>(size_t(numNormBands));
    d->normInverseExponents = allocZeroed<float>(size_t(numNormBands));
    d->speakerGains = allocChannels(numSpeakers, bands);
    d->directRe = allocZeroed<float>(bins);
    d->directIm = allocZeroed<float>(bins);
    d->ambientMic = allocZeroed<int32_t>(size_t(numAmbient));
    d->peakEnv = allocChannels(numAmbient, bins);
    d->slowEnv = allocChannels(numAmbient, bins);
    if (!ok || !d->micRe || !d->micIm || (binaural && !d->gainTable) || !d->smoothedGains || !d->vbapGains
        || !d->normExponents || !d->normInverseExponents || !d->speakerGains || !d->directRe || !d->directIm
        || !d->ambientMic || !d->peakEnv || !d->slowEnv) {
        // The partly built record is released through the same free routine as a complete one.
        freeSpatialSynthData(d);
        return;
    }
    // Device type 0 selects the first microphone equaliser; any other value selects the second.
    const float* micEq = deviceType == 0 ? PROCESSOR_EQ_MIC_TRELK0 : PROCESSOR_EQ_MIC_TRELK1;
    for (int b = 0; b < numBands; ++b) {
        d->micEq[b] = applyMicEq ? micEq[b] : 1.0f;
        // The microphone equaliser (or 1 when disabled) is folded into the direct and ambient
        // equalisers, which spatialSynth applies.
        d->eqDirect[b] = PROCESSOR_EQ_DIRECT[b] * d->micEq[b];
        d->eqAmbient[b] = PROCESSOR_EQ_AMBIENT[b] * d->micEq[b];
        d->agcGains[b] = 1.0f;
    }
    std::copy(kNormExponents, kNormExponents + numNormBands, d->normExponents);
    std::copy(kNormInverseExponents, kNormInverseExponents + numNormBands, d->normInverseExponents);
    // Ambient channel c starts out reading microphone c.
    for (int c = 0; c < numAmbient; ++c)
        d->ambientMic[c] = c;
    *out = d;
}

void freeSpatialSynthData(SynthesisData* d)
{
    if (!d)
        return;
    std::free(d->micRe);
    std::free(d->micIm);
    // The gain table exists only in binaural mode, so it is freed only then.
    if (d->binaural)
        freeChannels(d->gainTable, d->numSpeakers);
    VBAPfree(d->vbap);
    freeChannels(d->smoothedGains, d->numBands);
    std::free(d->vbapGains);
    float* arrays[] = { d->eqDirect, d->eqAmbient, d->micEq, d->agcGains, d->normExponents,
        d->normInverseExponents, d->directRe, d->directIm };
    for (float* a : arrays)
        std::free(a);
    freeChannels(d->speakerGains, d->numSpeakers);
    std::free(d->ambientMic);
    freeChannels(d->peakEnv, d->numAmbient);
    freeChannels(d->slowEnv, d->numAmbient);
    std::free(d);
}

int initVbapForSynth(SynthesisData* d, const FixedSpacData* f)
{
    if (!d || !f)
        return 1;
    // Any previous handle is released first, so a failed call leaves vbap null rather than stale.
    VBAPfree(d->vbap);
    d->vbap = nullptr;
    const int n = f->numSpeakers;
    // Returns 0 on success and 1 on any failure; the layout must have as many loudspeakers as the
    // record was built for.
    if (n != d->numSpeakers || n < 1)
        return 1;
    // One block holds the azimuths followed by the elevations, in degrees.
    float* angles = static_cast<float*>(std::calloc(size_t(n) * 2, sizeof(float)));
    if (!angles)
        return 1;
    float* elevations = angles + n;
    d->horizontalOnly = 1;
    for (int s = 0; s < n; ++s) {
        angles[s] = degrees(f->speakerAzimuths[s]);
        elevations[s] = degrees(f->speakerElevations[s]);
        // horizontalOnly stays 1 only if every loudspeaker is within 1° of the horizon.
        if (std::fabs(elevations[s]) > 1.0f)
            d->horizontalOnly = 0;
    }
    // Virtual loudspeakers are requested here; see VBAPinit for how they are used.
    VBAPinit(&d->vbap, angles, elevations, n, 1);
    std::free(angles);
    return d->vbap ? 0 : 1;
}

void unInitVbapForSynth(SynthesisData* d)
{
    if (!d)
        return;
    VBAPfree(d->vbap);
    d->vbap = nullptr;
}

void spatialSynth(SynthesisData* d, const SpatialMetaData* md, const FixedSpacData* f,
    const DSPSplitComplex* micSpectra, const float* newGainWeight, const float* oldGainWeight,
    DSPSplitComplex* speakerSpectra, DSPSplitComplex* ambientSpectra, const int32_t* ambientTarget)
{
    for (int m = 0; m < d->numMics; ++m) {
        d->micRe[m] = micSpectra[m].realp;
        d->micIm[m] = micSpectra[m].imagp;
    }
    // Only the bands that the record, the fixed data and this frame's metadata all have are
    // processed.
    const int bands = std::min({ d->numBands, f->numBands, md->entries });
    float directScale[kSpacMaxBands], ambientScale[kSpacMaxBands];
    int bins = 0;
    for (int b = 0; b < bands; ++b) {
        // Band b covers the bins after the previous band's last bin up to its own last bin; bands
        // past the frame's bins give s > e and are skipped.
        const int s = b ? bandEnd(d, f, b - 1) + 1 : 0, e = bandEnd(d, f, b);
        if (s <= e)
            directSignal(d, md, f, b, s, e);
        // bins ends as one past the last bin written, and bounds the transient stage.
        bins = std::max(bins, e + 1);
        panningGains(d, md, b);
        smoothAndNormalise(d, newGainWeight, oldGainWeight, b);
    }
    for (int b = 0; b < bands; ++b) {
        const float r = unitRatio(md->ratio[b]), a = d->agcGains[b], share = d->directShare;
        // Ratio r splits the band between direct and ambient in energy: r = 0.64 gives amplitude
        // factors 0.8 and 0.6. A directShare of 1 leaves both unscaled.
        directScale[b] = std::sqrt(r) * d->eqDirect[b] * a * share;
        ambientScale[b] = d->eqAmbient[b] * std::sqrt(1.0f - r) * d->ambientNorm * a * (2.0f - share);
    }
    for (int sp = 0; sp < d->numSpeakers; ++sp) {
        float *or_ = speakerSpectra[sp].realp, *oi = speakerSpectra[sp].imagp;
        // k runs on across bands, so each bin is written once by the band that contains it; bins
        // past the last band are left as the caller supplied them.
        for (int b = 0, k = 0; b < bands; ++b) {
            const float g = directScale[b] * d->speakerGains[sp][b];
            for (const int e = bandEnd(d, f, b); k <= e; ++k) {
                or_[k] = d->directRe[k] * g;
                oi[k] = d->directIm[k] * g;
            }
        }
    }
    for (int c = 0; c < d->numAmbient; ++c) {
        const int m = d->ambientMic[c];
        float *ar = ambientSpectra[c].realp, *ai = ambientSpectra[c].imagp;
        // An ambient channel mapped to a missing microphone outputs silence in every processed
        // bin.
        const bool valid = m >= 0 && m < d->numMics;
        for (int b = 0, k = 0; b < bands; ++b) {
            const float g = ambientScale[b];
            for (const int e = bandEnd(d, f, b); k <= e; ++k) {
                ar[k] = valid ? d->micRe[m][k] * g : 0.0f;
                ai[k] = valid ? d->micIm[m][k] * g : 0.0f;
            }
        }
    }
    // Runs last because it reads the finished ambient spectra and adds to the loudspeaker spectra
    // built above.
    moveTransients(d, speakerSpectra, ambientSpectra, ambientTarget, bins);
}
