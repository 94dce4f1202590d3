// Alias-free STFT: analysis then synthesis is a pure delay, per-bin gains that change every frame
// leave no aliasing, the hybrid stage delays by three frames, and unsupported hops build nothing.
#include <dsp/alias_free_stft.h>

#include "support/reference_dft.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Owns one STFT and the split-complex buffers its spectra pass through. The buffers hold hop + 1
// bins, or hop + 5 when the hybrid stage is on, which is the count `run` scales. Copying a Bank
// would free the same STFT twice.
struct Bank {
    Bank(int hop, int lowDelay, int hybrid)
        : n(hop)
        , bins(hybrid ? hop + 5 : hop + 1)
        , re(size_t(bins))
        , im(size_t(bins))
    {
        // An unsupported setting leaves `stft` null instead of throwing, as the last test shows,
        // so callers check `bank.stft` before running.
        aliasFreeSTFTinit(&stft, hop, 1, 1, lowDelay, hybrid);
    }
    // The last test calls `aliasFreeSTFTfree(nullptr)`, so a Bank whose init was refused can still
    // be destroyed.
    ~Bank() { aliasFreeSTFTfree(stft); }

    // Runs the signal through, hop by hop; gains (optional) scale each bin of each frame.
    std::vector<float> run(const std::vector<float>& x, std::mt19937* randomGains = nullptr)
    {
        // The loop covers whole hops only, so any tail shorter than a hop stays zero in `y`.
        std::vector<float> y(x.size());
        std::uniform_real_distribution<float> gain(0.0f, 1.0f);
        // `z` points into `re` and `im`, so those vectors must not be resized while the bank is in
        // use.
        DSPSplitComplex z { re.data(), im.data() };
        for (size_t h = 0; h + size_t(n) <= x.size(); h += size_t(n)) {
            const float* in = x.data() + h;
            float* out = y.data() + h;
            // Input and output go in as arrays of channel pointers, one channel here, advanced one
            // hop per call.
            aliasFreeSTFTforward(stft, &in, &z);
            // Each bin gets one uniform gain in [0, 1) on both parts, which changes its magnitude
            // but not its phase. The gains are drawn in bin order, so a given seed always produces
            // the same gains.
            if (randomGains)
                for (int k = 0; k < bins; ++k) {
                    const float g = gain(*randomGains);
                    re[size_t(k)] *= g;
                    im[size_t(k)] *= g;
                }
            // The inverse reads the spectrum after the gains, so the output carries every frame's
            // gain change.
            aliasFreeSTFTinverse(stft, &z, &out);
        }
        return y;
    }

    int n, bins;
    std::vector<float> re, im;
    AliasFreeSTFT* stft = nullptr;
};

TEST(AliasFreeStft, AnalysisThenSynthesisIsAPureDelay)
{
    // `latencyBlocks` is the expected round-trip delay in hops. For example, hop 1024 with low
    // delay gives 4 × 1024 = 4096 samples, and every other case gives 9 hops.
    const struct {
        int hop, lowDelay, latencyBlocks;
    } cases[] = { { 32, 0, 9 }, { 128, 0, 9 }, { 1024, 0, 9 }, { 1024, 1, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "N " << c.hop << (c.lowDelay ? " low delay" : ""));
        Bank bank(c.hop, c.lowDelay, 0);
        ASSERT_NE(bank.stft, nullptr);
        // The signal is 40 hops long with seed 7, which leaves room for the 9-hop delay before the
        // comparison.
        const std::vector<float> x = vexotest::randomSignal(size_t(c.hop) * 40, 7);
        const std::vector<float> y = bank.run(x);
        // `y` is scored against `x` shifted by the expected delay, so a wrong latency gives a low
        // SNR rather than a crash.
        const double snr = vexotest::delayedSnrDb(x, y, size_t(c.latencyBlocks * c.hop), size_t(12 * c.hop));
        std::printf("N %4d%s: round trip %.1f dB SNR at %d samples\n", c.hop, c.lowDelay ? " low delay" : "",
            snr, c.latencyBlocks * c.hop);
        EXPECT_GE(snr, 60.0);
    }
}

// Energy within ±edge bin spacings of f0 against the energy outside, in dB, from a
// Blackman-Harris-windowed spectrum of the last 8192 samples.
double outsideDb(const std::vector<float>& y, double f0Bins, double edge, int hop)
{
    // `y` must hold at least 8192 samples, so the test run feeds 160 × 128 = 20480.
    const size_t length = 8192, start = y.size() - length;
    std::vector<vexotest::Complexd> a(length);
    for (size_t t = 0; t < length; ++t) {
        const double p = 2 * M_PI * double(t) / double(length);
        // These are the four-term Blackman-Harris coefficients. Its low sidelobes keep the
        // window's own leakage from being counted as energy outside the tone.
        const double w
            = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        a[t] = w * y[start + t];
    }
    // The transform works in place on `a`, which is then read as the spectrum.
    vexotest::referenceFft(a, -1);
    double inside = 0, outside = 0;
    for (size_t k = 0; k <= length / 2; ++k) {
        // This maps an FFT bin to bank-bin units, with the bank's hop + 1 bins spanning 0 to
        // Nyquist. For example, k = 1280 gives 1280 / 8192 × 256 = 40.
        const double bankBins = double(k) / double(length) * 2.0 * hop;
        (std::fabs(bankBins - f0Bins) <= edge ? inside : outside) += std::norm(a[k]);
    }
    // A result of -50 dB means the energy outside the band is 1e-5 of the energy inside it.
    return 10 * std::log10(outside / inside);
}

TEST(AliasFreeStft, GainsChangingEveryFrameLeaveNoAliasing)
{
    const int hop = 128;
    // The signal sin(π·bin·t/hop) places the tone at `bin` in bank units, with bin 128 at Nyquist.
    // The three cases put it on a bin (20), midway between bins (20.5) and at a quarter offset
    // (61.25).
    for (const double bin : { 20.0, 20.5, 61.25 }) {
        SCOPED_TRACE(bin);
        Bank bank(hop, 0, 0);
        std::vector<float> x(size_t(hop) * 160);
        for (size_t t = 0; t < x.size(); ++t)
            x[t] = float(0.5 * std::sin(M_PI * bin * double(t) / hop));
        std::mt19937 rng(3);
        const std::vector<float> y = bank.run(x, &rng);
        // The band counted as inside spans ±1.75 bank bins around the tone.
        const double db = outsideDb(y, bin, 1.75, hop);
        std::printf("tone at bin %.2f, random gains per bin and frame: %.1f dB outside its bins\n", bin, db);
        EXPECT_LE(db, -50.0);
    }
}

TEST(AliasFreeStft, HybridSplitAndMergeDelayByThreeFrames)
{
    const int hop = 128;
    Bank plain(hop, 0, 0), hybrid(hop, 0, 1);
    ASSERT_NE(hybrid.stft, nullptr);
    const std::vector<float> x = vexotest::randomSignal(size_t(hop) * 30, 11);
    const std::vector<float> a = plain.run(x), b = hybrid.run(x);
    for (size_t t = 0; t < b.size(); ++t) {
        // The hybrid output must equal the plain output shifted by 3 hops, which is 384 samples at
        // hop 128. The first 3 hops must be zero.
        const float expected = t >= size_t(3 * hop) ? a[t - size_t(3 * hop)] : 0.0f;
        ASSERT_NEAR(b[t], expected, 1e-5f) << t;
    }
}

TEST(AliasFreeStft, UnsupportedSizesBuildNothing)
{
    for (const int hop : { 0, 16, 100, 2048, -128 }) {
        // `s` is preset to a non-null value, so the check proves init writes null rather than
        // leaving the pointer alone.
        AliasFreeSTFT* s = reinterpret_cast<AliasFreeSTFT*>(this);
        aliasFreeSTFTinit(&s, hop, 1, 1, 0, 0);
        EXPECT_EQ(s, nullptr) << hop;
    }
    AliasFreeSTFT* s = nullptr;
    // A supported hop is still refused when the third argument is -1.
    aliasFreeSTFTinit(&s, 128, -1, 1, 0, 1);
    EXPECT_EQ(s, nullptr);
    aliasFreeSTFTfree(nullptr);
}

} // namespace
