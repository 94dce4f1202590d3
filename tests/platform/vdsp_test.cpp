// The vDSP-style layer against a double-precision reference FFT: packing, scale, determinism.
#include <vdsp/vdsp.h>

#include "support/reference_dft.h"

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using vexotest::Complexd;

using vexotest::randomSignal;

// Owns the real and imaginary arrays; split() points into them, so it stays valid only while the
// Packed lives and its vectors are not resized.
struct Packed {
    std::vector<float> re, im;
    DSPSplitComplex split() { return DSPSplitComplex { re.data(), im.data() }; }
};

// Even samples go to re and odd samples to im: x = {a, b, c, d} gives re = {a, c} and im = {b, d}.
// The input stride of 2 counts floats, so pairs are read back to back.
Packed pack(const std::vector<float>& x)
{
    Packed p { std::vector<float>(x.size() / 2), std::vector<float>(x.size() / 2) };
    DSPSplitComplex z = p.split();
    vDSP_ctoz(reinterpret_cast<const DSPComplex*>(x.data()), 2, &z, 1, x.size() / 2);
    return p;
}

TEST(VdspFft, ForwardMatchesReferenceWithPackedNyquist)
{
    // log2n 1 gives n = 2, where only the DC and Nyquist checks run and the loop over bins is
    // empty.
    for (vDSP_Length log2n : { 1, 2, 3, 5, 10, 12 }) {
        SCOPED_TRACE(log2n);
        const size_t n = size_t(1) << log2n;
        const std::vector<float> x = randomSignal(n, 7 + unsigned(log2n));
        Packed p = pack(x);
        FFTSetup setup = vDSP_create_fftsetup(log2n, kFFTRadix2);
        ASSERT_NE(setup, nullptr);
        DSPSplitComplex z = p.split();
        vDSP_fft_zrip(setup, &z, 1, log2n, kFFTDirection_Forward);
        vDSP_destroy_fftsetup(setup);

        const std::vector<Complexd> ref = vexotest::referenceRealDft(std::vector<double>(x.begin(), x.end()));
        // Rounding error grows with the transform size and the output is doubled, so the tolerance
        // follows both: for n = 1024 it is 1e-5 · 32 · 2 = 6.4e-4.
        const double tol = 1e-5 * std::sqrt(double(n)) * 2.0;
        // The forward transform yields twice the true DFT; DC and Nyquist are both real, so
        // Nyquist is packed into im[0].
        EXPECT_NEAR(p.re[0], 2.0 * ref[0].real(), tol);
        EXPECT_NEAR(p.im[0], 2.0 * ref[n / 2].real(), tol);
        for (size_t k = 1; k < n / 2; ++k) {
            EXPECT_NEAR(p.re[k], 2.0 * ref[k].real(), tol) << k;
            EXPECT_NEAR(p.im[k], 2.0 * ref[k].imag(), tol) << k;
        }
    }
}

TEST(VdspFft, InverseIsUnnormalisedSumAndRoundTripGives2N)
{
    for (vDSP_Length log2n : { 1, 4, 9, 11 }) {
        SCOPED_TRACE(log2n);
        const size_t n = size_t(1) << log2n, h = n / 2;
        // An arbitrary packed spectrum: DC in re[0], Nyquist in im[0].
        const std::vector<float> values = randomSignal(n, 99);
        Packed p = pack(values);
        // The reference takes h + 1 bins with DC and Nyquist as separate real values, unpacked
        // from re[0] and im[0].
        std::vector<Complexd> bins(h + 1);
        bins[0] = p.re[0];
        bins[h] = p.im[0];
        for (size_t k = 1; k < h; ++k)
            bins[k] = Complexd(p.re[k], p.im[k]);
        const std::vector<double> ref = vexotest::referenceRealInverse(bins, n);

        FFTSetup setup = vDSP_create_fftsetup(log2n, kFFTRadix2);
        ASSERT_NE(setup, nullptr);
        DSPSplitComplex z = p.split();
        vDSP_fft_zrip(setup, &z, 1, log2n, kFFTDirection_Inverse);
        // The inverse gives time samples interleaved, re[m] as sample 2m and im[m] as sample 2m +
        // 1, with no scaling, so it must equal the reference's unnormalised sum.
        for (size_t m = 0; m < h; ++m) {
            EXPECT_NEAR(p.re[m], ref[2 * m], 1e-5 * double(n)) << m;
            EXPECT_NEAR(p.im[m], ref[2 * m + 1], 1e-5 * double(n)) << m;
        }

        const std::vector<float> x = randomSignal(n, 5);
        Packed q = pack(x);
        DSPSplitComplex zq = q.split();
        vDSP_fft_zrip(setup, &zq, 1, log2n, kFFTDirection_Forward);
        // Forward doubles and the unscaled inverse multiplies by n, so the round trip gives 2n ·
        // x: for n = 16 every sample comes back 32 times larger.
        vDSP_fft_zrip(setup, &zq, 1, log2n, kFFTDirection_Inverse);
        for (size_t m = 0; m < h; ++m) {
            EXPECT_NEAR(q.re[m], 2.0 * double(n) * x[2 * m], 1e-4 * double(n));
            EXPECT_NEAR(q.im[m], 2.0 * double(n) * x[2 * m + 1], 1e-4 * double(n));
        }
        vDSP_destroy_fftsetup(setup);
    }
}

// Setups made on several threads at once give bit-identical results to one made alone.
TEST(VdspFft, ConcurrentSetupsAreDeterministic)
{
    const vDSP_Length log2n = 10;
    const std::vector<float> x = randomSignal(1024, 3);
    // Each call makes and destroys its own setup, so the threads share nothing but the read-only
    // input.
    auto transform = [&]() {
        Packed p = pack(x);
        FFTSetup setup = vDSP_create_fftsetup(log2n, kFFTRadix2);
        DSPSplitComplex z = p.split();
        if (setup)
            vDSP_fft_zrip(setup, &z, 1, log2n, kFFTDirection_Forward);
        vDSP_destroy_fftsetup(setup);
        return p.re;
    };
    const std::vector<float> expected = transform();
    std::vector<std::vector<float>> results(6);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &transform]() {
            for (int i = 0; i < 20; ++i)
                r = transform();
        });
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, expected);
}

// Cache-line aligned arrays are transformed in place of the layer's own work arrays, others are
// copied: both give the very same values, leave the input alone and round-trip to 2N·x.
TEST(VdspFft, RealTransformsGiveTheSameValuesForAlignedAndUnalignedArrays)
{
    for (vDSP_Length log2n : { 8, 10 }) {
        SCOPED_TRACE(log2n);
        // Unlike the packed form, DC and Nyquist each get their own bin, hence n/2 + 1.
        const size_t n = size_t(1) << log2n, bins = n / 2 + 1;
        const std::vector<float> x = randomSignal(n, 30 + unsigned(log2n));
        // One storage, two views: at a cache line, and one float past it.
        std::vector<float> storage(2 * n + 64);
        float* base = storage.data();
        while (reinterpret_cast<uintptr_t>(base) % 64 != 0)
            ++base;
        float* views[] = { base, base + 1 };
        FFTSetup setup = vDSP_create_fftsetup(log2n, kFFTRadix2);
        ASSERT_NE(setup, nullptr);
        std::vector<float> re[2], im[2], back[2];
        for (int v = 0; v < 2; ++v) {
            std::copy(x.begin(), x.end(), views[v]);
            re[v].assign(bins, 0.0f);
            im[v].assign(bins, 0.0f);
            vexo_fft_forward_real(setup, views[v], re[v].data(), im[v].data());
            // The forward transform must leave its input untouched in both cases.
            EXPECT_TRUE(std::equal(x.begin(), x.end(), views[v]));
            // The view is cleared so the inverse's output cannot be mistaken for the input left
            // behind.
            std::fill(views[v], views[v] + n, 0.0f);
            vexo_fft_inverse_real(setup, re[v].data(), im[v].data(), views[v]);
            back[v].assign(views[v], views[v] + n);
        }
        vDSP_destroy_fftsetup(setup);
        // Exact equality: the aligned and copied paths must give bit-identical results.
        EXPECT_EQ(re[0], re[1]);
        EXPECT_EQ(im[0], im[1]);
        EXPECT_EQ(back[0], back[1]);
        for (size_t k = 0; k < n; ++k)
            EXPECT_NEAR(back[0][k], 2.0 * double(n) * x[k], 1e-4 * double(n)) << k;
    }
}

TEST(VdspFft, RefusesWhatItCannotPlan)
{
    EXPECT_EQ(vDSP_create_fftsetup(0, kFFTRadix2), nullptr);
    EXPECT_EQ(vDSP_create_fftsetup(25, kFFTRadix2), nullptr);
    // log2n 0, log2n 25 and the raw radix value 2 are all refused; destroying a null setup is
    // allowed.
    EXPECT_EQ(vDSP_create_fftsetup(10, 2), nullptr);
    vDSP_destroy_fftsetup(nullptr);
}

TEST(VdspVector, SplitInterleaveAndArithmetic)
{
    // Strided split/interleave round trip.
    const std::vector<float> inter = { 1, 2, 3, 4, 5, 6, 7, 8 };
    std::vector<float> re(4, 0), im(4, 0);
    DSPSplitComplex z { re.data(), im.data() };
    // An input stride of 4 floats reads the pairs (1, 2) and (5, 6); an output stride of 2 writes
    // them to slots 0 and 2 and leaves slots 1 and 3 at zero.
    vDSP_ctoz(reinterpret_cast<const DSPComplex*>(inter.data()), 4, &z, 2, 2);
    EXPECT_EQ(re, (std::vector<float> { 1, 0, 5, 0 }));
    EXPECT_EQ(im, (std::vector<float> { 2, 0, 6, 0 }));
    std::vector<float> back(8, 0);
    // Slots 0 and 2 go back as pairs two floats apart, filling the first four floats; the rest
    // stay zero.
    vDSP_ztoc(&z, 2, reinterpret_cast<DSPComplex*>(back.data()), 2, 2);
    EXPECT_EQ(back, (std::vector<float> { 1, 2, 5, 6, 0, 0, 0, 0 }));

    // (1+2j)(3+4j) = -5+10j; conj(1+2j)(3+4j) = 11-2j; in place into b.
    std::vector<float> ar = { 1, 0 }, ai = { 2, 1 }, br = { 3, 2 }, bi = { 4, 0 };
    DSPSplitComplex a { ar.data(), ai.data() }, b { br.data(), bi.data() };
    std::vector<float> cr(2), ci(2);
    DSPSplitComplex c { cr.data(), ci.data() };
    // The last argument 1 multiplies as given: the second element is (0 + 1j)(2 + 0j) = 0 + 2j.
    vDSP_zvmul(&a, 1, &b, 1, &c, 1, 2, 1);
    EXPECT_EQ(cr, (std::vector<float> { -5, 0 }));
    EXPECT_EQ(ci, (std::vector<float> { 10, 2 }));
    // -1 conjugates a first: (0 - 1j)(2) = 0 - 2j. The output is b itself, so this also checks
    // that the operation works in place.
    vDSP_zvmul(&a, 1, &b, 1, &b, 1, 2, -1);
    EXPECT_EQ(br, (std::vector<float> { 11, 0 }));
    EXPECT_EQ(bi, (std::vector<float> { -2, -2 }));

    std::vector<float> u = { 1, 2, 3 }, v = { 4, 5, 6 };
    vDSP_vadd(u.data(), 1, v.data(), 1, u.data(), 1, 3);
    EXPECT_EQ(u, (std::vector<float> { 5, 7, 9 }));
    // u already holds the sums, so v becomes 5·4, 7·5, 9·6.
    vDSP_vmul(u.data(), 1, v.data(), 1, v.data(), 1, 3);
    EXPECT_EQ(v, (std::vector<float> { 20, 35, 54 }));
    std::vector<float> w(3, 0);
    // Stride 2 reads elements 0 and 2 of u and v, 5 + 20 = 25 and 9 + 54 = 63, written to w's
    // first two slots; w[2] keeps its zero.
    vDSP_vadd(u.data(), 2, v.data(), 2, w.data(), 1, 2);
    EXPECT_EQ(w, (std::vector<float> { 25, 63, 0 }));
}

} // namespace
