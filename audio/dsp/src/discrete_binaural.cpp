// Discrete binaural renderer: per-source HRTF filtering in the alias-free STFT domain with a
// linear glide between positions, plus the shared reverb.
#include <dsp/discrete_binaural.h>

#include <dsp/alias_free_stft.h>
#include <dsp/hrtf_interpolator.h>
#include <dsp/kernel_alloc.h>
#include <dsp/reverb.h>

#include "dsp_vector.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

namespace {

constexpr int kBins = kDiscreteBinauralBins;
constexpr float kPredelayMs = 40.0f;
constexpr float kDegToRad = 3.1415927f / 180.0f;

// Accepts powers of two from 128 to 4096.
bool validFrameSize(int frameSize)
{
    return isPowerOfTwo(frameSize) && frameSize >= 128 && frameSize <= 4096;
}

// Input s's HRTF pair is stored at hrtfCurrent[2s] (left) and [2s+1] (right), with matching
// entries in hrtfStep. Returns false on any failure so the caller frees the partial object.
bool build(DiscreteBinaural* d)
{
    const int n = d->numInputs;
    d->hrtfCurrent = allocSplits(2 * n, kBins);
    d->hrtfStep = allocSplits(2 * n, kBins);
    d->moving = allocZeroed<float>(size_t(n));
    d->inputBlocks = allocZeroed<const float*>(size_t(n));
    d->outputBlocks[0] = allocZeroed<float>(kDiscreteBinauralBlock);
    d->outputBlocks[1] = allocZeroed<float>(kDiscreteBinauralBlock);
    d->inputSpectra = allocSplits(n, kBins);
    d->eqGains = allocZeroed<float>(kBins);
    d->inputs = allocZeroed<const float*>(size_t(n));
    d->reverbGains = allocZeroed<float>(size_t(n));
    d->reverbGainSteps = allocZeroed<float>(size_t(n));
    d->reverbMix = allocZeroed<float>(size_t(d->frameSize));
    aliasFreeSTFTinit(&d->filterBank, kDiscreteBinauralBlock, n, 2, 0, 0);
    float frequencies[kBins];
    for (int k = 0; k < kBins; ++k)
        frequencies[k] = float(k) * d->sampleRate / 256.0f;
    hrtfInterpolatorInit(&d->interpolator, kBins, frequencies);
    if (!d->hrtfCurrent || !d->hrtfStep || !d->moving || !d->inputBlocks || !d->outputBlocks[0]
        || !d->outputBlocks[1] || !d->inputSpectra || !d->eqGains || !d->inputs || !d->reverbGains
        || !d->reverbGainSteps || !d->reverbMix || !d->filterBank || !d->interpolator
        || !allocSplit(d->outputSpectra[0], kBins) || !allocSplit(d->outputSpectra[1], kBins))
        return false;
    // eqGains scale every HRTF per bin in set_position. bandGains are the same correction taken at
    // the reverb's band frequencies and go to the reverb.
    hrtfInterpolatorGetEqualizationGains(d->interpolator, kBins, frequencies, d->eqGains);
    float bandGains[kDiscreteReverbBands];
    hrtfInterpolatorGetEqualizationGains(
        d->interpolator, kDiscreteReverbBands, kDiscreteReverbBandHz, bandGains);
    reverb_init(&d->reverb, d->sampleRate, kDiscreteReverbBands, kDiscreteReverbBandHz,
        kDiscreteReverbBandT60, bandGains, kPredelayMs, 1, 2, d->frameSize, 1);
    if (!d->reverb)
        return false;
    // A source whose position is never set is heard flat and alike on both ears.
    for (int s = 0; s < 2 * n; ++s)
        std::fill(d->hrtfCurrent[s].realp, d->hrtfCurrent[s].realp + kBins, 1.0f);
    // Sends start at unity with zero steps, so an input that is never placed still reaches the
    // reverb.
    std::fill(d->reverbGains, d->reverbGains + n, 1.0f);
    return true;
}

// The send of every input, each ramping to its target over the frame.
void mixReverbSends(DiscreteBinaural* d, const float* const* inputs, int count)
{
    // Rebuilt from zero each frame. A send moving from 1 toward 0.5 over 1024 samples changes by
    // −0.5/1024 per sample. The value reached is stored as the next frame's starting gain.
    std::fill(d->reverbMix, d->reverbMix + d->frameSize, 0.0f);
    for (int i = 0; i < count; ++i) {
        float s = d->reverbGains[i];
        const float step = d->reverbGainSteps[i];
        const float* x = inputs[i];
        for (int n = 0; n < d->frameSize; ++n) {
            d->reverbMix[n] += s * x[n];
            s += step;
        }
        d->reverbGains[i] = s;
    }
}

// One block's step of the linear glide, applied to both ears of the input.
void glide(DiscreteBinaural* d, int input)
{
    for (int ear = 0; ear < 2; ++ear) {
        DSPSplitComplex& current = d->hrtfCurrent[2 * input + ear];
        const DSPSplitComplex& step = d->hrtfStep[2 * input + ear];
        for (int k = 0; k < kBins; ++k) {
            current.realp[k] += step.realp[k];
            current.imagp[k] += step.imagp[k];
        }
    }
}

} // namespace

void discrete_binaural_init(DiscreteBinaural** out, int sampleRate, int frameSize, int numInputs)
{
    if (!out)
        return;
    *out = nullptr;
    if (!validFrameSize(frameSize) || numInputs < 1 || sampleRate <= 0)
        return;
    auto* d = allocZeroed<DiscreteBinaural>(1);
    if (!d)
        return;
    d->numInputs = numInputs;
    d->frameSize = frameSize;
    d->sampleRate = sampleRate;
    if (!build(d)) {
        discrete_binaural_free(d);
        return;
    }
    *out = d;
}

void discrete_binaural_set_position(
    DiscreteBinaural* d, int index, float azimuth, float elevation, float directGain, float reverbGain)
{
    // An out-of-range index is ignored. Azimuth and elevation arrive in degrees and are passed to
    // the interpolator in radians.
    if (index < 0 || index >= d->numInputs)
        return;
    d->moving[index] = 1.0f;
    // The send ramps per sample, spread over one whole frame.
    d->reverbGainSteps[index] = (reverbGain - d->reverbGains[index]) / float(d->frameSize);
    // The HRTF glide moves once per block, so it needs frameSize/kDiscreteBinauralBlock steps. A
    // block of 128 in a 1024 frame would give 8 steps.
    const float steps = float(d->frameSize / kDiscreteBinauralBlock);
    DSPSplitComplex& left = d->hrtfCurrent[2 * index];
    DSPSplitComplex& right = d->hrtfCurrent[2 * index + 1];
    DSPSplitComplex& leftStep = d->hrtfStep[2 * index];
    DSPSplitComplex& rightStep = d->hrtfStep[2 * index + 1];
    for (int k = 0; k < kBins; ++k) {
        float lr, li, rr, ri;
        hrtfInterpolatorGetHrtf(
            d->interpolator, k, &lr, &li, &rr, &ri, azimuth * kDegToRad, elevation * kDegToRad);
        const float g = d->eqGains[k] * directGain;
        // The step is the distance from the current value to the target (HRTF × eq × directGain)
        // divided by the step count. After one frame's worth of glides, the current value reaches
        // the target up to rounding.
        leftStep.realp[k] = (g * lr - left.realp[k]) / steps;
        leftStep.imagp[k] = (g * li - left.imagp[k]) / steps;
        rightStep.realp[k] = (g * rr - right.realp[k]) / steps;
        rightStep.imagp[k] = (g * ri - right.imagp[k]) / steps;
    }
    // The last bin's imaginary step is zeroed, so that bin's imaginary part keeps its initial
    // value of zero.
    leftStep.imagp[kBins - 1] = rightStep.imagp[kBins - 1] = 0.0f;
}

void discrete_binaural_process(
    DiscreteBinaural* d, const float* const* inputs, int count, float* const* outputs)
{
    // count is clamped to [0, numInputs] and also limits the filter bank's inputs. The reverb
    // renders the whole frame first; the direct path is then added to outputs block by block with
    // +=.
    count = std::clamp(count, 0, d->numInputs);
    d->filterBank->numInputs = count;
    mixReverbSends(d, inputs, count);
    const float* send = d->reverbMix;
    reverb_process(d->reverb, &send, outputs);
    for (int start = 0; start < d->frameSize; start += kDiscreteBinauralBlock) {
        for (int i = 0; i < count; ++i)
            d->inputBlocks[i] = inputs[i] + start;
        aliasFreeSTFTforward(d->filterBank, d->inputBlocks, d->inputSpectra);
        for (DSPSplitComplex& spectrum : d->outputSpectra) {
            std::memset(spectrum.realp, 0, kBins * sizeof(float));
            std::memset(spectrum.imagp, 0, kBins * sizeof(float));
        }
        for (int i = 0; i < count; ++i) {
            // The glide runs before filtering, so a frame's first block already takes one step and
            // its last block uses the target.
            if (d->moving[i] != 0.0f)
                glide(d, i);
            complexMultiplyAccumulate(d->inputSpectra[i], d->hrtfCurrent[2 * i], d->outputSpectra[0], kBins);
            complexMultiplyAccumulate(d->inputSpectra[i], d->hrtfCurrent[2 * i + 1], d->outputSpectra[1], kBins);
        }
        aliasFreeSTFTinverse(d->filterBank, d->outputSpectra, d->outputBlocks);
        for (int ear = 0; ear < 2; ++ear)
            for (int n = 0; n < kDiscreteBinauralBlock; ++n)
                outputs[ear][start + n] += d->outputBlocks[ear][n];
    }
    // Clearing the flags after the frame means glides run only in the frame that follows
    // set_position.
    std::fill(d->moving, d->moving + count, 0.0f);
}

void discrete_binaural_free(DiscreteBinaural* d)
{
    if (!d)
        return;
    freeSplits(d->hrtfCurrent, 2 * d->numInputs);
    freeSplits(d->hrtfStep, 2 * d->numInputs);
    std::free(d->moving);
    aliasFreeSTFTfree(d->filterBank);
    std::free(d->inputBlocks);
    std::free(d->outputBlocks[0]);
    std::free(d->outputBlocks[1]);
    freeSplits(d->inputSpectra, d->numInputs);
    freeSplit(d->outputSpectra[0]);
    freeSplit(d->outputSpectra[1]);
    reverb_free(d->reverb);
    hrtfInterpolatorFree(d->interpolator);
    std::free(d->eqGains);
    std::free(d->inputs);
    std::free(d->reverbGains);
    std::free(d->reverbGainSteps);
    std::free(d->reverbMix);
    std::free(d);
}
