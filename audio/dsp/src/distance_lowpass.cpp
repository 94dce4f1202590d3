// Air-absorption low-pass of distant sources by table lookup.
#include <dsp/distance_lowpass.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

void initDistanceLowpassFilter(DistanceLowpassFilter** out, int fftSize, int sampleRate)
{
    assert(out);
    *out = nullptr;
    if (!isPowerOfTwo(fftSize) || sampleRate < 1)
        return;
    auto* f = allocZeroed<DistanceLowpassFilter>(1);
    if (!f)
        return;
    const int bins = fftSize / 2 + 1;
    f->fftSize = fftSize;
    f->gainTables = allocChannels(kDistanceTables, size_t(bins));
    if (!f->gainTables) {
        freeDistanceLowpassFilter(f);
        return;
    }
    // Table m serves a distance of m metres. Tables 0–10 pass everything unchanged; beyond that,
    // the absorption a applies over m − 10 metres. At 1000 Hz a ≈ 3.86 dB/km, so table 110 gives
    // about 0.386 dB, a gain of ≈0.957.
    for (int m = 0; m < kDistanceTables; ++m)
        for (int j = 0; j < bins; ++j) {
            if (m <= 10) {
                f->gainTables[m][j] = 1.0f;
                continue;
            }
            // Bin j's frequency: j/fftSize of the sample rate.
            const double hz = double(j) / fftSize * sampleRate;
            // Absorption in dB per kilometre.
            const double a = 0.75293523 + 0.0017093407 * hz + 1.397739e-6 * hz * hz;
            f->gainTables[m][j] = float(std::pow(10.0, -(a * (m - 10) / 1000.0) / 20.0));
        }
    *out = f;
}

void freeDistanceLowpassFilter(DistanceLowpassFilter* f)
{
    if (!f)
        return;
    freeChannels(f->gainTables, kDistanceTables);
    std::free(f);
}

void applyDistanceLowpassFilter(DistanceLowpassFilter* f, DSPSplitComplex* spectra, const float* distances,
    const uint8_t* distanceEnabled, int numInputs)
{
    const int bins = f->fftSize / 2 + 1;
    for (int i = 0; i < numInputs; ++i) {
        const float x = distances[i];
        // NaN fails the test and is left alone.
        if (!distanceEnabled[i] || !(x > 10.0f))
            continue;
        // The distance is rounded to the nearest table and clamped to the last one. For example,
        // 10.4 maps to table 10 (unity) and 57.6 to table 58.
        const int m = x >= float(kDistanceTables - 1) ? kDistanceTables - 1 : int(x + 0.5f);
        const float* g = f->gainTables[m];
        // The same real gain on both parts scales magnitude and keeps phase. spectra[i] must hold
        // fftSize/2 + 1 bins.
        vDSP_vmul(spectra[i].realp, 1, g, 1, spectra[i].realp, 1, vDSP_Length(bins));
        vDSP_vmul(spectra[i].imagp, 1, g, 1, spectra[i].imagp, 1, vDSP_Length(bins));
    }
}
