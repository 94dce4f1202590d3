// Cardioid spreading of the ambient parts onto the ambient channels.
#include <dsp/amb_synth.h>

#include <dsp/decorrelation.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

// *out is cleared first, so a failed check or allocation returns null.
void initAmbSynthData(AmbSynthData** out, int fftSize, int numAmbient)
{
    assert(out);
    *out = nullptr;
    if (!isPowerOfTwo(fftSize) || numAmbient < 0)
        return;
    auto* d = allocZeroed<AmbSynthData>(1);
    if (!d)
        return;
    d->fftSize = fftSize;
    d->numAmbient = numAmbient;
    d->dirX = allocZeroed<float>(size_t(numAmbient));
    d->dirY = allocZeroed<float>(size_t(numAmbient));
    d->dirZ = allocZeroed<float>(size_t(numAmbient));
    // weighted holds fftSize / 2 + 1 bins, e.g. 513 for fftSize 1024.
    if (!d->dirX || !d->dirY || !d->dirZ || !allocSplit(d->weighted, size_t(fftSize / 2 + 1))) {
        freeAmbSynthData(d);
        return;
    }
    *out = d;
}

// Stores a unit direction vector per ambient channel from the loudspeaker
// decorrelators->targetMap[c]; the angles are taken in radians.
void computeFixedAmbSynthData(AmbSynthData* d, const DecorrData* decorrelators, int numAmbient,
    const float* speakerAzimuths, const float* speakerElevations)
{
    // The loop stops at the smaller of the two counts; channels beyond numAmbient keep the zero
    // vector from allocation, which later gives a weight of 0.5 * ambientGains[i].
    for (int c = 0; c < numAmbient && c < d->numAmbient; ++c) {
        const int v = decorrelators->targetMap[c];
        const double theta = speakerAzimuths[v], phi = speakerElevations[v];
        d->dirX[c] = float(std::cos(theta) * std::cos(phi));
        d->dirY[c] = float(std::sin(theta) * std::cos(phi));
        d->dirZ[c] = float(std::sin(phi));
    }
}

void freeAmbSynthData(AmbSynthData* d)
{
    if (!d)
        return;
    std::free(d->dirX);
    std::free(d->dirY);
    std::free(d->dirZ);
    freeSplit(d->weighted);
    std::free(d);
}

void synthesizeAmbient(AmbSynthData* d, const DSPSplitComplex* inputSpectra, int numInputs,
    DSPSplitComplex* ambientSpectra, const float* srcX, const float* srcY, const float* srcZ,
    const float* ambientGains, const float* bandGains, const int32_t* bandLimits, int numBands)
{
    // The outputs are sums over inputs, so every ambient channel is zeroed before any input is
    // added.
    const int bins = d->fftSize / 2 + 1;
    for (int c = 0; c < d->numAmbient; ++c) {
        std::memset(ambientSpectra[c].realp, 0, size_t(bins) * sizeof(float));
        std::memset(ambientSpectra[c].imagp, 0, size_t(bins) * sizeof(float));
    }
    float* __restrict wr = d->weighted.realp;
    float* __restrict wi = d->weighted.imagp;
    for (int i = 0; i < numInputs; ++i) {
        if (ambientGains[i] == 0.0f)
            continue; // adds nothing
        // The band gains once per input; each channel then takes one weight.
        const float* __restrict inRe = inputSpectra[i].realp;
        const float* __restrict inIm = inputSpectra[i].imagp;
        int n = 0;
        // Band b covers the bins up to bandLimits[b] inclusive, clamped to bins - 1; example:
        // limits {3, 10} with 513 bins weight bins 0..10 and leave covered at 11.
        for (int b = 0; b < numBands && n < bins; ++b) {
            const float g = bandGains[b];
            const int last = std::min(int(bandLimits[b]), bins - 1);
            for (; n <= last; ++n) {
                wr[n] = inRe[n] * g;
                wi[n] = inIm[n] * g;
            }
        }
        // Only bins 0..covered-1 are added; bins beyond the last band limit stay at the zero
        // written above.
        const int covered = n;
        for (int c = 0; c < d->numAmbient; ++c) {
            // Cardioid weight: the dot product of source and loudspeaker directions (-1..1) maps
            // to 0..1 before the ambient gain; pointing at the loudspeaker gives 1, away gives 0,
            // at right angles 0.5.
            const float w
                = ((srcX[i] * d->dirX[c] + srcY[i] * d->dirY[c] + srcZ[i] * d->dirZ[c]) * 0.5f + 0.5f)
                * ambientGains[i];
            float* __restrict outRe = ambientSpectra[c].realp;
            float* __restrict outIm = ambientSpectra[c].imagp;
            for (int k = 0; k < covered; ++k) {
                outRe[k] += wr[k] * w;
                outIm[k] += wi[k] * w;
            }
        }
    }
}
