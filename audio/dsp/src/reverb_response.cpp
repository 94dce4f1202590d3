// The reverb's band parameters and its decaying noise response, also run at build time to make
// the stored response.
#include <dsp/reverb.h>

#include <dsp/fft.h>
#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

using namespace dsp_internal;

// Band frequencies in Hz, rising, paired by index with the T60 table below.
const float kDiscreteReverbBandHz[kDiscreteReverbBands] = { 50, 150, 250, 350, 450, 570, 700, 840, 1000, 1170,
    1370, 1600, 1850, 2150, 2500, 2900, 3400, 4000, 4800, 5800, 7000, 8500, 10500, 13500 };
const float kDiscreteReverbBandT60[kDiscreteReverbBands] = { 0.625f, 0.5f, 0.5f, 0.5f, 0.45455f, 0.41665f,
    0.35715f, 0.33335f, 0.3125f, 0.26315f, 0.2381f, 0.20835f, 0.17855f, 0.15625f, 0.1316f, 0.1111f, 0.0909f,
    0.07145f, 0.05555f, 0.04545f, 0.03845f, 0.0278f, 0.02f, 0.0143f };

namespace {

// The bin count of a real transform over the whole response length, Nyquist bin included.
constexpr int kBins = kReverbResponseLength / 2 + 1;
constexpr int kBands = 512; // of 16 bins each; the Nyquist bin belongs to none
constexpr int kBandBins = 16;
constexpr float kCoherenceLimitHz = 2700.0f;

// Per-sample decay for 60 dB in t60 seconds; 0 for a decay that is not positive.
float decayPerSample(float t60, int sampleRate)
{
    // The negated test also sends NaN to 0. At 48 kHz a T60 of 0.5 s gives 10^(−3/24000) ≈
    // 0.99971.
    if (!(t60 > 0.0f))
        return 0.0f;
    return float(std::pow(10.0, -3.0 / (double(t60) * sampleRate)));
}

// Mixes channel 1 with channel 0, bin by bin: fully coherent at 0 Hz, a sinc falling to nothing at
// 2700 Hz.
void mixCoherence(DSPSplitComplex* spectra, int sampleRate)
{
    // The loop starts at 1 because bin 0 would give x = 0; bin 0 is copied at the end. The two
    // weights square-sum to one: at 275 Hz, m = (2/π)·0.898 ≈ 0.572 and keep ≈ 0.820. At the sinc
    // zeros every 550 Hz, and above 2700 Hz, m is 0 and channel 1 is kept as it is.
    for (int j = 1; j < kBins; ++j) {
        const float f = float(j) * sampleRate / kReverbResponseLength;
        const float x = float(M_PI) * f / 550.0f;
        const float m = std::sin(x) / x * std::max(0.0f, 1.0f - f / kCoherenceLimitHz);
        const float keep = std::sqrt(std::max(0.0f, 1.0f - m * m));
        spectra[1].realp[j] = spectra[1].realp[j] * keep + spectra[0].realp[j] * m;
        spectra[1].imagp[j] = spectra[1].imagp[j] * keep + spectra[0].imagp[j] * m;
    }
    spectra[1].realp[0] = spectra[0].realp[0];
    spectra[1].imagp[0] = spectra[0].imagp[0];
}

} // namespace

void fill_buffer_binary_noise(float* buffer, int count, int seed)
{
    // With a fixed seed offset, a given seed always yields the same sequence. Each sample is +1 or
    // −1, depending on whether a uniform draw in [0, 1) is above 0.5.
    std::mt19937 rng(uint32_t(seed) + 12345u);
    for (int i = 0; i < count; ++i)
        buffer[i] = double(rng()) * (1.0 / 4294967296.0) > 0.5 ? 1.0f : -1.0f;
}

// Returns the first band's values below the first frequency or with fewer than two bands, the last
// band's values above the last frequency, and a linear blend in between. Because the test is a
// strict <, an f equal to a band's frequency returns that band exactly (w = 1). For example, bands
// at 100 and 200 Hz with T60s of 1.0 and 0.5 s give 0.75 s at 150 Hz.
void reverbParametersAt(float f, int numBands, const float* bandFrequencies, const float* bandT60,
    const float* bandGains, float* t60, float* gain)
{
    int below = -1; // the last band whose frequency is below f
    for (int b = 0; b < numBands; ++b)
        if (bandFrequencies[b] < f)
            below = b;
    if (below < 0 || numBands < 2) {
        *t60 = bandT60[0];
        *gain = bandGains[0];
        return;
    }
    if (below == numBands - 1) {
        *t60 = bandT60[below];
        *gain = bandGains[below];
        return;
    }
    const float w = (f - bandFrequencies[below]) / (bandFrequencies[below + 1] - bandFrequencies[below]);
    *t60 = bandT60[below] + w * (bandT60[below + 1] - bandT60[below]);
    *gain = bandGains[below] + w * (bandGains[below + 1] - bandGains[below]);
}

bool reverbGenerateResponse(float* response, int numChannels, int sampleRate, int numBands,
    const float* bandFrequencies, const float* bandT60, const float* bandGains)
{
    // Returns false, leaving response untouched, on a bad channel count or a failed allocation.
    if (numChannels < 1 || numChannels > kReverbMaxChannels)
        return false;
    FFTData* fft = nullptr;
    fftCreate(&fft, kReverbResponseLength);
    DSPSplitComplex* spectra = allocSplits(numChannels, kBins);
    DSPSplitComplex band {};
    float* signal = allocZeroed<float>(kReverbResponseLength);
    const bool ok = fft && spectra && allocSplit(band, kBins) && signal;
    if (ok) {
        // Channel c uses seed c, so the channels get different noise.
        for (int c = 0; c < numChannels; ++c) {
            fill_buffer_binary_noise(signal, kReverbResponseLength, c);
            // 2^-15 undoes the transform pair's gain of 2 N: the bands sum back to the noise.
            for (int n = 0; n < kReverbResponseLength; ++n)
                signal[n] *= 1.0f / 32768.0f;
            fftExecute(fft, signal, spectra[c].realp, spectra[c].imagp);
        }
        if (numChannels == 2)
            mixCoherence(spectra, sampleRate);
        std::fill(response, response + size_t(numChannels) * kReverbResponseLength, 0.0f);
        for (int c = 0; c < numChannels; ++c) {
            float* out = response + size_t(c) * kReverbResponseLength;
            // Each band of 16 bins is turned back into band-limited noise on its own, so that it
            // can take its own gain and decay before being summed into the output.
            for (int j = 0; j < kBands; ++j) {
                std::fill(band.realp, band.realp + kBins, 0.0f);
                std::fill(band.imagp, band.imagp + kBins, 0.0f);
                std::copy(spectra[c].realp + kBandBins * j, spectra[c].realp + kBandBins * (j + 1),
                    band.realp + kBandBins * j);
                std::copy(spectra[c].imagp + kBandBins * j, spectra[c].imagp + kBandBins * (j + 1),
                    band.imagp + kBandBins * j);
                ifftExecute(fft, band.realp, band.imagp, signal);
                float t60 = 0.0f, gain = 0.0f;
                // Band j is evaluated at j·rate/1024 Hz, so band 10 at 48 kHz is 468.75 Hz.
                reverbParametersAt(float(j) * sampleRate / 1024.0f, numBands, bandFrequencies, bandT60,
                    bandGains, &t60, &gain);
                const float d = decayPerSample(t60, sampleRate), d2 = d * d;
                float w = gain;
                // The envelope is gain·d^n: even samples take w, odd samples take w·d, and w
                // advances by d² per pair.
                for (int n = 0; n < kReverbResponseLength; n += 2) {
                    out[n] += signal[n] * w;
                    out[n + 1] += signal[n + 1] * w * d;
                    w *= d2;
                }
            }
        }
    }
    std::free(signal);
    freeSplit(band);
    freeSplits(spectra, numChannels);
    fftFree(fft);
    return ok;
}
