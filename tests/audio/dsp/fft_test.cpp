// FFT wrapper: packing of DC and Nyquist, the factor 2 forward and the plain-sum inverse.
#include <dsp/fft.h>

#include "support/reference_dft.h"

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Transform {
    // A transform of size n holds n/2 + 1 bins, DC through Nyquist inclusive.
    explicit Transform(int n)
        : size(n)
        , re(size_t(n / 2 + 1))
        , im(size_t(n / 2 + 1))
    {
        // fftCreate leaves fft null for sizes it refuses, so tests check it before use.
        fftCreate(&fft, n);
    }
    ~Transform() { fftFree(fft); }
    void forward(const std::vector<float>& x) { fftExecute(fft, x.data(), re.data(), im.data()); }

    int size;
    FFTData* fft = nullptr;
    std::vector<float> re, im;
};

using vexotest::randomSignal;

// The plain DFT of a unit impulse is 1 in every bin; the forward transform doubles it to 2.
TEST(Fft, ImpulseGivesTwoInEveryBin)
{
    Transform t(1024);
    ASSERT_NE(t.fft, nullptr);
    std::vector<float> x(1024, 0.0f);
    x[0] = 1.0f;
    t.forward(x);
    for (int k = 0; k <= 512; ++k) {
        EXPECT_FLOAT_EQ(t.re[size_t(k)], 2.0f) << k;
        EXPECT_FLOAT_EQ(t.im[size_t(k)], 0.0f) << k;
    }
}

TEST(Fft, ConstantAndAlternatingLandInDcAndNyquist)
{
    const int n = 1024;
    Transform t(n);
    t.forward(std::vector<float>(n, 1.0f));
    // The plain DFT of 1024 ones puts 1024 at DC, which the doubled forward makes 2048.
    EXPECT_FLOAT_EQ(t.re[0], 2.0f * n);
    for (int k = 1; k <= n / 2; ++k)
        EXPECT_NEAR(t.re[size_t(k)], 0.0f, 1e-3f) << k;
    for (int k = 0; k <= n / 2; ++k)
        EXPECT_EQ(t.im[size_t(k)], 0.0f) << k;

    // +1, -1, +1, ... is all Nyquist: bin N/2 holds 2N, and no imaginary part is left at 0 or N/2.
    std::vector<float> alternating(n);
    for (int i = 0; i < n; ++i)
        alternating[size_t(i)] = (i % 2) ? -1.0f : 1.0f;
    t.forward(alternating);
    EXPECT_FLOAT_EQ(t.re[n / 2], 2.0f * n);
    EXPECT_NEAR(t.re[0], 0.0f, 1e-3f);
    EXPECT_EQ(t.im[0], 0.0f);
    EXPECT_EQ(t.im[n / 2], 0.0f);
}

TEST(Fft, ForwardIsTwiceTheDftAndRoundTripIsTwoN)
{
    for (int n : { 2, 8, 1024, 4096, 16384 }) {
        SCOPED_TRACE(n);
        Transform t(n);
        ASSERT_NE(t.fft, nullptr);
        // Each size uses its own seed, so every run draws the same signals.
        const std::vector<float> x = randomSignal(size_t(n), unsigned(n));
        t.forward(x);
        const auto ref = vexotest::referenceRealDft(std::vector<double>(x.begin(), x.end()));
        // The tolerance grows with sqrt(n) * log2(n). For n = 1024 it is 5e-6 * 32 * 10 = 1.6e-3.
        const double tol = 5e-6 * std::sqrt(double(n)) * std::log2(double(n));
        for (int k = 0; k <= n / 2; ++k) {
            ASSERT_NEAR(t.re[size_t(k)], 2.0 * ref[size_t(k)].real(), tol) << k;
            ASSERT_NEAR(t.im[size_t(k)], 2.0 * ref[size_t(k)].imag(), tol) << k;
        }
        std::vector<float> y(static_cast<size_t>(n));
        // The inverse does not divide by n, so forward then inverse returns 2n times the input.
        // For n = 8 that is 16x.
        ifftExecute(t.fft, t.re.data(), t.im.data(), y.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[size_t(i)], 2.0 * n * x[size_t(i)], 2e-5 * n) << i;
    }
}

// The inverse is the plain sum over the Hermitian extension; stray imaginary parts at DC and
// Nyquist are ignored.
TEST(Fft, InverseIgnoresImaginaryDcAndNyquist)
{
    const int n = 64;
    Transform t(n);
    // Thirty-four random values fill the real and imaginary parts of 33 bins in pairs, including
    // the imaginary slots at DC and Nyquist.
    const std::vector<float> values = randomSignal(size_t(n + 2), 11);
    std::vector<vexotest::Complexd> bins(size_t(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) {
        t.re[size_t(k)] = values[size_t(2 * k)];
        t.im[size_t(k)] = values[size_t(2 * k + 1)];
        bins[size_t(k)] = { t.re[size_t(k)], t.im[size_t(k)] };
    }
    const std::vector<double> ref = vexotest::referenceRealInverse(bins, size_t(n));
    std::vector<float> y(static_cast<size_t>(n));
    ifftExecute(t.fft, t.re.data(), t.im.data(), y.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y[size_t(i)], ref[size_t(i)], 1e-4) << i;
}

TEST(Fft, RefusesSizesThatAreNotPowersOfTwo)
{
    for (int n : { 0, 1, 3, 1000, -8 }) {
        SCOPED_TRACE(n);
        // The pointer starts non-null, so a null result proves that fftCreate wrote null on
        // refusal.
        FFTData* fft = reinterpret_cast<FFTData*>(&n);
        fftCreate(&fft, n);
        EXPECT_EQ(fft, nullptr);
    }
    FFTData* fft = nullptr;
    // Size 2 is accepted and gives log2Size 1.
    fftCreate(&fft, 2);
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(fft->log2Size, 1);
    fftFree(fft);
    fftFree(nullptr);
}

} // namespace
