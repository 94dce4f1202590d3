// HRTF conversion against direct time-domain convolution with small synthetic responses.
#include <dsp/conv_to_bin.h>

#include "support/reference_dft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// With an FFT size of 1024 and a hop of 512, filters of up to N - hop + 1 = 513 taps convolve
// linearly without circular wrap.
constexpr int kSpeakers = 36, kN = 1024, kHop = 512;

struct Converter {
    Converter() { initConvToBinData(&d, kSpeakers, kN, kHop); }
    ~Converter() { freeConvToBinData(d); }

    // Loads the plain DFT of an impulse response (at most N - hop + 1 taps) as a filter.
    static void load(DSPSplitComplex& filter, const std::vector<double>& response)
    {
        // The response is zero-padded to kN so that its DFT is the N-point transform; bins 0 to
        // N/2 inclusive give 513 half-spectrum values.
        std::vector<double> padded(kN, 0.0);
        std::copy(response.begin(), response.end(), padded.begin());
        // The filter is stored at plain DFT scale, and the tests expect the converter's output to
        // equal direct convolution with the raw response.
        const auto bins = vexotest::referenceRealDft(padded);
        for (int k = 0; k <= kN / 2; ++k) {
            filter.realp[k] = float(bins[size_t(k)].real());
            filter.imagp[k] = float(bins[size_t(k)].imag());
        }
    }

    // Runs hops of the given per-speaker signals and returns both ears.
    void run(const std::vector<std::vector<float>>& signals, int hops, std::vector<float>& left,
        std::vector<float>& right)
    {
        left.assign(size_t(hops * kHop), 0.0f);
        right.assign(size_t(hops * kHop), 0.0f);
        std::vector<float*> inputs(kSpeakers);
        for (int h = 0; h < hops; ++h) {
            for (int s = 0; s < kSpeakers; ++s)
                inputs[size_t(s)] = const_cast<float*>(signals[size_t(s)].data()) + h * kHop;
            // Each call writes kHop samples per ear at the same offset. Overlap state carries over
            // from one call to the next, so hops must run in order on one converter.
            convertToBinaural(d, inputs.data(), left.data() + h * kHop, right.data() + h * kHop);
        }
    }

    ConvToBinData* d = nullptr;
};

TEST(ConvToBin, MatchesDirectConvolutionOverAllLoudspeakers)
{
    const int hops = 4;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Converter conv;
    ASSERT_NE(conv.d, nullptr);
    std::vector<std::vector<double>> leftIr(kSpeakers), rightIr(kSpeakers);
    std::vector<std::vector<float>> signals(kSpeakers);
    for (int s = 0; s < kSpeakers; ++s) {
        // Lengths from 1 tap to the longest that fits (513), decaying like a room-less HRIR.
        const int taps = 1 + (s * 512) / (kSpeakers - 1);
        for (int t = 0; t < taps; ++t) {
            leftIr[size_t(s)].push_back(0.2 * u(rng) * std::exp(-t / 60.0));
            rightIr[size_t(s)].push_back(0.2 * u(rng) * std::exp(-t / 90.0));
        }
        Converter::load(conv.d->leftFilters[s], leftIr[size_t(s)]);
        Converter::load(conv.d->rightFilters[s], rightIr[size_t(s)]);
        for (int i = 0; i < hops * kHop; ++i)
            signals[size_t(s)].push_back(float(0.5 * u(rng)));
    }
    std::vector<float> left, right;
    conv.run(signals, hops, left, right);

    // The reference is the sum over all speakers of each signal convolved with its own left and
    // right response, taking x.size() output samples.
    std::vector<double> expectedLeft(size_t(hops * kHop), 0.0), expectedRight(size_t(hops * kHop), 0.0);
    for (int s = 0; s < kSpeakers; ++s) {
        const std::vector<double> x(signals[size_t(s)].begin(), signals[size_t(s)].end());
        const auto l = vexotest::referenceConvolve(x, leftIr[size_t(s)], x.size());
        const auto r = vexotest::referenceConvolve(x, rightIr[size_t(s)], x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            expectedLeft[i] += l[i];
            expectedRight[i] += r[i];
        }
    }
    double worst = 0.0;
    for (size_t i = 0; i < left.size(); ++i) {
        worst = std::max(worst, std::abs(left[i] - expectedLeft[i]));
        worst = std::max(worst, std::abs(right[i] - expectedRight[i]));
    }
    // The largest absolute error over both ears must stay below 1e-5, and its value is kept as a
    // test property.
    EXPECT_LT(worst, 1e-5);
    RecordProperty("worstError", testing::PrintToString(worst));
}

// A unit filter passes its loudspeaker straight through; a pure delay of D samples crosses the hop
// boundary through the overlap.
TEST(ConvToBin, UnitAndDelayFilters)
{
    // A delay of 512 moves the whole input hop into the second hop. A delay of 511 leaves one
    // sample in the first hop. Every response stays within the 513-tap limit.
    for (int delay : { 0, 1, 300, 511, 512 }) {
        SCOPED_TRACE(delay);
        Converter conv;
        std::vector<double> response(size_t(delay + 1), 0.0);
        response[size_t(delay)] = 1.0;
        Converter::load(conv.d->leftFilters[5], response);
        Converter::load(conv.d->rightFilters[5], response);
        // Only speaker 5 carries signal, and only in the first hop. Anything in the second hop
        // must therefore come through the overlap.
        std::vector<std::vector<float>> signals(kSpeakers, std::vector<float>(2 * kHop, 0.0f));
        std::mt19937 rng(static_cast<unsigned>(delay));
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kHop; ++i)
            signals[5][size_t(i)] = u(rng);
        std::vector<float> left, right;
        conv.run(signals, 2, left, right);
        for (int i = 0; i < 2 * kHop; ++i) {
            // The input is shifted by the delay. For a delay of 300, outputs 300 to 811 hold
            // inputs 0 to 511, and all other outputs are zero.
            const float expected = i >= delay && i - delay < kHop ? signals[5][size_t(i - delay)] : 0.0f;
            ASSERT_NEAR(left[size_t(i)], expected, 1e-6f) << i;
            ASSERT_NEAR(right[size_t(i)], expected, 1e-6f) << i;
        }
        // With no delay nothing spills past the hop, so the left overlap holds only rounding
        // noise.
        if (delay == 0) {
            for (int k = 0; k < kHop; ++k)
                ASSERT_NEAR(conv.d->leftOverlap[k], 0.0f, 1e-3f);
        }
    }
}

// An FFT size of 1024 with a hop of 256 is refused, as is a negative speaker count; both leave the
// pointer null.
TEST(ConvToBin, RefusesBadSizes)
{
    ConvToBinData* d = nullptr;
    initConvToBinData(&d, 36, 1024, 256);
    EXPECT_EQ(d, nullptr);
    initConvToBinData(&d, -1, 1024, 512);
    EXPECT_EQ(d, nullptr);
    freeConvToBinData(nullptr);
}

} // namespace
