// Direct and ambient parts of every input rendered straight into the ear pair.
#include <dsp/binaural_ears.h>

#include <dsp/amb_synth.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/kernel_alloc.h>
#include <dsp/pan_data.h>
#include <dsp/spatial_metadata.h>

#include "ear_ambient.h"
#include "ear_loops.h"
#include "ear_shared.h"
#include "sine_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

using namespace dsp_internal;

namespace {

// panSources leaves out a loudspeaker whose gain above the normalised bands is not positive.
bool takesSource(const PanData* pan, int speaker, int k, float gain, const float* bandGains)
{
    // The gain tested is that of band numNormBands, the first band after the normalised ones; a
    // zero or negative product excludes the loudspeaker.
    return pan->gainTable[speaker][k] * gain * bandGains[pan->numNormBands] > 0.0f;
}

// Slot `slot` of input i: the HRTFs of direction k's loudspeakers that take the source, each
// weighted by its table gain.
void combineHrtfs(BinauralEarsData* d, int slot, int k, const int32_t* speakers, int active, float gain,
    const float* bandGains)
{
    // combineSources holds four rows of `active` pointers (left real, left imaginary, right real,
    // right imaginary); each row is filled only up to count, the number of loudspeakers taking the
    // source.
    const ConvToBinData* hrtf = d->hrtf;
    int count = 0;
    for (int a = 0; a < active; ++a) {
        const int s = speakers[a];
        if (!takesSource(d->pan, s, k, gain, bandGains))
            continue;
        d->combineGains[count] = d->pan->gainTable[s][k];
        // Each weight pointer points at its own gain, the form mixChannels takes its weights in.
        d->combineWeights[count] = d->combineGains + count;
        const DSPSplitComplex* parts[] = { &hrtf->leftFilters[s], &hrtf->rightFilters[s] };
        for (int e = 0; e < 2; ++e) {
            // Row index 2e + part: e = 0 fills rows 0 and 1 with the left filter, e = 1 fills rows
            // 2 and 3 with the right filter.
            d->combineSources[(2 * e) * active + count] = parts[e]->realp;
            d->combineSources[(2 * e + 1) * active + count] = parts[e]->imagp;
        }
        ++count;
    }
    float* outputs[] = { d->combinedLeft[slot].realp, d->combinedLeft[slot].imagp,
        d->combinedRight[slot].realp, d->combinedRight[slot].imagp };
    // Each of the four rows is mixed into one output of hop + 1 bins.
    for (int o = 0; o < 4; ++o)
        mixChannels(d->combineSources + o * active, d->combineWeights, count, outputs + o, 1, d->hop + 1);
}

// Picks input i's slot for direction key (-1: not kept), filling it unless it already holds that
// direction. The last frame's slot stays untouched while its overlap still sounds.
int chooseSlot(BinauralEarsData* d, int i, int64_t key, bool keepLast, int k, const int32_t* speakers,
    int active, float gain, const float* bandGains)
{
    // Input i owns slots 2i and 2i + 1 with a key each; a key of -1 never matches, so such a
    // direction is recombined every frame.
    const int last = d->lastSlot[i];
    int64_t* keys = d->slotKeys + 2 * i;
    if (key >= 0 && keys[last] == key)
        return last;
    if (key >= 0 && keys[1 - last] == key)
        return 1 - last;
    // With a live overlap the other slot is filled, keeping the last slot's HRTF sum for that
    // overlap; otherwise the last slot is reused.
    const int slot = keepLast ? 1 - last : last;
    combineHrtfs(d, 2 * i + slot, k, speakers, active, gain, bandGains);
    keys[slot] = key;
    return slot;
}

// Input i's direct part of this frame: one inverse STFT, then through its direction's HRTF sum.
// A change of direction sends the last frame's overlap through the last direction's sum.
void renderDirectInput(BinauralEarsData* d, const EarSources& src, int i, int& terms)
{
    PanData* pan = d->pan;
    const int hop = d->hop, bins = hop + 1, nnb = pan->numNormBands;
    const float g = src.directGains[i];
    const float* bandGains = src.bandGains;
    // k is the direction index of this frame's azimuth and elevation; its active loudspeakers and
    // band norms come from panDirectionSpeakers.
    const int k = panDirectionIndex(src.azimuths[i], src.elevations[i], pan->numDirections);
    const int32_t* speakers = nullptr;
    const float* norms = nullptr;
    const int active = panDirectionSpeakers(pan, k, &speakers, &norms);
    uint64_t mask = 0;
    // Bit a marks active loudspeaker a as taking the source; indices past 63 share bit 63, but the
    // mask only enters the key when active is at most 32.
    for (int a = 0; a < active; ++a)
        if (takesSource(pan, speakers[a], k, g, bandGains))
            mask |= uint64_t(1) << std::min(a, 63);
    // The input sounds only when some loudspeaker takes it and its spectrum is not silent.
    const bool live = mask != 0 && !silentSpectrum(src.spectra[i], bins);
    const bool overlapLive = d->directLive[i] != 0;
    const int last = d->lastSlot[i];
    float* __restrict overlap = d->directOverlap[i];
    DSPSplitComplex* spectra = d->directSpectra + 2 * i;
    // directLive is updated before the early return, so an overlap flushed below is not flushed
    // again next frame.
    d->directLive[i] = live ? 1 : 0;
    if (!live) {
        // A silent frame still sends a live overlap through the last slot's sum, so the previous
        // frame's tail is not cut off.
        if (overlapLive) {
            std::memcpy(d->padded, overlap, size_t(hop) * sizeof(float));
            transformPadded(d, spectra[1]);
            addTerm(d, terms, spectra[1], d->combinedLeft[2 * i + last], d->combinedRight[2 * i + last]);
        }
        return;
    }
    // Bands below numNormBands are also scaled by the direction's norms; later bands get only the
    // input gain and band gain.
    weightBands(
        src.spectra[i], pan->bandLimits, pan->numBands, bins,
        [&](int b) { return b < nnb ? norms[b] * g * bandGains[b] : g * bandGains[b]; }, d->work);
    ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
    // Example key: k = 5 with loudspeakers 0 and 2 taking the source gives 5 * 2^32 + 5.
    const int64_t key = active <= 32 ? int64_t(k) << 32 | int64_t(mask) : -1;
    const int slot = chooseSlot(d, i, key, overlapLive, k, speakers, active, g, bandGains);
    const float* __restrict frame = d->frame;
    const float* __restrict window = d->window;
    float* __restrict padded = d->padded;
    // When the slot is unchanged, the overlap joins this frame's first half and one transform and
    // term serve both; otherwise the overlap gets its own term with the last slot.
    const bool joined = overlapLive && slot == last;
    for (int n = 0; n < hop; ++n)
        padded[n] = frame[n] * window[n] + (joined ? overlap[n] : 0.0f);
    transformPadded(d, spectra[0]);
    addTerm(d, terms, spectra[0], d->combinedLeft[2 * i + slot], d->combinedRight[2 * i + slot]);
    if (overlapLive && !joined) {
        std::memcpy(padded, overlap, size_t(hop) * sizeof(float));
        transformPadded(d, spectra[1]);
        addTerm(d, terms, spectra[1], d->combinedLeft[2 * i + last], d->combinedRight[2 * i + last]);
    }
    // The windowed second half of the frame becomes the overlap added to the next frame's first
    // half.
    for (int n = 0; n < hop; ++n)
        overlap[n] = frame[hop + n] * window[hop + n];
    // Recorded after rendering, so the next frame's chooseSlot knows which slot its overlap
    // belongs to.
    d->lastSlot[i] = uint8_t(slot);
}

// Inverse-transforms one ear's sum and writes a hop with the last overlap (no transform when no
// term was added: the sum is zero).
void finishEar(BinauralEarsData* d, DSPSplitComplex& sum, float* overlap, float* out, bool silent)
{
    const int hop = d->hop;
    // Example: fftSize 1024 gives a scale of 1 / 2048.
    const float scale = static_cast<float>(0.5 / static_cast<double>(d->fftSize));
    // With no terms the sum holds nothing new, so only the saved overlap is played out and then
    // cleared.
    if (silent) {
        for (int k = 0; k < hop; ++k)
            out[k] = overlap[k] * scale;
        std::memset(overlap, 0, size_t(hop) * sizeof(float));
        return;
    }
    ifftExecute(d->fft, sum.realp, sum.imagp, d->frame);
    for (int k = 0; k < hop; ++k) {
        // The first half plus the saved overlap is output; the unscaled second half is kept for
        // the next call, since scale is applied on output.
        out[k] = (d->frame[k] + overlap[k]) * scale;
        overlap[k] = d->frame[hop + k];
    }
}

// Checks that the shared parts agree with the sizes given at init, e.g. a decorrelator fftSize of
// 2048 with hop 512 needs at least 5 partitions.
bool sizesMatch(const BinauralEarsData* d, const PanData* pan, const ConvToBinData* hrtf,
    const AmbSynthData* ambient, const DecorrData* decorrelators)
{
    if (pan->fftSize != d->fftSize || hrtf->hop != d->hop || ambient->numAmbient < d->numAmbient
        || decorrelators->decorrelators < d->numAmbient || decorrelators->hop != d->hop
        || decorrelators->fftSize / d->hop + 1 > d->ambientPart->partitions
        || pan->numSpeakers > hrtf->loudspeakers)
        return false;
    // Every ambient channel's target loudspeaker must have an HRTF pair.
    for (int c = 0; c < d->numAmbient; ++c)
        if (decorrelators->targetMap[c] < 0 || decorrelators->targetMap[c] >= hrtf->loudspeakers)
            return false;
    return true;
}

} // namespace

void initBinauralEarsData(
    BinauralEarsData** out, int numInputs, int numAmbient, int fftSize, int hop, int decorrelatorFftSize)
{
    assert(out);
    *out = nullptr;
    // fftSize must be exactly two hops, and the decorrelator FFT size a whole multiple of the hop.
    if (numInputs < 0 || numAmbient < 0 || !isPowerOfTwo(fftSize) || fftSize != 2 * hop
        || decorrelatorFftSize < hop || decorrelatorFftSize % hop != 0)
        return;
    auto* d = allocZeroed<BinauralEarsData>(1);
    if (!d)
        return;
    // Whole vectors of 16 values, so the terms' sums need no scalar tail.
    const int spectrumBins = (hop + 1 + 15) / 16 * 16;
    const size_t bins = size_t(spectrumBins), h = size_t(hop), inputs = size_t(numInputs);
    d->numInputs = numInputs;
    d->numAmbient = numAmbient;
    d->fftSize = fftSize;
    d->hop = hop;
    d->spectrumBins = spectrumBins;
    fftCreate(&d->fft, fftSize);
    d->window = allocZeroed<float>(size_t(fftSize));
    d->frame = allocZeroed<float>(size_t(fftSize));
    d->padded = allocZeroed<float>(size_t(fftSize));
    bool ok = allocSplit(d->work, bins) && allocSplit(d->left, bins) && allocSplit(d->right, bins);
    d->directOverlap = allocChannels(numInputs, h);
    d->directLive = allocZeroed<uint8_t>(inputs);
    d->combinedLeft = allocSplits(2 * numInputs, bins);
    d->combinedRight = allocSplits(2 * numInputs, bins);
    d->slotKeys = allocZeroed<int64_t>(2 * inputs);
    d->lastSlot = allocZeroed<uint8_t>(inputs);
    d->directSpectra = allocSplits(2 * numInputs, bins);
    initEarAmbient(
        &d->ambientPart, numInputs, numAmbient, fftSize, hop, decorrelatorFftSize / hop + 1, spectrumBins);
    d->leftOverlap = allocZeroed<float>(h);
    d->rightOverlap = allocZeroed<float>(h);
    // Two terms per input (this frame, plus a separately sent overlap) besides the ambient part's
    // maximum.
    d->maxTerms = 2 * numInputs + (d->ambientPart ? earAmbientMaxTerms(d->ambientPart) : 0);
    d->terms = allocZeroed<EarTerm>(size_t(d->maxTerms));
    ok = ok && d->fft && d->window && d->frame && d->padded && d->directOverlap && d->directLive
        && d->combinedLeft && d->combinedRight && d->slotKeys && d->lastSlot && d->directSpectra
        && d->ambientPart && d->leftOverlap && d->rightOverlap && d->terms;
    if (!ok) {
        freeBinauralEarsData(d);
        return;
    }
    // The synthesis window of the STFT, 1/(2N) included, value for value.
    const double scale = 0.5 / static_cast<double>(fftSize);
    for (int k = 0; k < fftSize; ++k)
        d->window[k] = static_cast<float>(sineWindowValue(k, fftSize) * scale);
    // -1 marks both slots of every input as empty.
    std::fill(d->slotKeys, d->slotKeys + 2 * inputs, int64_t(-1));
    *out = d;
}

int prepareBinauralEars(BinauralEarsData* d, PanData* pan, const ConvToBinData* hrtf,
    const AmbSynthData* ambient, DecorrData* decorrelators)
{
    // On a size mismatch 1 is returned and the stored pointers keep their earlier values.
    if (!sizesMatch(d, pan, hrtf, ambient, decorrelators))
        return 1;
    d->pan = pan;
    d->hrtf = hrtf;
    d->ambient = ambient;
    const size_t speakers = size_t(pan->numSpeakers);
    // The per-loudspeaker scratch is rebuilt on every call, sized for this pan's loudspeaker count
    // with four source pointers per loudspeaker.
    std::free(d->combineSources);
    std::free(d->combineWeights);
    std::free(d->combineGains);
    d->combineSources = allocZeroed<const float*>(4 * speakers);
    d->combineWeights = allocZeroed<const float*>(speakers);
    d->combineGains = allocZeroed<float>(speakers);
    if (!d->combineSources || !d->combineWeights || !d->combineGains)
        return 1;
    // On success the result is that of the ambient part's preparation.
    return prepareEarAmbient(d, decorrelators);
}

void renderBinauralEars(BinauralEarsData* d, const EarSources& sources, float* left, float* right)
{
    // Terms are counted afresh each frame; direct inputs add theirs before the ambient part.
    int terms = 0;
    for (int i = 0; i < d->numInputs; ++i) {
        // Inputs at or beyond sources.count are not rendered in this frame.
        if (i < sources.count) {
            renderDirectInput(d, sources, i, terms);
        } else if (d->directLive[i]) {
            // An input left out of this frame stops; its overlap is dropped.
            d->directLive[i] = 0;
        }
    }
    renderEarAmbient(d, sources, terms);
    // All terms of the frame are summed into the left and right spectra before the two inverse
    // transforms.
    accumulateEarTerms(d->terms, terms, d->left, d->right, d->spectrumBins);
    // A frame with no terms takes the silent path in both ears.
    finishEar(d, d->left, d->leftOverlap, left, terms == 0);
    finishEar(d, d->right, d->rightOverlap, right, terms == 0);
}

void freeBinauralEarsData(BinauralEarsData* d)
{
    // A null pointer is accepted, so init can call this on its failure path.
    if (!d)
        return;
    fftFree(d->fft);
    std::free(d->window);
    std::free(d->frame);
    std::free(d->padded);
    freeSplit(d->work);
    freeSplit(d->left);
    freeSplit(d->right);
    freeChannels(d->directOverlap, d->numInputs);
    std::free(d->directLive);
    freeSplits(d->combinedLeft, 2 * d->numInputs);
    freeSplits(d->combinedRight, 2 * d->numInputs);
    std::free(d->slotKeys);
    std::free(d->lastSlot);
    freeSplits(d->directSpectra, 2 * d->numInputs);
    freeEarAmbient(d->ambientPart);
    std::free(d->leftOverlap);
    std::free(d->rightOverlap);
    std::free(d->terms);
    std::free(d->combineSources);
    std::free(d->combineWeights);
    std::free(d->combineGains);
    std::free(d);
}
