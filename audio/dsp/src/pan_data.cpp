// Direct-sound panning onto the virtual loudspeakers by table lookup, with per-band p-norm
// renormalisation of the triplet gains at low frequencies.
#include <dsp/pan_data.h>

#include <dsp/band_tables.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr int kBands = kSpatialBands;
constexpr const int32_t* kBandLimits = kSpatialBandLimits;

// Truncation of an index that may be out of any range: NaN reads as 0, and values beyond int
// are limited first so the cast is defined.
int truncateIndex(float value)
{
    // Truncates toward zero, so 3.7 gives 3 and -0.5 gives 0; 1e12 is first limited to 1e9.
    if (std::isnan(value))
        return 0;
    return int(std::clamp(value, -1e9f, 1e9f));
}

constexpr float kTwoPi = 6.2831855f;

// Direction k's loudspeakers with a positive table gain (three at most in a VBAP table) into
// activeSpeakers, and the normalisation factor 1 / (Σ T^p)^(1/p) of each normalised band; both kept
// for the next source in that direction. Returns the loudspeaker count. The others' band gains are
// zero and add nothing.
int prepareDirection(PanData* d, int k, const float** norms)
{
    // Each direction has its own row of numNormBands factors in normCache.
    float* row = d->normCache + size_t(k) * size_t(d->numNormBands);
    *norms = row;
    const uint8_t cached = d->speakerCount[k];
    // 0xff marks a direction whose speakers are not cached yet; init sets every direction to it.
    if (cached != 0xff) {
        for (int a = 0; a < cached; ++a)
            d->activeSpeakers[a] = d->speakerCache[size_t(k) * kPanCachedSpeakers + size_t(a)];
        return cached;
    }
    int active = 0;
    // activeSpeakers is one shared scratch array, rewritten by every call, so the list returned
    // through panDirectionSpeakers holds only until the next lookup.
    for (int s = 0; s < d->numSpeakers; ++s)
        if (d->gainTable[s][k] > 0.0f)
            d->activeSpeakers[active++] = s;
    for (int b = 0; b < d->numNormBands; ++b) {
        const double p = d->normExponents[b];
        double sum = 0.0;
        for (int a = 0; a < active; ++a)
            sum += std::pow(double(d->gainTable[d->activeSpeakers[a]][k]), p);
        // The tiny constant keeps the factor finite when no speaker is active. With gains 0.6 and
        // 0.8, p = 2 and an inverse of 0.5, the sum is 1 and the factor is 1.
        row[b] = float(1.0 / std::pow(sum + 1.17549435e-35, double(d->normInverseExponents[b])));
    }
    // A direction with too many speakers, or a table with more than 256 speakers, is not cached,
    // so it is scanned again on every call, although its norm row is still rewritten.
    if (active <= kPanCachedSpeakers && d->numSpeakers <= 256) {
        for (int a = 0; a < active; ++a)
            d->speakerCache[size_t(k) * kPanCachedSpeakers + size_t(a)] = uint8_t(d->activeSpeakers[a]);
        d->speakerCount[k] = uint8_t(active);
    }
    return active;
}

} // namespace

int panDirectionIndex(float azimuth, float elevation, int numDirections)
{
    float a = std::isnan(azimuth) ? 0.0f : azimuth;
    // Only one 2π is added, so azimuths below -2π stay negative and fall back to index 0 through
    // the range check below.
    if (a < 0.0f)
        a += kTwoPi;
    int ai = truncateIndex((a + 0.01727876f) * 28.647888f);
    // Index 180 wraps onto 0.
    if (ai == 180)
        ai = 0;
    const float e = std::isnan(elevation) ? 0.0f : elevation;
    const int ei = truncateIndex((e + 1.5707964f + 0.0434587f) * 11.459156f);
    const long long k = (long long)ei * 180 + ai;
    // With azimuth 0 and elevation 0, ai = trunc(0.495) = 0 and ei = trunc(18.498) = 18, so k =
    // 3240. Any index outside [0, numDirections) becomes 0.
    return k < 0 || k >= numDirections ? 0 : int(k);
}

int panDirectionSpeakers(PanData* d, int k, const int32_t** speakers, const float** norms)
{
    const int active = prepareDirection(d, k, norms);
    *speakers = d->activeSpeakers;
    return active;
}

void initPanData(
    PanData** out, int numSpeakers, int fftSize, int numBands, int numNormBands, int numDirections)
{
    assert(out);
    *out = nullptr;
    // numBands must equal kSpatialBands and fftSize / 2 must equal the last band limit.
    // numNormBands must be below numBands, so panSources can always read the first unnormalised
    // band.
    if (numSpeakers < 0 || numBands != kBands || fftSize / 2 != kBandLimits[kBands - 1] || numNormBands < 0
        || numNormBands > kNormBands || numNormBands >= numBands || numDirections < 1)
        return;
    auto* d = allocZeroed<PanData>(1);
    if (!d)
        return;
    d->numSpeakers = numSpeakers;
    d->fftSize = fftSize;
    d->numBands = numBands;
    d->numNormBands = numNormBands;
    d->numDirections = numDirections;
    d->gainTable = allocChannels(numSpeakers, size_t(numDirections));
    d->speakerBandGains = allocChannels(numSpeakers, size_t(numBands));
    d->normExponents = allocZeroed<float>(size_t(numNormBands));
    d->normInverseExponents = allocZeroed<float>(size_t(numNormBands));
    d->bandLimits = allocZeroed<int32_t>(size_t(numBands));
    d->activeSpeakers = allocZeroed<int32_t>(size_t(numSpeakers));
    // At least one float per direction is allocated, even with no normalised bands.
    d->normCache = allocZeroed<float>(size_t(numDirections) * size_t(std::max(numNormBands, 1)));
    d->speakerCache = allocZeroed<uint8_t>(size_t(numDirections) * kPanCachedSpeakers);
    d->speakerCount = allocZeroed<uint8_t>(size_t(numDirections));
    if (!d->gainTable || !d->speakerBandGains || !d->normExponents || !d->normInverseExponents
        || !d->bandLimits || !d->activeSpeakers || !d->normCache || !d->speakerCache || !d->speakerCount) {
        freePanData(d);
        return;
    }
    std::copy(kBandLimits, kBandLimits + kBands, d->bandLimits);
    std::copy(kNormExponents, kNormExponents + numNormBands, d->normExponents);
    std::copy(kNormInverseExponents, kNormInverseExponents + numNormBands, d->normInverseExponents);
    std::memset(d->speakerCount, 0xff, size_t(numDirections));
    *out = d;
}

void freePanData(PanData* d)
{
    if (!d)
        return;
    freeChannels(d->gainTable, d->numSpeakers);
    freeChannels(d->speakerBandGains, d->numSpeakers);
    std::free(d->normExponents);
    std::free(d->normInverseExponents);
    std::free(d->bandLimits);
    std::free(d->activeSpeakers);
    std::free(d->normCache);
    std::free(d->speakerCache);
    std::free(d->speakerCount);
    std::free(d);
}

// All speaker spectra are cleared, and then each source is added into its direction's active
// speakers only. Bands below numNormBands use the direction's normalisation factor; the remaining
// bands use the raw table gain.
void panSources(PanData* d, const DSPSplitComplex* inputSpectra, int numInputs,
    DSPSplitComplex* speakerSpectra, const float* azimuths, const float* elevations, const float* directGains,
    const float* bandGains)
{
    const int bins = d->fftSize / 2 + 1;
    const size_t binBytes = size_t(bins) * sizeof(float);
    for (int s = 0; s < d->numSpeakers; ++s) {
        std::memset(speakerSpectra[s].realp, 0, binBytes);
        std::memset(speakerSpectra[s].imagp, 0, binBytes);
    }
    for (int i = 0; i < numInputs; ++i) {
        const float g = directGains[i];
        const int k = panDirectionIndex(azimuths[i], elevations[i], d->numDirections);
        const float* norms = nullptr;
        const int active = prepareDirection(d, k, &norms);
        for (int b = 0; b < d->numNormBands; ++b) {
            const float norm = norms[b];
            for (int a = 0; a < active; ++a) {
                const int s = d->activeSpeakers[a];
                // Only the active speakers' gains are written; the other rows keep older values,
                // but no loop reads them for this source.
                d->speakerBandGains[s][b] = d->gainTable[s][k] * norm * g * bandGains[b];
            }
        }
        for (int a = 0; a < active; ++a) {
            const int s = d->activeSpeakers[a];
            for (int b = d->numNormBands; b < d->numBands; ++b)
                d->speakerBandGains[s][b] = d->gainTable[s][k] * g * bandGains[b];
        }

        const float* __restrict inRe = inputSpectra[i].realp;
        const float* __restrict inIm = inputSpectra[i].imagp;
        for (int a = 0; a < active; ++a) {
            const int s = d->activeSpeakers[a];
            const float* gains = d->speakerBandGains[s];
            // A speaker whose first unnormalised band gain is zero, negative or NaN gets nothing
            // from this source.
            if (!(gains[d->numNormBands] > 0.0f))
                continue;
            float* __restrict outRe = speakerSpectra[s].realp;
            float* __restrict outIm = speakerSpectra[s].imagp;
            int n = 0;
            // bandLimits[b] is the last bin of band b, inclusive, clamped to the top bin, so n
            // walks every bin exactly once.
            for (int b = 0; b < d->numBands && n < bins; ++b) {
                const float gb = gains[b];
                const int last = std::min(int(d->bandLimits[b]), bins - 1);
                for (; n <= last; ++n) {
                    outRe[n] += inRe[n] * gb;
                    outIm[n] += inIm[n] * gb;
                }
            }
        }
    }
}
