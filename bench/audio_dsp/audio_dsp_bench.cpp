// Speed of the FFT layer against FFTW called directly in the same run, and of the HRTF conversion
// of 36 virtual loudspeakers per 512-sample frame.
#include <dsp/conv_to_bin.h>
#include <dsp/fft.h>

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Best time per call over rounds of `calls` calls, in microseconds: the least disturbed round.
template <typename F> double bestMicroseconds(F&& run, int calls)
{
    double best = 1e30;
    for (int round = 0; round < 15; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i)
            run();
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
        best = std::min(best, us);
    }
    return best;
}

std::vector<float> randomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n);
    for (float& v : x)
        v = dist(rng);
    return x;
}

void benchmarkFft()
{
    const int n = 1024, half = n / 2, calls = 20000;
    const float rescale = 1.0f / (2.0f * n);

    // Direct FFTW: real samples to the half spectrum and back, FFTW_ESTIMATE like the layer.
    float* x = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(size_t(half + 1));
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, spectrum, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, x, FFTW_ESTIMATE);
    const std::vector<float> input = randomSignal(size_t(n), 1);
    std::copy(input.begin(), input.end(), x);
    auto direct = [&]() {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        x[0] *= rescale; // keeps the values bounded run after run
    };

    // The layer alone: the packed split form in place, forward then inverse.
    FFTSetup setup = vDSP_create_fftsetup(10, kFFTRadix2);
    std::vector<float> re(input.begin(), input.begin() + half), im(input.begin() + half, input.end());
    DSPSplitComplex packed { re.data(), im.data() };
    auto layer = [&]() {
        vDSP_fft_zrip(setup, &packed, 1, 10, kFFTDirection_Forward);
        vDSP_fft_zrip(setup, &packed, 1, 10, kFFTDirection_Inverse);
        re[0] *= rescale;
    };

    // The wrapper the kernels call: N real samples to 513 bins and back.
    FFTData* fft = nullptr;
    fftCreate(&fft, n);
    std::vector<float> samples(input), bins(size_t(half + 1) * 2);
    auto wrapper = [&]() {
        fftExecute(fft, samples.data(), bins.data(), bins.data() + half + 1);
        ifftExecute(fft, bins.data(), bins.data() + half + 1, samples.data());
        samples[0] *= rescale;
    };

    double tDirect = 1e30, tLayer = 1e30, tWrapper = 1e30;
    for (int pass = 0; pass < 3; ++pass) { // interleaved so that drifts in machine load hit all three
        tDirect = std::min(tDirect, bestMicroseconds(direct, calls));
        tLayer = std::min(tLayer, bestMicroseconds(layer, calls));
        tWrapper = std::min(tWrapper, bestMicroseconds(wrapper, calls));
    }
    std::printf(
        "fft 1024 forward+inverse: direct FFTW r2c+c2r %.3f us, vDSP layer zrip %.3f us (ratio %.2f), "
        "fftExecute+ifftExecute %.3f us (ratio %.2f)\n",
        tDirect, tLayer, tLayer / tDirect, tWrapper, tDirect > 0 ? tWrapper / tDirect : 0.0);

    fftFree(fft);
    vDSP_destroy_fftsetup(setup);
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
    fftwf_free(spectrum);
}

void benchmarkConvertToBinaural()
{
    const int speakers = 36, n = 1024, hop = 512;
    ConvToBinData* conv = nullptr;
    initConvToBinData(&conv, speakers, n, hop);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int s = 0; s < speakers; ++s)
        for (int k = 0; k <= n / 2; ++k) {
            conv->leftFilters[s].realp[k] = u(rng);
            conv->leftFilters[s].imagp[k] = u(rng);
            conv->rightFilters[s].realp[k] = u(rng);
            conv->rightFilters[s].imagp[k] = u(rng);
        }
    std::vector<std::vector<float>> signals(speakers);
    std::vector<float*> inputs;
    for (int s = 0; s < speakers; ++s) {
        signals[size_t(s)] = randomSignal(size_t(hop), unsigned(s + 10));
        inputs.push_back(signals[size_t(s)].data());
    }
    std::vector<float> left(static_cast<size_t>(hop)), right(static_cast<size_t>(hop));
    const double us
        = bestMicroseconds([&]() { convertToBinaural(conv, inputs.data(), left.data(), right.data()); }, 500);
    const double frameUs = 1e6 * hop / 48000.0;
    std::printf(
        "convertToBinaural, 36 loudspeakers, 512-sample frame: %.1f us = %.2f%% of the %.1f ms frame\n", us,
        100.0 * us / frameUs, frameUs / 1000.0);
    freeConvToBinData(conv);
}

} // namespace

int main()
{
    benchmarkFft();
    benchmarkConvertToBinaural();
    return 0;
}
