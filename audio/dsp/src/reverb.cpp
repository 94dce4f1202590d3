// Reverb: pre-delay, frequency-dependent comb in the alias-free STFT domain, and the partitioned
// convolution with the decaying noise response.
#include <dsp/reverb.h>

#include <dsp/alias_free_stft.h>
#include <dsp/fft.h>
#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace dsp_internal;

namespace {

// Accepted frame sizes run from 2^kMinLog2 to 2^kMaxLog2 samples, and reverb_init returns
// log2(frameSize) − kMinLog2, so a frame of 512 gives 2.
constexpr int kMinLog2 = 7;
constexpr int kMaxLog2 = 12;
constexpr int kSegment = 4096; // samples of one comb segment (32 blocks of 128)
constexpr int kBlocksPerSegment = kSegment / kReverbBlock;
// The comb delay of each region in segments: region r cycles through kBlocksPerSegment ×
// kSegmentsPerRegion[r] history slots, one per block, so region 0 repeats four segments later and
// region 2 after one.
constexpr int kSegmentsPerRegion[kReverbRegions] = { 4, 2, 1 };
// The highest bin of each region: regionOf puts bins 0–9 in region 0, 10–29 in region 1 and all
// later bins in region 2.
constexpr int kRegionLimits[kReverbRegions] = { 9, 29, 128 };
constexpr float kInputScale = 0.004f;

// Adding 0.5 leaves a power of two on its own exponent: 512 gives floor(log2 512.5) = 9, 3 gives
// 1, and any size below 1 gives −1.
int log2Floor(int frameSize)
{
    if (frameSize < 1)
        return -1;
    return int(std::floor(std::log2(double(frameSize) + 0.5)));
}

// Returns the first region whose limit is at least bin, so bin 20 gives region 1; bins past the
// last limit fall into the last region.
int regionOf(int bin)
{
    for (int r = 0; r < kReverbRegions; ++r)
        if (bin <= kRegionLimits[r])
            return r;
    return kReverbRegions - 1;
}

// Bins a comb slot must hold: every region that cycles through it.
int slotBins(int slot)
{
    // Slots below kBlocksPerSegment are used by all three regions and need 129 bins. Those below
    // twice that are used by regions 0 and 1 and need 30. Those below four times are used by
    // region 0 alone and need 10, and any higher slot gets 0.
    int bins = 0;
    for (int r = 0; r < kReverbRegions; ++r)
        if (slot < kBlocksPerSegment * kSegmentsPerRegion[r])
            bins = std::max(bins, kRegionLimits[r] + 1);
    return bins;
}

// On a failed channel set the table is returned early; allocate then finds the entry still null
// and fails.
float*** allocPartitions(int partitions, int channels, size_t bins)
{
    auto*** p = allocZeroed<float**>(size_t(partitions));
    if (!p)
        return nullptr;
    for (int j = 0; j < partitions; ++j)
        if (!(p[j] = allocChannels(channels, bins)))
            return p; // the caller frees what exists
    return p;
}

void freePartitions(float*** p, int partitions, int channels)
{
    if (!p)
        return;
    for (int j = 0; j < partitions; ++j)
        freeChannels(p[j], channels);
    std::free(p);
}

// Sizes follow the 2B-point transform: B+1 bins per spectrum and 2B samples of work buffer. It
// returns false at the first failure without freeing, and reverb_init then frees the object.
// frameSize, predelayLength and numPartitions must be set before the call.
bool allocate(Reverb* r, int channels)
{
    const int b = r->frameSize;
    for (int slot = 0; slot < kReverbCombSlots; ++slot)
        if (!allocSplit(r->combHistory[slot], size_t(slotBins(slot))))
            return false;
    r->inputBuffer = allocZeroed<float>(size_t(b));
    r->predelayLine = allocZeroed<float>(size_t(r->predelayLength));
    r->workBuffer = allocZeroed<float>(2 * size_t(b));
    r->accumRe = allocZeroed<float>(size_t(b) + 1);
    r->accumIm = allocZeroed<float>(size_t(b) + 1);
    r->irRe = allocPartitions(r->numPartitions, channels, size_t(b) + 1);
    r->irIm = allocPartitions(r->numPartitions, channels, size_t(b) + 1);
    r->inputSpecRe = allocChannels(r->numPartitions, size_t(b) + 1);
    r->inputSpecIm = allocChannels(r->numPartitions, size_t(b) + 1);
    r->partitionLimits = allocZeroed<int32_t>(size_t(r->numPartitions));
    r->overlap = allocChannels(channels, size_t(b));
    fftCreate(&r->fft, 2 * b);
    aliasFreeSTFTinit(&r->filterBank, kReverbBlock, 1, 1, 0, 0);
    if (!allocSplit(r->spectrum, kReverbBins) || !r->inputBuffer || !r->predelayLine || !r->workBuffer
        || !r->accumRe || !r->accumIm || !r->irRe || !r->irIm || !r->inputSpecRe || !r->inputSpecIm
        || !r->partitionLimits || !r->overlap || !r->fft || !r->filterBank)
        return false;
    for (int j = 0; j < r->numPartitions; ++j)
        if (!r->irRe[j] || !r->irIm[j])
            return false;
    return true;
}

// Each bin's feedback is set so that a region's repeats, each delayed by its segments × kSegment
// samples, fall 60 dB within the bin's T60: 10^(−3·delay/(T60·rate)). At 48 kHz with a T60 of 1 s
// and one segment of 4096 samples this is 10^−0.256 ≈ 0.555. A T60 that is not positive gives 0,
// so there is no feedback.
void setCombGains(Reverb* r, int numBands, const float* hz, const float* t60s, const float* gains)
{
    for (int k = 0; k < kReverbBins; ++k) {
        float t60 = 0.0f, gain = 0.0f;
        // Bin k is taken at k·rate/256 Hz, so bin 10 at 48 kHz is 1875 Hz.
        reverbParametersAt(float(k) * r->sampleRate / 256.0f, numBands, hz, t60s, gains, &t60, &gain);
        const double delay = double(r->segmentsPerRegion[regionOf(k)]) * kSegment;
        r->combGains[k]
            = t60 > 0.0f ? float(std::pow(10.0, -3.0 * delay / (double(t60) * r->sampleRate))) : 0.0f;
    }
}

// Partition j of each channel's response as the 2B-point spectrum of half its samples.
void storeResponse(Reverb* r, const float* response)
{
    const int b = r->frameSize;
    // Partitions are B samples long, and kSegment/B of them make one segment, for example 8 when B
    // is 512.
    for (int j = 0; j < r->numPartitions; ++j) {
        const int segment = j / (kSegment / b);
        // Later segments keep only low bins: the region limits 29 and 9 are scaled from 128 to B
        // bins, so B = 512 gives limits of 512, 116 and 36. convolve multiplies only the bins
        // below the limit, and the Nyquist bin only when the limit is B.
        r->partitionLimits[j] = segment == 0 ? b : segment == 1 ? 29 * b / 128 : 9 * b / 128;
        for (int c = 0; c < r->numChannels; ++c) {
            // Channel c's response starts at c·kReverbResponseLength, so the response must hold
            // numChannels such runs.
            const float* part = response + size_t(c) * kReverbResponseLength + size_t(j) * size_t(b);
            for (int n = 0; n < b; ++n) {
                // Zero padding to 2B keeps the later spectral product a linear convolution, and
                // its tail goes into overlap.
                r->workBuffer[n] = 0.5f * part[n];
                r->workBuffer[b + n] = 0.0f;
            }
            fftExecute(r->fft, r->workBuffer, r->irRe[j][c], r->irIm[j][c]);
        }
    }
    std::fill(r->workBuffer, r->workBuffer + 2 * b, 0.0f);
}

void predelay(Reverb* r)
{
    // Circular delay: each sample is written, the position advances, and the slot read back was
    // written predelayLength − 1 samples earlier. A length of 1 therefore passes the input
    // straight through.
    for (int n = 0; n < r->frameSize; ++n) {
        r->predelayLine[r->predelayPos] = r->inputBuffer[n];
        r->predelayPos = r->predelayPos + 1 == r->predelayLength ? 0 : r->predelayPos + 1;
        r->inputBuffer[n] = r->predelayLine[r->predelayPos];
    }
}

// Each region repeats what passes through it once per its delay, lowered by its feedback gain.
void comb(Reverb* r)
{
    // The block loop writes only the lower B samples. The cleared upper half is the zero padding
    // that convolve's 2B-point transform needs.
    std::fill(r->workBuffer, r->workBuffer + 2 * r->frameSize, 0.0f);
    DSPSplitComplex* spectrum = &r->spectrum;
    for (int start = 0; start < r->frameSize; start += kReverbBlock) {
        const float* block = r->inputBuffer + start;
        aliasFreeSTFTforward(r->filterBank, &block, spectrum);
        // Each bin is a feedback comb: the slot holds this bin's output from one region delay ago,
        // and the new output replaces it, so each pass around is multiplied by combGains[k] again.
        for (int k = 0; k < kReverbBins; ++k) {
            const DSPSplitComplex& slot = r->combHistory[r->combPos[regionOf(k)]];
            const float re = spectrum->realp[k] + r->combGains[k] * slot.realp[k];
            const float im = spectrum->imagp[k] + r->combGains[k] * slot.imagp[k];
            spectrum->realp[k] = slot.realp[k] = re;
            spectrum->imagp[k] = slot.imagp[k] = im;
        }
        // Every region advances once per block, so region r's slot comes round again after
        // kBlocksPerSegment × segmentsPerRegion[r] blocks, which is the delay setCombGains
        // assumes.
        for (int region = 0; region < kReverbRegions; ++region) {
            const int slots = kBlocksPerSegment * r->segmentsPerRegion[region];
            r->combPos[region] = (r->combPos[region] + 1) % slots;
        }
        float* out = r->workBuffer + start;
        aliasFreeSTFTinverse(r->filterBank, spectrum, &out);
    }
}

// Uniformly partitioned convolution: the spectrum of the newest padded frame goes into a ring of
// numPartitions spectra, and partition j of the response meets the spectrum from j frames back.
void convolve(Reverb* r, float* const* outputs)
{
    const int b = r->frameSize;
    r->partitionPos = (r->partitionPos + 1) % r->numPartitions;
    fftExecute(r->fft, r->workBuffer, r->inputSpecRe[r->partitionPos], r->inputSpecIm[r->partitionPos]);
    for (int c = 0; c < r->numChannels; ++c) {
        std::fill(r->accumRe, r->accumRe + b + 1, 0.0f);
        std::fill(r->accumIm, r->accumIm + b + 1, 0.0f);
        for (int j = 0; j < r->numPartitions; ++j) {
            // With 8 partitions, partitionPos 2 and j 3, ring is (2 − 3 + 8) % 8 = 7.
            const int ring = (r->partitionPos - j + r->numPartitions) % r->numPartitions;
            const float* __restrict xr = r->inputSpecRe[ring];
            const float* __restrict xi = r->inputSpecIm[ring];
            const float* __restrict hr = r->irRe[j][c];
            const float* __restrict hi = r->irIm[j][c];
            float* __restrict ar = r->accumRe;
            float* __restrict ai = r->accumIm;
            const int limit = r->partitionLimits[j];
            // Bins 0 and B of a real transform carry only a real part, so they take a real
            // product; bins 1 to limit − 1 take the full complex product.
            ar[0] += xr[0] * hr[0];
            for (int k = 1; k < limit; ++k) {
                ar[k] += xr[k] * hr[k] - xi[k] * hi[k];
                ai[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
            if (limit == b)
                ar[b] += xr[b] * hr[b];
        }
        // The work buffer is reused as output scratch here, and comb rebuilds it on the next
        // frame.
        ifftExecute(r->fft, r->accumRe, r->accumIm, r->workBuffer);
        float* overlap = r->overlap[c];
        for (int n = 0; n < b; ++n) {
            // Overlap-add: the first half plus the previous frame's tail is the output, and the
            // second half becomes the next tail. outputScale is 0.5/(2B), for example 1/2048 when
            // B is 512.
            outputs[c][n] = (overlap[n] + r->workBuffer[n]) * r->outputScale;
            overlap[n] = r->workBuffer[b + n];
        }
    }
}

} // namespace

// Returns log2(frameSize) − kMinLog2 on every path, whether it succeeds or not, so success shows
// only as a non-null *out. With out null it just reports that index.
int reverb_init(Reverb** out, int sampleRate, int numBands, const float* bandFrequencies,
    const float* bandT60, const float* bandGains, float predelayMs, int numInputs, int numChannels,
    int frameSize, int useStoredSequence)
{
    const int log2Size = log2Floor(frameSize);
    if (!out)
        return log2Size - kMinLog2;
    *out = nullptr;
    // Only whole powers of two make whole partitions and blocks.
    if (!isPowerOfTwo(frameSize) || log2Size < kMinLog2 || log2Size > kMaxLog2 || sampleRate <= 0
        || numInputs < 1 || numChannels < 1 || numChannels > kReverbMaxChannels || !bandFrequencies
        || !bandT60 || !bandGains)
        return log2Size - kMinLog2;
    auto* r = allocZeroed<Reverb>(1);
    if (!r)
        return log2Size - kMinLog2;
    r->blocksPerSegment = kBlocksPerSegment;
    for (int region = 0; region < kReverbRegions; ++region) {
        r->segmentsPerRegion[region] = kSegmentsPerRegion[region];
        r->regionLimits[region] = kRegionLimits[region];
    }
    r->sampleRate = sampleRate;
    r->frameSize = frameSize;
    r->numInputs = numInputs;
    r->numChannels = numChannels;
    // A predelay above 1000 ms is held to one second. Anything below one sample, negative or NaN
    // becomes 1. For example, 20 ms at 48 kHz gives 960.
    const double samples
        = predelayMs > 1000.0f ? double(sampleRate) : double(sampleRate) * predelayMs / 1000.0;
    r->predelayLength = std::max(1, samples >= 1.0 ? int(samples) : 1);
    // The response is cut into frames of B samples, and the response length divided by B gives the
    // number of partitions.
    r->numPartitions = kReverbResponseLength / frameSize;
    r->outputScale = 0.5f / float(2 * frameSize);
    std::vector<float> generated;
    // The stored sequence is used unless useStoredSequence is zero. Either way, storeResponse
    // reads numChannels runs of kReverbResponseLength samples from the chosen response.
    const float* response = defaultReverbSeq;
    bool ok = allocate(r, numChannels);
    if (ok && !useStoredSequence) {
        generated.resize(size_t(numChannels) * kReverbResponseLength);
        ok = reverbGenerateResponse(
            generated.data(), numChannels, sampleRate, numBands, bandFrequencies, bandT60, bandGains);
        response = generated.data();
    }
    // reverb_free also takes the partly built object left by a failed allocate or generation.
    if (!ok) {
        reverb_free(r);
        return log2Size - kMinLog2;
    }
    // Both calls need the buffers and fields set above; setCombGains reads segmentsPerRegion and
    // sampleRate.
    setCombGains(r, numBands, bandFrequencies, bandT60, bandGains);
    storeResponse(r, response);
    *out = r;
    return log2Size - kMinLog2;
}

// inputs holds numInputs buffers and outputs holds numChannels, each of frameSize samples. The
// stages share buffers and must keep this order: predelay rewrites inputBuffer in place, comb
// turns it into the padded workBuffer, and convolve transforms that.
void reverb_process(Reverb* r, const float* const* inputs, float* const* outputs)
{
    const int b = r->frameSize;
    for (int n = 0; n < b; ++n) {
        float sum = 0.0f;
        for (int i = 0; i < r->numInputs; ++i)
            sum += inputs[i][n];
        r->inputBuffer[n] = sum * kInputScale;
    }
    predelay(r);
    comb(r);
    convolve(r, outputs);
}

// Frees each member; reverb_init also calls it on an object whose allocation stopped part way.
void reverb_free(Reverb* r)
{
    if (!r)
        return;
    aliasFreeSTFTfree(r->filterBank);
    for (DSPSplitComplex& slot : r->combHistory)
        freeSplit(slot);
    freeSplit(r->spectrum);
    std::free(r->inputBuffer);
    std::free(r->predelayLine);
    fftFree(r->fft);
    std::free(r->workBuffer);
    std::free(r->accumRe);
    std::free(r->accumIm);
    freePartitions(r->irRe, r->numPartitions, r->numChannels);
    freePartitions(r->irIm, r->numPartitions, r->numChannels);
    freeChannels(r->inputSpecRe, r->numPartitions);
    freeChannels(r->inputSpecIm, r->numPartitions);
    std::free(r->partitionLimits);
    freeChannels(r->overlap, r->numChannels);
    std::free(r);
}
