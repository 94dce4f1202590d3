// STFT and inverse STFT: one-hop-delay reconstruction, zero gains and mute, independent groups.
#include <dsp/stft.h>

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Spectra {
    Spectra(int channels, int bins)
        : re(size_t(channels), std::vector<float>(size_t(bins)))
        , im(size_t(channels), std::vector<float>(size_t(bins)))
    {
        // split holds pointers into re and im and is built after they are sized; resizing either
        // later would leave it dangling.
        for (int c = 0; c < channels; ++c)
            split.push_back(DSPSplitComplex { re[size_t(c)].data(), im[size_t(c)].data() });
    }
    std::vector<std::vector<float>> re, im;
    std::vector<DSPSplitComplex> split;
};

using vexotest::randomSignal;

TEST(Stft, AnalysisThenSynthesisReconstructsWithOneHopDelay)
{
    for (int hop : { 512, 1024 }) {
        SCOPED_TRACE(hop);
        // The window is twice the hop, giving hop + 1 bins.
        const int channels = 3, hops = 6, n = 2 * hop;
        STFTData* analysis = nullptr;
        ISTFTData* synthesis = nullptr;
        initSTFT(&analysis, n, hop, channels);
        initISTFT(&synthesis, n, hop, channels, 0);
        ASSERT_NE(analysis, nullptr);
        ASSERT_NE(synthesis, nullptr);

        std::vector<std::vector<float>> signal,
            output(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(hop)));
        for (int c = 0; c < channels; ++c)
            signal.push_back(randomSignal(size_t(hop * hops), unsigned(c + 1)));
        std::vector<float*> outputs;
        for (auto& o : output)
            outputs.push_back(o.data());
        Spectra spectra(channels, hop + 1);

        for (int h = 0; h < hops; ++h) {
            for (int c = 0; c < channels; ++c)
                analysis->input[c] = signal[size_t(c)].data() + h * hop;
            stft(analysis, spectra.split.data(), channels, 0, nullptr);
            // The second synthesis group is empty: no spectra, no outputs, a count of 0.
            istft(synthesis, spectra.split.data(), outputs.data(), channels, nullptr, nullptr, 0);
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < hop; ++k) {
                    // The first hop comes out as zeros; after that the output is the input one hop
                    // late.
                    const float expected = h == 0 ? 0.0f : signal[size_t(c)][size_t((h - 1) * hop + k)];
                    ASSERT_NEAR(output[size_t(c)][size_t(k)], expected, 2e-6f) << "hop " << h << " ch " << c;
                }
        }
        freeSTFT(analysis);
        freeISTFT(synthesis);
    }
}

// Each spectrum is twice the DFT of the frame [previous hop, this hop] under the sine window
// sin(pi n / N): X[k] = sum_n w[n] x[n] e^(-j 2 pi k n / N), bins 0 to N/2 (reconstruction alone
// would not notice a wrong split of window and scale between analysis and synthesis).
TEST(Stft, SpectrumIsTwiceTheDftOfTheSineWindowedFrame)
{
    const int hop = 512, n = 2 * hop;
    const std::vector<float> signal = randomSignal(size_t(n), 7);
    STFTData* analysis = nullptr;
    initSTFT(&analysis, n, hop, 1);
    ASSERT_NE(analysis, nullptr);
    Spectra spectra(1, hop + 1);
    // Two calls fill the window: the first holds zeros and then hop 0, the second exactly
    // signal[0..n), which the reference uses.
    for (int h = 0; h < 2; ++h) {
        analysis->input[0] = const_cast<float*>(signal.data()) + h * hop;
        stft(analysis, spectra.split.data(), 1, 0, nullptr);
    }
    const double pi = 3.14159265358979323846;
    double peak = 0.0;
    std::vector<double> re(size_t(hop + 1)), im(size_t(hop + 1));
    for (int k = 0; k <= hop; ++k) {
        for (int i = 0; i < n; ++i) {
            // The reference is summed in double, and the tolerance scales with the largest bin.
            const double x = std::sin(pi * i / n) * signal[size_t(i)];
            re[size_t(k)] += 2.0 * x * std::cos(2.0 * pi * k * i / n);
            im[size_t(k)] -= 2.0 * x * std::sin(2.0 * pi * k * i / n);
        }
        peak = std::max({ peak, std::fabs(re[size_t(k)]), std::fabs(im[size_t(k)]) });
    }
    for (int k = 0; k <= hop; ++k) {
        ASSERT_NEAR(spectra.re[0][size_t(k)], re[size_t(k)], 1e-5 * peak) << k;
        ASSERT_NEAR(spectra.im[0][size_t(k)], im[size_t(k)], 1e-5 * peak) << k;
    }
    freeSTFT(analysis);
}

// A silenced channel (mute, or a gain of exactly 0) gives a zero spectrum but keeps its history,
// so the next analysed frame equals that of a channel that was never silenced. NaN and negative
// gains analyse unscaled.
TEST(Stft, SilencedChannelsKeepTheirHistory)
{
    const int hop = 512, n = 1024;
    const std::vector<float> first = randomSignal(size_t(hop), 1), second = randomSignal(size_t(hop), 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int mute;
        float firstGain, secondGain;
        bool firstSilent;
    };
    const Case cases[] = {
        { "zero gain", 0, 0.0f, 1.0f, true },
        { "negative zero gain", 0, -0.0f, 0.5f, true },
        { "mute", 1, 1.0f, 1.0f, true },
        { "nan gain", 0, nan, nan, false },
        { "negative gain", 0, -2.0f, -2.0f, false },
    };
    // The reference is a plain analysis of the first hop and then the second, with no mute and no
    // gains.
    STFTData* plain = nullptr;
    initSTFT(&plain, n, hop, 1);
    Spectra expected(1, hop + 1);
    plain->input[0] = const_cast<float*>(first.data());
    stft(plain, expected.split.data(), 1, 0, nullptr);
    const std::vector<float> firstRe = expected.re[0];
    plain->input[0] = const_cast<float*>(second.data());
    stft(plain, expected.split.data(), 1, 0, nullptr);
    freeSTFT(plain);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STFTData* s = nullptr;
        initSTFT(&s, n, hop, 1);
        Spectra got(1, hop + 1);
        s->input[0] = const_cast<float*>(first.data());
        stft(s, got.split.data(), 1, c.mute, &c.firstGain);
        for (int k = 0; k <= hop; ++k) {
            // A silenced frame gives exact zeros; otherwise the real parts equal the unscaled ones
            // bit for bit.
            if (c.firstSilent) {
                ASSERT_EQ(got.re[0][size_t(k)], 0.0f);
                ASSERT_EQ(got.im[0][size_t(k)], 0.0f);
            } else {
                ASSERT_EQ(got.re[0][size_t(k)], firstRe[size_t(k)]);
            }
        }
        s->input[0] = const_cast<float*>(second.data());
        // The plain second frame's window holds the first hop, so equality shows that the silenced
        // call still kept its input.
        stft(s, got.split.data(), 1, 0, &c.secondGain);
        EXPECT_EQ(got.re[0], expected.re[0]);
        EXPECT_EQ(got.im[0], expected.im[0]);
        freeSTFT(s);
    }
}

// Group A and group B keep separate overlaps; an empty group is allowed.
TEST(Stft, SynthesisGroupsAreIndependent)
{
    const int hop = 512, n = 1024;
    STFTData* analysis = nullptr;
    ISTFTData* synthesis = nullptr;
    initSTFT(&analysis, n, hop, 2);
    // One channel in each group.
    initISTFT(&synthesis, n, hop, 1, 1);
    const std::vector<float> a = randomSignal(size_t(2 * hop), 3), b = randomSignal(size_t(2 * hop), 4);
    std::vector<float> outA(static_cast<size_t>(hop)), outB(static_cast<size_t>(hop));
    float* pa = outA.data();
    float* pb = outB.data();
    Spectra spectra(2, hop + 1);
    for (int h = 0; h < 2; ++h) {
        analysis->input[0] = const_cast<float*>(a.data()) + h * hop;
        analysis->input[1] = const_cast<float*>(b.data()) + h * hop;
        stft(analysis, spectra.split.data(), 2, 0, nullptr);
        // Group A gets channel 0's spectrum and group B channel 1's, each with its own overlap.
        istft(synthesis, &spectra.split[0], &pa, 1, &spectra.split[1], &pb, 1);
    }
    // After two hops each output holds its own signal's first hop.
    for (int k = 0; k < hop; ++k) {
        EXPECT_NEAR(outA[size_t(k)], a[size_t(k)], 2e-6f);
        EXPECT_NEAR(outB[size_t(k)], b[size_t(k)], 2e-6f);
    }
    freeSTFT(analysis);
    freeISTFT(synthesis);
}

TEST(Stft, RefusesInconsistentSizes)
{
    STFTData* s = nullptr;
    // A window four times the hop is refused; 1000 with a hop of 500 is refused even though it is
    // twice the hop, and both frees accept null.
    initSTFT(&s, 1024, 256, 2);
    EXPECT_EQ(s, nullptr);
    ISTFTData* i = nullptr;
    initISTFT(&i, 1000, 500, 2, 0);
    EXPECT_EQ(i, nullptr);
    freeSTFT(nullptr);
    freeISTFT(nullptr);
}

} // namespace
