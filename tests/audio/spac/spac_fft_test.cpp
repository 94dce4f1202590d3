// The compact-device encoder's FFT against a direct DFT in double precision and FFTW's double
// transform, its refusal of long prime factors, and independent handles on two threads.
#include <spac/spac_fft.h>

#include "support/test_signals.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <thread>
#include <vector>

namespace {

using Complex = std::complex<double>;

std::vector<Complex> directDft(const std::vector<float>& re, const std::vector<float>& im)
{
    const size_t n = re.size();
    std::vector<Complex> out(n);
    for (size_t k = 0; k < n; ++k) {
        Complex sum = 0.0;
        for (size_t m = 0; m < n; ++m)
            sum += Complex(re[m], im[m]) * std::polar(1.0, -2.0 * M_PI * double((k * m) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

std::vector<Complex> fftwDft(const std::vector<float>& re, const std::vector<float>& im)
{
    const int n = int(re.size());
    std::vector<Complex> in(re.size()), out(re.size());
    for (size_t m = 0; m < re.size(); ++m)
        in[m] = Complex(re[m], im[m]);
    fftw_plan plan = fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in.data()),
        reinterpret_cast<fftw_complex*>(out.data()), FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    return out;
}

// Largest difference from the reference relative to the reference's peak.
double relativeError(
    const std::vector<float>& re, const std::vector<float>& im, const std::vector<Complex>& ref)
{
    double peak = 0.0, worst = 0.0;
    for (size_t k = 0; k < ref.size(); ++k) {
        peak = std::max(peak, std::abs(ref[k]));
        worst = std::max(worst, std::abs(Complex(re[k], im[k]) - ref[k]));
    }
    return worst / peak;
}

TEST(SpacFft, AgreesWithDirectDftAndFftw)
{
    // 2048 is the encoder's size; the rest cover every butterfly (2, 3, 4, 5, 8, 10, odd primes
    // up to 37) and the 8·2 -> 4·4 rule.
    for (int n : { 1, 2, 16, 74, 96, 210, 440, 999, 1369, 2048, 2310 }) {
        SCOPED_TRACE(n);
        SpacFft* fft = spac_impl_init_fft(n, 1);
        ASSERT_NE(fft, nullptr);
        const std::vector<float> re = vexotest::randomSignal(size_t(n), unsigned(n));
        const std::vector<float> im = vexotest::randomSignal(size_t(n), unsigned(n) + 1);
        std::vector<float> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));
        spac_impl_mixed_radix_fft(fft, re.data(), im.data(), outRe.data(), outIm.data());
        EXPECT_LT(relativeError(outRe, outIm, directDft(re, im)), 1e-6);
        EXPECT_LT(relativeError(outRe, outIm, fftwDft(re, im)), 1e-6);

        // Real input: the imaginary part of the input is cleared, and bin n - k mirrors bin k.
        EXPECT_EQ(spac_impl_real_fft(fft, re.data(), outRe.data(), outIm.data()), 0);
        const std::vector<float> zeros(size_t(n), 0.0f);
        EXPECT_LT(relativeError(outRe, outIm, fftwDft(re, zeros)), 1e-6);
        EXPECT_EQ(spac_impl_close_fft(fft), 0);
    }
}

TEST(SpacFft, RefusesLengthsWithPrimeFactorsAbove37)
{
    for (int n : { 82, 41, 2 * 3 * 41, 43 * 43, 0, -16 }) {
        SCOPED_TRACE(n);
        EXPECT_EQ(spac_impl_init_fft(n, 1), nullptr);
    }
    EXPECT_EQ(spac_impl_close_fft(nullptr), 0);
}

TEST(SpacFft, HandlesRunOnTwoThreadsAtOnce)
{
    const std::vector<float> x = vexotest::randomSignal(2048, 7);
    auto transformMany = [&x](int n, std::vector<float>* last) {
        SpacFft* fft = spac_impl_init_fft(n, 1);
        std::vector<float> im(static_cast<size_t>(n));
        last->assign(size_t(n), 0.0f);
        for (int i = 0; i < 50; ++i)
            spac_impl_real_fft(fft, x.data(), last->data(), im.data());
        spac_impl_close_fft(fft);
    };
    std::vector<float> alone, a, b;
    transformMany(2048, &alone);
    std::thread first(transformMany, 2048, &a);
    std::thread second(transformMany, 999, &b);
    first.join();
    second.join();
    EXPECT_EQ(a, alone);
}

} // namespace
