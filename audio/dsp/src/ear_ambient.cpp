// The ear renderer's ambient part.
#include "ear_ambient.h"

#include <dsp/amb_synth.h>
#include <dsp/conv_to_bin.h>
#include <dsp/decorrelation.h>
#include <dsp/kernel_alloc.h>
#include <dsp/pan_data.h>
#include <dsp/spatial_metadata.h>

#include "ear_loops.h"
#include "ear_shared.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dsp_internal {

namespace {

// Frames an input's weights must stay put before it is kept apart: making its filters costs
// about as much as a frame of the shared path.
constexpr int kStillFramesToKeep = 2;

// Row i of an inputs × numAmbient matrix: input i's weight for each decorrelator.
const float* weightRow(const float* rows, const EarAmbient* a, int i)
{
    return rows + size_t(i) * size_t(a->numAmbient);
}

// Each input's ambient part of this frame, synthesised once, with its spreading weights.
void synthesiseInputs(BinauralEarsData* d, const EarSources& src)
{
    EarAmbient* a = d->ambientPart;
    const PanData* pan = d->pan;
    const AmbSynthData* amb = d->ambient;
    const int hop = d->hop, bins = hop + 1, channels = a->numAmbient;
    for (int i = 0; i < a->numInputs; ++i) {
        // An input is live only when it is within count, has a nonzero ambient gain and a
        // non-silent spectrum. Otherwise half and next keep stale data, and only the live flag
        // keeps them out of use.
        const bool live
            = i < src.count && src.ambientGains[i] != 0.0f && !silentSpectrum(src.spectra[i], bins);
        a->live[i] = live ? 1 : 0;
        if (!live)
            continue;
        // The spectrum is shaped per band into d->work and inverse-transformed into a 2·hop frame.
        // After windowing, the first hop is this frame's half, and the second hop waits in next to
        // become the following frame's overlap.
        weightBands(
            src.spectra[i], pan->bandLimits, pan->numBands, bins, [&](int b) { return src.bandGains[b]; },
            d->work);
        ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
        const float* __restrict frame = d->frame;
        const float* __restrict window = d->window;
        float* __restrict half = a->half[i];
        float* __restrict next = a->next[i];
        for (int n = 0; n < hop; ++n) {
            half[n] = frame[n] * window[n];
            next[n] = frame[hop + n] * window[hop + n];
        }
        const float ag = src.ambientGains[i];
        float* weights = a->weights + size_t(i) * size_t(channels);
        // With dot = (x, y, z)·(decorrelator c's direction), the weight is (dot + 1)/2 · ag. So
        // dot 1 gives ag, dot 0 gives ag/2 and dot −1 gives 0.
        for (int c = 0; c < channels; ++c)
            weights[c] = ((src.x[i] * amb->dirX[c] + src.y[i] * amb->dirY[c] + src.z[i] * amb->dirZ[c]) * 0.5f
                             + 0.5f)
                * ag;
    }
}

// Input i's half and overlap sound with the same weights, bit for bit: one signal.
bool joins(const EarAmbient* a, int i)
{
    // Bitwise comparison: half and overlap can share one transform only if both are live and their
    // weight rows are identical.
    return a->live[i] && a->overlapLive[i]
        && std::memcmp(weightRow(a->weights, a, i), weightRow(a->previousWeights, a, i),
               size_t(a->numAmbient) * sizeof(float))
        == 0;
}

// The transform of input i's half plus (when given) another hop, into spectrum.
void transformSum(BinauralEarsData* d, const float* a, const float* b, DSPSplitComplex& spectrum)
{
    // Only the first hop of padded is written; the rest must already be zero, as mergeDecorrelator
    // leaves it.
    for (int k = 0; k < d->hop; ++k)
        d->padded[k] = b ? a[k] + b[k] : a[k];
    transformPadded(d, spectrum);
}

// Input i's filter slot made for weights, or -1.
int findKept(const EarAmbient* a, int i, const float* weights)
{
    const size_t bytes = size_t(a->numAmbient) * sizeof(float);
    // Each input owns slots 2i and 2i+1, so a filter for earlier weights can live on while a newer
    // one is in use.
    for (int s = 0; s < 2; ++s) {
        const size_t k = size_t(2 * i + s);
        if (a->keptValid[k] && std::memcmp(a->keptWeights + k * size_t(a->numAmbient), weights, bytes) == 0)
            return s;
    }
    return -1;
}

// A slot of input i that no history slot uses any more (the least recently used), or -1.
int freeKept(const EarAmbient* a, int i)
{
    int best = -1;
    for (int s = 0; s < 2; ++s) {
        const size_t k = size_t(2 * i + s);
        if (!a->keptValid[k])
            return s;
        // A slot may be reused only once partitions frames have passed since its last use. Until
        // then, keptSlot rows in the history can still name it, and addTerms reads its filters by
        // that name. For example, with partitions 4 at frame 10, last uses 7 and 5 leave only the
        // second slot free.
        const bool unused = a->frame - a->keptLastFrame[k] >= a->partitions;
        if (unused && (best < 0 || a->keptLastFrame[k] < a->keptLastFrame[2 * i + best]))
            best = s;
    }
    return best;
}

// Slot s of input i: per partition and ear, the merged filters summed with the weights.
void makeKept(EarAmbient* a, int i, int s, const float* weights, int bins)
{
    const size_t k = size_t(2 * i + s), parts = size_t(a->partitions);
    std::memcpy(a->keptWeights + k * size_t(a->numAmbient), weights, size_t(a->numAmbient) * sizeof(float));
    const DSPSplitComplex* merged[] = { a->mergedLeft, a->mergedRight };
    DSPSplitComplex* kept[] = { a->keptLeft, a->keptRight };
    const float** re = a->sumSources;
    const float** im = a->sumSources + a->numAmbient;
    // By linearity, one spectrum through Σc wc·Hc,p equals the sum of its weighted copies through
    // each decorrelator's partition p. Only decorrelators whose merged filter reaches p
    // contribute.
    for (int p = 0; p < a->mergedMax; ++p) {
        for (int e = 0; e < 2; ++e) {
            int count = 0;
            for (int c = 0; c < a->numAmbient; ++c) {
                if (p >= a->mergedCount[c])
                    continue;
                const DSPSplitComplex& filter = merged[e][size_t(c) * parts + size_t(p)];
                re[count] = filter.realp;
                im[count] = filter.imagp;
                a->sumWeights[count++] = weights + c;
            }
            DSPSplitComplex& out = kept[e][k * parts + size_t(p)];
            mixChannels(re, a->sumWeights, count, &out.realp, 1, bins);
            mixChannels(im, a->sumWeights, count, &out.imagp, 1, bins);
        }
    }
    a->keptValid[k] = 1;
}

// Inputs whose weights stay put go through filters of their own: their joined signal's spectrum
// into this frame's history slot. At most one input's filters are made per frame.
void keepStillInputs(BinauralEarsData* d)
{
    EarAmbient* a = d->ambientPart;
    const size_t row = size_t(a->head) * size_t(a->numInputs);
    bool made = false;
    for (int i = 0; i < a->numInputs; ++i) {
        a->keptThisFrame[i] = 0;
        // This frame's keptSlot row says which slot each input used, or −1 for the shared path.
        // addTerms reads the row for the next partitions frames.
        a->keptSlot[row + size_t(i)] = -1;
        const bool join = joins(a, i);
        // Counts consecutive joining frames, capped at 255 to fit the byte.
        a->stillFrames[i] = join ? uint8_t(std::min(255, a->stillFrames[i] + 1)) : 0;
        if (!join || !a->keepApart)
            continue;
        const float* weights = weightRow(a->weights, a, i);
        int s = findKept(a, i, weights);
        // At most one makeKept per frame bounds the frame's cost. An input that is passed over
        // stays on the shared path this frame and retries later.
        if (s < 0 && !made && a->stillFrames[i] >= kStillFramesToKeep) {
            s = freeKept(a, i);
            if (s >= 0)
                makeKept(a, i, s, weights, d->hop + 1);
            made = s >= 0;
        }
        if (s < 0)
            continue;
        a->keptThisFrame[i] = 1;
        a->keptSlot[row + size_t(i)] = int8_t(s);
        a->keptLastFrame[2 * i + s] = a->frame;
        // Half and overlap may go in as one signal because joins guarantees they share the same
        // weights.
        transformSum(d, a->half[i], a->overlap[i], a->keptSpectra[row + size_t(i)]);
    }
}

// The signals of this frame's shared mix (inputs not kept apart): each input's half with its
// weights and its last overlap with the last weights. Returns their count, and through joinable
// how many remain when an input's two with unchanged weights are taken as one.
int gatherSignals(EarAmbient* a, int& joinable)
{
    int count = 0;
    joinable = 0;
    for (int i = 0; i < a->numInputs; ++i) {
        if (a->keptThisFrame[i])
            continue;
        const bool half = a->live[i] != 0, overlap = a->overlapLive[i] != 0;
        if (half) {
            a->mixSources[count] = a->half[i];
            a->mixWeights[count++] = weightRow(a->weights, a, i);
        }
        if (overlap) {
            a->mixSources[count] = a->overlap[i];
            a->mixWeights[count++] = weightRow(a->previousWeights, a, i);
        }
        // joinable is the number of transforms mixSpectra would need: one per joined input,
        // otherwise one per live half or overlap.
        joinable += joins(a, i) ? 1 : int(half) + int(overlap);
    }
    return count;
}

// Mixes the gathered signals per decorrelator, then one transform each into this frame's slot.
void mixSignals(BinauralEarsData* d, int count)
{
    EarAmbient* a = d->ambientPart;
    // Each frames[c] gets its mixed hop. The rest of the buffer is never written and stays zero
    // from allocation, so each transform is of a zero-padded hop.
    mixChannels(a->mixSources, a->mixWeights, count, a->frames, a->numAmbient, d->hop);
    for (int c = 0; c < a->numAmbient; ++c) {
        DSPSplitComplex& spectrum = a->history[size_t(c) * size_t(a->partitions) + size_t(a->head)];
        fftExecute(d->fft, a->frames[c], spectrum.realp, spectrum.imagp);
    }
}

// One transform per signal (an input's two joined where its weights did not change), then the
// spectra mixed per decorrelator into this frame's slot: fewer transforms than decorrelators.
void mixSpectra(BinauralEarsData* d)
{
    EarAmbient* a = d->ambientPart;
    int count = 0;
    // Each signal is transformed once, and its spectrum is listed with its weight row for the
    // spectral mix.
    auto add = [&](const float* first, const float* second, const float* weights) {
        DSPSplitComplex& spectrum = a->sourceSpectra[count];
        transformSum(d, first, second, spectrum);
        a->mixSources[count] = spectrum.realp;
        a->mixSourcesIm[count] = spectrum.imagp;
        a->mixWeights[count++] = weights;
    };
    for (int i = 0; i < a->numInputs; ++i) {
        if (a->keptThisFrame[i])
            continue;
        if (joins(a, i)) {
            add(a->half[i], a->overlap[i], weightRow(a->weights, a, i));
            continue;
        }
        if (a->live[i])
            add(a->half[i], nullptr, weightRow(a->weights, a, i));
        if (a->overlapLive[i])
            add(a->overlap[i], nullptr, weightRow(a->previousWeights, a, i));
    }
    for (int c = 0; c < a->numAmbient; ++c) {
        DSPSplitComplex& spectrum = a->history[size_t(c) * size_t(a->partitions) + size_t(a->head)];
        a->outputs[c] = spectrum.realp;
        a->outputsIm[c] = spectrum.imagp;
    }
    // The transform is linear, so weighting and summing spectra puts into the history slot what
    // mixSignals would have.
    mixChannels(a->mixSources, a->mixWeights, count, a->outputs, a->numAmbient, d->hop + 1);
    mixChannels(a->mixSourcesIm, a->mixWeights, count, a->outputsIm, a->numAmbient, d->hop + 1);
}

// Every history slot's spectra through the filters of their age.
void addTerms(BinauralEarsData* d, int& terms)
{
    EarAmbient* a = d->ambientPart;
    const int parts = a->partitions;
    for (int c = 0; c < a->numAmbient; ++c) {
        const size_t row = size_t(c) * size_t(parts);
        // Slot (head + p) % parts holds the mix from p frames ago and meets merged partition p.
        // Slots from frames with no signal are not live and are skipped.
        for (int p = 0; p < a->mergedCount[c]; ++p) {
            const size_t slot = row + size_t((a->head + p) % parts);
            if (a->historyLive[slot])
                addTerm(d, terms, a->history[slot], a->mergedLeft[row + size_t(p)],
                    a->mergedRight[row + size_t(p)]);
        }
    }
    // For kept inputs, the keptSlot row of age p names the slot used p frames ago. Its filter
    // partition p is still intact because freeKept never hands that slot out sooner.
    for (int p = 0; p < a->mergedMax; ++p) {
        const size_t row = size_t((a->head + p) % parts) * size_t(a->numInputs);
        for (int i = 0; i < a->numInputs; ++i) {
            const int s = a->keptSlot[row + size_t(i)];
            if (s < 0)
                continue;
            const size_t filter = size_t(2 * i + s) * size_t(parts) + size_t(p);
            addTerm(d, terms, a->keptSpectra[row + size_t(i)], a->keptLeft[filter], a->keptRight[filter]);
        }
    }
}

// Decorrelator c's filter followed by its loudspeaker's HRTF for one ear, cut into hop-tap
// partitions kept as plain DFTs. taps holds the decorrelator's response; merged is scratch.
void mergeDecorrelator(BinauralEarsData* d, int c, const float* taps, int parts, const DSPSplitComplex& hrtf,
    float* merged, DSPSplitComplex* out)
{
    const int hop = d->hop, n = d->fftSize, bins = hop + 1;
    // Removes the factor 2n that the transforms leave, as in conv_to_bin.
    const float scale = static_cast<float>(0.5 / static_cast<double>(n));
    std::memset(merged, 0, size_t(parts + 1) * size_t(hop) * sizeof(float));
    // Each hop-long piece q of the taps is convolved with the HRTF. Since n is 2·hop, the 2·hop
    // result is added at offset q·hop, so merged spans (parts + 1)·hop taps.
    for (int q = 0; q < parts; ++q) {
        std::memcpy(d->padded, taps + size_t(q) * size_t(hop), size_t(hop) * sizeof(float));
        transformPadded(d, d->work);
        vexo_sigv_cpxmulvectors(
            d->work.realp, d->work.imagp, hrtf.realp, hrtf.imagp, d->work.realp, d->work.imagp, bins);
        ifftExecute(d->fft, d->work.realp, d->work.imagp, d->frame);
        for (int k = 0; k < n; ++k)
            merged[size_t(q) * size_t(hop) + size_t(k)] += d->frame[k] * scale;
    }
    // The merged response is cut into parts + 1 hop-long partitions and transformed zero-padded.
    // This needs parts + 1 ≤ a->partitions for the output indices to stay in range.
    for (int p = 0; p <= parts; ++p) {
        DSPSplitComplex& part = out[size_t(c) * size_t(d->ambientPart->partitions) + size_t(p)];
        std::memcpy(d->padded, merged + size_t(p) * size_t(hop), size_t(hop) * sizeof(float));
        transformPadded(d, part);
        // The forward transform carries 2.
        for (int k = 0; k < bins; ++k) {
            part.realp[k] *= 0.5f;
            part.imagp[k] *= 0.5f;
        }
    }
    // Leaves padded zero for transformSum, which writes only its first hop.
    std::memset(d->padded, 0, size_t(n) * sizeof(float));
}

} // namespace

void initEarAmbient(
    EarAmbient** out, int numInputs, int numAmbient, int fftSize, int hop, int partitions, int spectrumBins)
{
    *out = nullptr;
    auto* a = allocZeroed<EarAmbient>(1);
    if (!a)
        return;
    const size_t inputs = size_t(numInputs), channels = size_t(numAmbient), parts = size_t(partitions);
    const size_t bins = size_t(spectrumBins), h = size_t(hop);
    a->numInputs = numInputs;
    a->numAmbient = numAmbient;
    a->partitions = partitions;
    a->half = allocChannels(numInputs, h);
    a->overlap = allocChannels(numInputs, h);
    a->next = allocChannels(numInputs, h);
    a->live = allocZeroed<uint8_t>(inputs);
    a->overlapLive = allocZeroed<uint8_t>(inputs);
    a->weights = allocZeroed<float>(inputs * channels);
    a->previousWeights = allocZeroed<float>(inputs * channels);
    a->stillFrames = allocZeroed<uint8_t>(inputs);
    a->mixSources = allocZeroed<const float*>(2 * inputs);
    a->mixSourcesIm = allocZeroed<const float*>(2 * inputs);
    a->mixWeights = allocZeroed<const float*>(2 * inputs);
    a->sourceSpectra = allocSplits(2 * numInputs, bins);
    a->frames = allocChannels(numAmbient, size_t(fftSize));
    a->outputs = allocZeroed<float*>(channels);
    a->outputsIm = allocZeroed<float*>(channels);
    a->mergedLeft = allocSplits(numAmbient * partitions, bins);
    a->mergedRight = allocSplits(numAmbient * partitions, bins);
    a->mergedCount = allocZeroed<int32_t>(channels);
    a->history = allocSplits(numAmbient * partitions, bins);
    a->historyLive = allocZeroed<uint8_t>(channels * parts);
    a->keptWeights = allocZeroed<float>(2 * inputs * channels);
    a->keptLeft = allocSplits(2 * numInputs * partitions, bins);
    a->keptRight = allocSplits(2 * numInputs * partitions, bins);
    a->keptValid = allocZeroed<uint8_t>(2 * inputs);
    a->keptLastFrame = allocZeroed<int64_t>(2 * inputs);
    a->keptSpectra = allocSplits(partitions * numInputs, bins);
    a->keptSlot = allocZeroed<int8_t>(parts * inputs);
    a->keptThisFrame = allocZeroed<uint8_t>(inputs);
    a->sumSources = allocZeroed<const float*>(2 * channels);
    a->sumWeights = allocZeroed<const float*>(channels);
    const bool ok = a->half && a->overlap && a->next && a->live && a->overlapLive && a->weights
        && a->previousWeights && a->stillFrames && a->mixSources && a->mixSourcesIm && a->mixWeights
        && a->sourceSpectra && a->frames && a->outputs && a->outputsIm && a->mergedLeft && a->mergedRight
        && a->mergedCount && a->history && a->historyLive && a->keptWeights && a->keptLeft && a->keptRight
        && a->keptValid && a->keptLastFrame && a->keptSpectra && a->keptSlot && a->keptThisFrame
        && a->sumSources && a->sumWeights;
    if (!ok) {
        freeEarAmbient(a);
        return;
    }
    // −1 marks the shared path; a zero would name slot 0.
    std::fill(a->keptSlot, a->keptSlot + parts * inputs, int8_t(-1));
    *out = a;
}

int prepareEarAmbient(BinauralEarsData* d, DecorrData* decorrelators)
{
    // Must run after the decorrelators' filters and d->hrtf's filters are in place and before
    // renderEarAmbient. Returns 1 if scratch allocation fails, otherwise 0.
    EarAmbient* a = d->ambientPart;
    float* taps = allocZeroed<float>(size_t(decorrelators->fftSize));
    float* merged = allocZeroed<float>(size_t(a->partitions + 1) * size_t(d->hop));
    if (!taps || !merged) {
        std::free(taps);
        std::free(merged);
        return 1;
    }
    a->mergedMax = 0;
    // shared counts the shared path's products per frame. For example, 8 decorrelators with 4
    // merged partitions each give 32, while 3 inputs kept apart with mergedMax 4 need 12, so
    // keepApart is set.
    int shared = 0;
    for (int c = 0; c < a->numAmbient; ++c) {
        const int last = decorrelatorResponse(decorrelators, c, taps);
        // A last tap at 700 with hop 256 gives 3 parts, and mergedCount becomes 4 because the HRTF
        // lengthens the response by one hop.
        const int parts = last < 0 ? 0 : last / d->hop + 1;
        const int target = decorrelators->targetMap[c];
        mergeDecorrelator(d, c, taps, parts, d->hrtf->leftFilters[target], merged, a->mergedLeft);
        mergeDecorrelator(d, c, taps, parts, d->hrtf->rightFilters[target], merged, a->mergedRight);
        a->mergedCount[c] = parts == 0 ? 0 : parts + 1;
        a->mergedMax = std::max(a->mergedMax, int(a->mergedCount[c]));
        shared += a->mergedCount[c];
    }
    // Kept apart, every input takes the longest filter; worth it only while that is fewer
    // products than the decorrelators' own.
    a->keepApart = a->numInputs * a->mergedMax < shared ? 1 : 0;
    std::free(taps);
    std::free(merged);
    return 0;
}

void renderEarAmbient(BinauralEarsData* d, const EarSources& sources, int& terms)
{
    EarAmbient* a = d->ambientPart;
    ++a->frame;
    // After this step, history slot (head + p) % partitions is p frames old.
    a->head = (a->head + a->partitions - 1) % a->partitions;
    synthesiseInputs(d, sources);
    keepStillInputs(d);
    int joinable = 0;
    // This must follow keepStillInputs, because inputs kept apart this frame are skipped here.
    const int count = gatherSignals(a, joinable);
    // The cheaper path is chosen. With 3 joined inputs and 8 decorrelators, joinable 3 < 8, so 3
    // spectra are transformed instead of 8 mixes. With no signal, nothing is written and the slot
    // is marked not live.
    if (count > 0 && joinable < a->numAmbient)
        mixSpectra(d);
    else if (count > 0)
        mixSignals(d, count);
    for (int c = 0; c < a->numAmbient; ++c)
        a->historyLive[size_t(c) * size_t(a->partitions) + size_t(a->head)] = count > 0 ? 1 : 0;
    addTerms(d, terms);
    // This frame's second halves and weights serve the next frame.
    for (int i = 0; i < a->numInputs; ++i) {
        // The swap happens only after addTerms: joins and the mixes above must still see this
        // frame's overlap and the previous weights.
        std::swap(a->overlap[i], a->next[i]);
        a->overlapLive[i] = a->live[i];
    }
    std::swap(a->weights, a->previousWeights);
}

int earAmbientMaxTerms(const EarAmbient* a)
{
    // An upper bound on addTerm calls per frame: each decorrelator has at most partitions merged
    // terms, and each kept input has at most partitions terms.
    return (a->numAmbient + a->numInputs) * a->partitions;
}

void freeEarAmbient(EarAmbient* a)
{
    if (!a)
        return;
    const int inputs = a->numInputs, channels = a->numAmbient, parts = a->partitions;
    freeChannels(a->half, inputs);
    freeChannels(a->overlap, inputs);
    freeChannels(a->next, inputs);
    std::free(a->live);
    std::free(a->overlapLive);
    std::free(a->weights);
    std::free(a->previousWeights);
    std::free(a->stillFrames);
    std::free(a->mixSources);
    std::free(a->mixSourcesIm);
    std::free(a->mixWeights);
    freeSplits(a->sourceSpectra, 2 * inputs);
    freeChannels(a->frames, channels);
    std::free(a->outputs);
    std::free(a->outputsIm);
    freeSplits(a->mergedLeft, channels * parts);
    freeSplits(a->mergedRight, channels * parts);
    std::free(a->mergedCount);
    freeSplits(a->history, channels * parts);
    std::free(a->historyLive);
    std::free(a->keptWeights);
    freeSplits(a->keptLeft, 2 * inputs * parts);
    freeSplits(a->keptRight, 2 * inputs * parts);
    std::free(a->keptValid);
    std::free(a->keptLastFrame);
    freeSplits(a->keptSpectra, parts * inputs);
    std::free(a->keptSlot);
    std::free(a->keptThisFrame);
    std::free(a->sumSources);
    std::free(a->sumWeights);
    std::free(a);
}

} // namespace dsp_internal
