// Direct and ambient parts of every input rendered straight into the ear pair.
#include <dsp/binaural_ears.h>

#include <dsp/amb_synth.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/pan_data.h>
#include <dsp/spatial_metadata.h>

#include "dsp_alloc.h"
#include "dsp_vector.h"
#include "ear_loops.h"
#include "sine_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

using namespace dsp_internal;

namespace {

bool silentSpectrum(const DSPSplitComplex& x, int bins)
{
    return isSilent(x.realp, bins) && isSilent(x.imagp, bins);
}

// out = x with band b's bins scaled by gain(b); bins past the last band read 0.
template <typename Gain>
void weightBands(
    const DSPSplitComplex& x, const int32_t* limits, int bands, int bins, Gain gain, DSPSplitComplex& out)
{
    const float* __restrict inRe = x.realp;
    const float* __restrict inIm = x.imagp;
    float* __restrict outRe = out.realp;
    float* __restrict outIm = out.imagp;
    int n = 0;
    for (int b = 0; b < bands && n < bins; ++b) {
        const float g = gain(b);
        const int last = std::min(int(limits[b]), bins - 1);
        for (; n <= last; ++n) {
            outRe[n] = inRe[n] * g;
            outIm[n] = inIm[n] * g;
        }
    }
    for (; n < bins; ++n)
        outRe[n] = outIm[n] = 0.0f;
}

void addTerm(BinauralEarsData* d, int& count, const DSPSplitComplex& x, const DSPSplitComplex& left,
    const DSPSplitComplex& right)
{
    assert(count < d->maxTerms);
    d->terms[count++] = { x.realp, x.imagp, left.realp, left.imagp, right.realp, right.imagp };
}

// The first hop of the padded frame (its second half stays zero) into spectrum.
void transformPadded(BinauralEarsData* d, DSPSplitComplex& spectrum)
{
    fftExecute(d->fft, d->padded, spectrum.realp, spectrum.imagp);
}

// panSources leaves out a loudspeaker whose gain above the normalised bands is not positive.
bool takesSource(const PanData* pan, int speaker, int k, float gain, const float* bandGains)
{
    return pan->gainTable[speaker][k] * gain * bandGains[pan->numNormBands] > 0.0f;
}

// Slot `slot` of input i: the HRTFs of direction k's loudspeakers that take the source, each
// weighted by its table gain.
void combineHrtfs(BinauralEarsData* d, int slot, int k, const int32_t* speakers, int active, float gain,
    const float* bandGains)
{
    const ConvToBinData* hrtf = d->hrtf;
    int count = 0;
    for (int a = 0; a < active; ++a) {
        const int s = speakers[a];
        if (!takesSource(d->pan, s, k, gain, bandGains))
            continue;
        d->combineGains[count] = d->pan->gainTable[s][k];
        d->combineWeights[count] = d->combineGains + count;
        const DSPSplitComplex* parts[] = { &hrtf->leftFilters[s], &hrtf->rightFilters[s] };
        for (int e = 0; e < 2; ++e) {
            d->combineSources[(2 * e) * active + count] = parts[e]->realp;
            d->combineSources[(2 * e + 1) * active + count] = parts[e]->imagp;
        }
        ++count;
    }
    float* outputs[] = { d->combinedLeft[slot].realp, d->combinedLeft[slot].imagp,
        d->combinedRight[slot].realp, d->combinedRight[slot].imagp };
    for (int o = 0; o < 4; ++o)
        mixChannels(d->combineSources + o * active, d->combineWeights, count, outputs + o, 1, d->hop + 1);
}

// Picks input i's slot for direction key (-1: not kept), filling it unless it already holds that
// direction. The last frame's slot stays untouched while its overlap still sounds.
int chooseSlot(BinauralEarsData* d, int i, int64_t key, bool keepLast, int k, const int32_t* speakers,
    int active, float gain, const float* bandGains)
{
    const int last = d->lastSlot[i];
    int64_t* keys = d->slotKeys + 2 * i;
    if (key >= 0 && keys[last] == key)
        return last;
    if (key >= 0 && keys[1 - last] == key)
        return 1 - last;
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
    const int k = panDirectionIndex(src.azimuths[i], src.elevations[i], pan->numDirections);
    const int32_t* speakers = nullptr;
    const float* norms = nullptr;
    const int active = panDirectionSpeakers(pan, k, &speakers, &norms);
    uint64_t mask = 0;
    for (int a = 0; a < active; ++a)
        if (takesSource(pan, speakers[a], k, g, bandGains))
            mask |= uint64_t(1) << std::min(a, 63);
    const bool live = mask != 0 && !silentSpectrum(src.spectra[i], bins);
    const bool overlapLive = d->directLive[i] != 0;
    const int last = d->lastSlot[i];
    float* __restrict overlap = d->directOverlap[i];
    DSPSplitComplex* spectra = d->directSpectra + 2 * i;
    d->directLive[i] = live ? 1 : 0;
    if (!live) {
        if (overlapLive) {
            std::memcpy(d->padded, overlap, size_t(hop) * sizeof(float));
            transformPadded(d, spectra[1]);
            addTerm(d, terms, spectra[1], d->combinedLeft[2 * i + last], d->combinedRight[2 * i + last]);
        }
        return;
    }
    weightBands(
        src.spectra[i], pan->bandLimits, pan->numBands, bins,
        [&](int b) { return b < nnb ? norms[b] * g * bandGains[b] : g * bandGains[b]; }, d->work);
    ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
    const int64_t key = active <= 32 ? int64_t(k) << 32 | int64_t(mask) : -1;
    const int slot = chooseSlot(d, i, key, overlapLive, k, speakers, active, g, bandGains);
    const float* __restrict frame = d->frame;
    const float* __restrict window = d->window;
    float* __restrict padded = d->padded;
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
    for (int n = 0; n < hop; ++n)
        overlap[n] = frame[hop + n] * window[hop + n];
    d->lastSlot[i] = uint8_t(slot);
}

// Each input's ambient part of this frame, synthesised once, with its spreading weights.
void synthesiseAmbientInputs(BinauralEarsData* d, const EarSources& src)
{
    const PanData* pan = d->pan;
    const AmbSynthData* amb = d->ambient;
    const int hop = d->hop, bins = hop + 1, channels = d->numAmbient;
    for (int i = 0; i < d->numInputs; ++i) {
        const bool live
            = i < src.count && src.ambientGains[i] != 0.0f && !silentSpectrum(src.spectra[i], bins);
        d->ambientLive[i] = live ? 1 : 0;
        if (!live)
            continue;
        weightBands(
            src.spectra[i], pan->bandLimits, pan->numBands, bins, [&](int b) { return src.bandGains[b]; },
            d->work);
        ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
        const float* __restrict frame = d->frame;
        const float* __restrict window = d->window;
        float* __restrict half = d->ambientHalf[i];
        float* __restrict next = d->ambientNext[i];
        for (int n = 0; n < hop; ++n) {
            half[n] = frame[n] * window[n];
            next[n] = frame[hop + n] * window[hop + n];
        }
        const float ag = src.ambientGains[i];
        float* weights = d->weights + size_t(i) * size_t(channels);
        for (int c = 0; c < channels; ++c)
            weights[c] = ((src.x[i] * amb->dirX[c] + src.y[i] * amb->dirY[c] + src.z[i] * amb->dirZ[c]) * 0.5f
                             + 0.5f)
                * ag;
    }
}

// Input i's spreading weights are the last frame's, bit for bit.
bool sameWeights(const BinauralEarsData* d, int i)
{
    const size_t row = size_t(i) * size_t(d->numAmbient);
    return std::memcmp(d->weights + row, d->previousWeights + row, size_t(d->numAmbient) * sizeof(float))
        == 0;
}

// Signals of this frame's ambient mix: each input's half with its weights and its last overlap
// with the last weights. Returns the count, and through joinable how many remain when the two of
// an input whose weights did not change are taken as one.
int gatherAmbientSignals(BinauralEarsData* d, int& joinable)
{
    const size_t channels = size_t(d->numAmbient);
    int count = 0;
    joinable = 0;
    for (int i = 0; i < d->numInputs; ++i) {
        const bool half = d->ambientLive[i] != 0, overlap = d->ambientOverlapLive[i] != 0;
        if (half) {
            d->mixSources[count] = d->ambientHalf[i];
            d->mixWeights[count++] = d->weights + size_t(i) * channels;
        }
        if (overlap) {
            d->mixSources[count] = d->ambientOverlap[i];
            d->mixWeights[count++] = d->previousWeights + size_t(i) * channels;
        }
        joinable += half && overlap && sameWeights(d, i) ? 1 : int(half) + int(overlap);
    }
    return count;
}

// Mixes the gathered signals per channel, then one transform per channel into history slot `slot`.
void mixAmbientSignals(BinauralEarsData* d, int count, int slot)
{
    mixChannels(d->mixSources, d->mixWeights, count, d->ambientFrames, d->numAmbient, d->hop);
    for (int c = 0; c < d->numAmbient; ++c) {
        DSPSplitComplex& spectrum = d->history[size_t(c) * size_t(d->partitions) + size_t(slot)];
        fftExecute(d->fft, d->ambientFrames[c], spectrum.realp, spectrum.imagp);
    }
}

// One transform per input signal (half and overlap joined where the weights did not change), then
// the spectra mixed per channel into history slot `slot`: fewer transforms than channels.
void mixAmbientSpectra(BinauralEarsData* d, int slot)
{
    const int hop = d->hop, bins = hop + 1, channels = d->numAmbient;
    int count = 0;
    auto transform = [&](const float* a, const float* b, const float* weights) {
        for (int k = 0; k < hop; ++k)
            d->padded[k] = b ? a[k] + b[k] : a[k];
        DSPSplitComplex& spectrum = d->sourceSpectra[count];
        transformPadded(d, spectrum);
        d->mixSources[count] = spectrum.realp;
        d->mixSpectraIm[count] = spectrum.imagp;
        d->mixWeights[count++] = weights;
    };
    for (int i = 0; i < d->numInputs; ++i) {
        const bool half = d->ambientLive[i] != 0, overlap = d->ambientOverlapLive[i] != 0;
        const float* weights = d->weights + size_t(i) * size_t(channels);
        if (half && overlap && sameWeights(d, i)) {
            transform(d->ambientHalf[i], d->ambientOverlap[i], weights);
            continue;
        }
        if (half)
            transform(d->ambientHalf[i], nullptr, weights);
        if (overlap)
            transform(d->ambientOverlap[i], nullptr, d->previousWeights + size_t(i) * size_t(channels));
    }
    for (int c = 0; c < channels; ++c) {
        DSPSplitComplex& spectrum = d->history[size_t(c) * size_t(d->partitions) + size_t(slot)];
        d->mixOutputs[c] = spectrum.realp;
        d->mixOutputsIm[c] = spectrum.imagp;
    }
    mixChannels(d->mixSources, d->mixWeights, count, d->mixOutputs, channels, bins);
    mixChannels(d->mixSpectraIm, d->mixWeights, count, d->mixOutputsIm, channels, bins);
}

// Every ambient channel through its decorrelator and its loudspeaker's HRTFs, as merged
// partitioned filters over the channel's last spectra. The channels' new spectra come from
// mixing signals or spectra, whichever takes fewer transforms.
void renderAmbient(BinauralEarsData* d, const EarSources& src, int& terms)
{
    synthesiseAmbientInputs(d, src);
    const int parts = d->partitions, head = (d->historyHead + parts - 1) % parts;
    d->historyHead = head;
    int joinable = 0;
    const int count = gatherAmbientSignals(d, joinable);
    if (count > 0 && joinable < d->numAmbient)
        mixAmbientSpectra(d, head);
    else if (count > 0)
        mixAmbientSignals(d, count, head);
    for (int c = 0; c < d->numAmbient; ++c) {
        const size_t row = size_t(c) * size_t(parts);
        d->historyLive[row + size_t(head)] = count > 0 ? 1 : 0;
        for (int p = 0; p < d->mergedCount[c]; ++p) {
            const size_t slot = row + size_t((head + p) % parts);
            if (d->historyLive[slot])
                addTerm(d, terms, d->history[slot], d->mergedLeft[row + size_t(p)],
                    d->mergedRight[row + size_t(p)]);
        }
    }
    // This frame's second halves and weights serve the next frame.
    for (int i = 0; i < d->numInputs; ++i) {
        std::swap(d->ambientOverlap[i], d->ambientNext[i]);
        d->ambientOverlapLive[i] = d->ambientLive[i];
    }
    std::swap(d->weights, d->previousWeights);
}

// Inverse-transforms one ear's sum and writes a hop with the last overlap (no transform when no
// term was added: the sum is zero).
void finishEar(BinauralEarsData* d, DSPSplitComplex& sum, float* overlap, float* out, bool silent)
{
    const int hop = d->hop;
    const float scale = static_cast<float>(0.5 / static_cast<double>(d->fftSize));
    if (silent) {
        for (int k = 0; k < hop; ++k)
            out[k] = overlap[k] * scale;
        std::memset(overlap, 0, size_t(hop) * sizeof(float));
        return;
    }
    ifftExecute(d->fft, sum.realp, sum.imagp, d->frame);
    for (int k = 0; k < hop; ++k) {
        out[k] = (d->frame[k] + overlap[k]) * scale;
        overlap[k] = d->frame[hop + k];
    }
}

// Decorrelator c's filter followed by its loudspeaker's HRTF for one ear, cut into hop-tap
// partitions kept as plain DFTs. taps holds the decorrelator's response; merged is scratch.
void mergeDecorrelator(BinauralEarsData* d, int c, const float* taps, int parts, const DSPSplitComplex& hrtf,
    float* merged, DSPSplitComplex* out)
{
    const int hop = d->hop, n = d->fftSize, bins = hop + 1;
    const float scale = static_cast<float>(0.5 / static_cast<double>(n));
    std::memset(merged, 0, size_t(parts + 1) * size_t(hop) * sizeof(float));
    for (int q = 0; q < parts; ++q) {
        std::memcpy(d->padded, taps + size_t(q) * size_t(hop), size_t(hop) * sizeof(float));
        transformPadded(d, d->work);
        vexo_sigv_cpxmulvectors(
            d->work.realp, d->work.imagp, hrtf.realp, hrtf.imagp, d->work.realp, d->work.imagp, bins);
        ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
        for (int k = 0; k < n; ++k)
            merged[size_t(q) * size_t(hop) + size_t(k)] += d->frame[k] * scale;
    }
    for (int p = 0; p <= parts; ++p) {
        DSPSplitComplex& part = out[size_t(c) * size_t(d->partitions) + size_t(p)];
        std::memcpy(d->padded, merged + size_t(p) * size_t(hop), size_t(hop) * sizeof(float));
        transformPadded(d, part);
        // The forward transform carries 2.
        for (int k = 0; k < bins; ++k) {
            part.realp[k] *= 0.5f;
            part.imagp[k] *= 0.5f;
        }
    }
    std::memset(d->padded, 0, size_t(n) * sizeof(float));
}

bool sizesMatch(const BinauralEarsData* d, const PanData* pan, const ConvToBinData* hrtf,
    const AmbSynthData* ambient, const DecorrData* decorrelators)
{
    if (pan->fftSize != d->fftSize || hrtf->hop != d->hop || ambient->numAmbient < d->numAmbient
        || decorrelators->decorrelators < d->numAmbient || decorrelators->hop != d->hop
        || decorrelators->fftSize / d->hop + 1 > d->partitions || pan->numSpeakers > hrtf->loudspeakers)
        return false;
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
    if (numInputs < 0 || numAmbient < 0 || !isPowerOfTwo(fftSize) || fftSize != 2 * hop
        || decorrelatorFftSize < hop || decorrelatorFftSize % hop != 0)
        return;
    auto* d = allocZeroed<BinauralEarsData>(1);
    if (!d)
        return;
    const size_t bins = size_t(hop + 1), h = size_t(hop), inputs = size_t(numInputs);
    d->numInputs = numInputs;
    d->numAmbient = numAmbient;
    d->fftSize = fftSize;
    d->hop = hop;
    d->partitions = decorrelatorFftSize / hop + 1;
    const int filters = numAmbient * d->partitions;
    d->maxTerms = 2 * numInputs + filters;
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
    d->ambientHalf = allocChannels(numInputs, h);
    d->ambientOverlap = allocChannels(numInputs, h);
    d->ambientNext = allocChannels(numInputs, h);
    d->ambientLive = allocZeroed<uint8_t>(inputs);
    d->ambientOverlapLive = allocZeroed<uint8_t>(inputs);
    d->weights = allocZeroed<float>(inputs * size_t(numAmbient));
    d->previousWeights = allocZeroed<float>(inputs * size_t(numAmbient));
    d->mixSources = allocZeroed<const float*>(2 * inputs);
    d->mixWeights = allocZeroed<const float*>(2 * inputs);
    d->ambientFrames = allocChannels(numAmbient, size_t(fftSize));
    d->mixSpectraIm = allocZeroed<const float*>(2 * inputs);
    d->mixOutputs = allocZeroed<float*>(size_t(numAmbient));
    d->mixOutputsIm = allocZeroed<float*>(size_t(numAmbient));
    d->sourceSpectra = allocSplits(2 * numInputs, bins);
    d->mergedLeft = allocSplits(filters, bins);
    d->mergedRight = allocSplits(filters, bins);
    d->mergedCount = allocZeroed<int32_t>(size_t(numAmbient));
    d->history = allocSplits(filters, bins);
    d->historyLive = allocZeroed<uint8_t>(size_t(filters));
    d->leftOverlap = allocZeroed<float>(h);
    d->rightOverlap = allocZeroed<float>(h);
    d->terms = allocZeroed<EarTerm>(size_t(d->maxTerms));
    ok = ok && d->fft && d->window && d->frame && d->padded && d->directOverlap && d->directLive
        && d->combinedLeft && d->combinedRight && d->slotKeys && d->lastSlot && d->directSpectra
        && d->ambientHalf && d->ambientOverlap && d->ambientNext && d->ambientLive && d->ambientOverlapLive
        && d->weights && d->previousWeights && d->mixSources && d->mixWeights && d->ambientFrames
        && d->mergedLeft && d->mergedRight && d->mergedCount && d->history && d->historyLive && d->leftOverlap
        && d->rightOverlap && d->terms;
    if (!ok) {
        freeBinauralEarsData(d);
        return;
    }
    // The synthesis window of the STFT, 1/(2N) included, value for value.
    const double scale = 0.5 / static_cast<double>(fftSize);
    for (int k = 0; k < fftSize; ++k)
        d->window[k] = static_cast<float>(sineWindowValue(k, fftSize) * scale);
    std::fill(d->slotKeys, d->slotKeys + 2 * inputs, int64_t(-1));
    *out = d;
}

int prepareBinauralEars(BinauralEarsData* d, PanData* pan, const ConvToBinData* hrtf,
    const AmbSynthData* ambient, DecorrData* decorrelators)
{
    if (!sizesMatch(d, pan, hrtf, ambient, decorrelators))
        return 1;
    d->pan = pan;
    d->hrtf = hrtf;
    d->ambient = ambient;
    const size_t speakers = size_t(pan->numSpeakers);
    std::free(d->combineSources);
    std::free(d->combineWeights);
    std::free(d->combineGains);
    d->combineSources = allocZeroed<const float*>(4 * speakers);
    d->combineWeights = allocZeroed<const float*>(speakers);
    d->combineGains = allocZeroed<float>(speakers);
    if (!d->combineSources || !d->combineWeights || !d->combineGains)
        return 1;
    float* taps = allocZeroed<float>(size_t(decorrelators->fftSize));
    float* merged = allocZeroed<float>(size_t(d->partitions + 1) * size_t(d->hop));
    if (!taps || !merged) {
        std::free(taps);
        std::free(merged);
        return 1;
    }
    for (int c = 0; c < d->numAmbient; ++c) {
        const int last = decorrelatorResponse(decorrelators, c, taps);
        const int parts = last < 0 ? 0 : last / d->hop + 1;
        const int target = decorrelators->targetMap[c];
        mergeDecorrelator(d, c, taps, parts, hrtf->leftFilters[target], merged, d->mergedLeft);
        mergeDecorrelator(d, c, taps, parts, hrtf->rightFilters[target], merged, d->mergedRight);
        d->mergedCount[c] = parts == 0 ? 0 : parts + 1;
    }
    std::free(taps);
    std::free(merged);
    return 0;
}

void renderBinauralEars(BinauralEarsData* d, const EarSources& sources, float* left, float* right)
{
    int terms = 0;
    for (int i = 0; i < d->numInputs; ++i) {
        if (i < sources.count) {
            renderDirectInput(d, sources, i, terms);
        } else if (d->directLive[i]) {
            // An input left out of this frame stops; its overlap is dropped.
            d->directLive[i] = 0;
        }
    }
    renderAmbient(d, sources, terms);
    accumulateEarTerms(d->terms, terms, d->left, d->right, d->hop + 1);
    finishEar(d, d->left, d->leftOverlap, left, terms == 0);
    finishEar(d, d->right, d->rightOverlap, right, terms == 0);
}

void freeBinauralEarsData(BinauralEarsData* d)
{
    if (!d)
        return;
    const int filters = d->numAmbient * d->partitions;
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
    freeChannels(d->ambientHalf, d->numInputs);
    freeChannels(d->ambientOverlap, d->numInputs);
    freeChannels(d->ambientNext, d->numInputs);
    std::free(d->ambientLive);
    std::free(d->ambientOverlapLive);
    std::free(d->weights);
    std::free(d->previousWeights);
    std::free(d->mixSources);
    std::free(d->mixWeights);
    freeChannels(d->ambientFrames, d->numAmbient);
    std::free(d->mixSpectraIm);
    std::free(d->mixOutputs);
    std::free(d->mixOutputsIm);
    freeSplits(d->sourceSpectra, 2 * d->numInputs);
    freeSplits(d->mergedLeft, filters);
    freeSplits(d->mergedRight, filters);
    std::free(d->mergedCount);
    freeSplits(d->history, filters);
    std::free(d->historyLive);
    std::free(d->leftOverlap);
    std::free(d->rightOverlap);
    std::free(d->terms);
    std::free(d->combineSources);
    std::free(d->combineWeights);
    std::free(d->combineGains);
    std::free(d);
}
