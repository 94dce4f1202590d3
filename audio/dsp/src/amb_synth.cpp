// Cardioid spreading of the ambient parts onto the ambient channels.
#include <dsp/amb_synth.h>

#include <dsp/decorrelation.h>

#include "dsp_alloc.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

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
    if (!d->dirX || !d->dirY || !d->dirZ) {
        freeAmbSynthData(d);
        return;
    }
    *out = d;
}

void computeFixedAmbSynthData(AmbSynthData* d, const DecorrData* decorrelators, int numAmbient,
    const float* speakerAzimuths, const float* speakerElevations)
{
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
    std::free(d);
}

void synthesizeAmbient(AmbSynthData* d, const DSPSplitComplex* inputSpectra, int numInputs,
    DSPSplitComplex* ambientSpectra, const float* srcX, const float* srcY, const float* srcZ,
    const float* ambientGains, const float* bandGains, const int32_t* bandLimits, int numBands)
{
    const int bins = d->fftSize / 2 + 1;
    for (int c = 0; c < d->numAmbient; ++c) {
        std::memset(ambientSpectra[c].realp, 0, size_t(bins) * sizeof(float));
        std::memset(ambientSpectra[c].imagp, 0, size_t(bins) * sizeof(float));
    }
    for (int i = 0; i < numInputs; ++i) {
        const float* inRe = inputSpectra[i].realp;
        const float* inIm = inputSpectra[i].imagp;
        for (int c = 0; c < d->numAmbient; ++c) {
            const float w
                = ((srcX[i] * d->dirX[c] + srcY[i] * d->dirY[c] + srcZ[i] * d->dirZ[c]) * 0.5f + 0.5f)
                * ambientGains[i];
            float* outRe = ambientSpectra[c].realp;
            float* outIm = ambientSpectra[c].imagp;
            int n = 0;
            for (int b = 0; b < numBands && n < bins; ++b) {
                const float gw = bandGains[b] * w;
                for (; n <= bandLimits[b] && n < bins; ++n) {
                    outRe[n] += inRe[n] * gw;
                    outIm[n] += inIm[n] * gw;
                }
            }
        }
    }
}
