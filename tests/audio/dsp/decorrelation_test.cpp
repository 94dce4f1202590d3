// Decorrelation: target maps, long filters through the tail, and target cross-fades.
#include <dsp/decorrelation.h>

#include "support/reference_dft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// With a hop of 512 and a filter FFT size of 4096, the longest linear filter is F - hop + 1 = 3585
// taps.
constexpr int kHop = 512, kF = 4096;

// The taps are zero-padded to kF and the plain DFT is taken at bins 0 to F/2, so 2049 bins are
// written per filter.
void loadFilter(DSPSplitComplex& filter, const std::vector<double>& taps)
{
    std::vector<double> padded(kF, 0.0);
    std::copy(taps.begin(), taps.end(), padded.begin());
    const auto bins = vexotest::referenceRealDft(padded);
    for (int k = 0; k <= kF / 2; ++k) {
        filter.realp[k] = float(bins[size_t(k)].real());
        filter.imagp[k] = float(bins[size_t(k)].imag());
    }
}

// Each output buffer is hop-long and starts at zero, so whatever decorrelateAndAdd adds can be
// read directly. The pointer array is what the call takes.
struct Outputs {
    explicit Outputs(int count)
        : data(size_t(count), std::vector<float>(kHop, 0.0f))
    {
        for (auto& o : data)
            pointers.push_back(o.data());
    }
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

TEST(Decorrelation, TargetMapsByCountAndFlag)
{
    struct Case {
        int count, flag;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        { 8, 1, { 10, 8, 5, 3, 32, 30, 27, 25 } },
        { 12, 1, { 4, 7, 10, 13, 15, 17, 19, 21, 23, 24, 27, 30 } },
        { 5, 1, { 0, 1, 2, 3, 4 } },
        { 12, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " flag " << c.flag);
        DecorrData* d = nullptr;
        initDecorrData(&d, kHop, kF, c.count, c.flag);
        ASSERT_NE(d, nullptr);
        // The target map and the previous map start out identical, so the first hop has nothing to
        // cross-fade.
        EXPECT_EQ(std::vector<int32_t>(d->targetMap, d->targetMap + c.count), c.expected);
        EXPECT_EQ(std::vector<int32_t>(d->previousTargetMap, d->previousTargetMap + c.count), c.expected);
        freeDecorrData(d);
    }
}

// A unit filter adds the input unchanged to its target and nothing elsewhere.
TEST(Decorrelation, UnitFilterAddsToTargetOnly)
{
    DecorrData* d = nullptr;
    // With flag 0 the map is the identity, so decorrelator 1 writes to output 1 and nothing writes
    // to output 2.
    initDecorrData(&d, kHop, kF, 2, 0);
    loadFilter(d->filters[1], { 1.0 });
    Outputs out(3);
    std::vector<float> silent(kHop, 0.0f), ambient(kHop);
    for (int k = 0; k < kHop; ++k) {
        // The ambient input cycles through -3 to 3 with a period of 7. Outputs 1 and 2 are preset
        // to nonzero values to show that the call adds rather than overwrites.
        ambient[size_t(k)] = float(k % 7) - 3.0f;
        out.data[1][size_t(k)] = 0.5f;
        out.data[2][size_t(k)] = 0.25f;
    }
    float* inputs[] = { silent.data(), ambient.data() };
    decorrelateAndAdd(d, out.pointers.data(), inputs);
    for (int k = 0; k < kHop; ++k) {
        ASSERT_NEAR(out.data[1][size_t(k)], 0.5f + ambient[size_t(k)], 1e-5f);
        ASSERT_EQ(out.data[0][size_t(k)], 0.0f);
        ASSERT_EQ(out.data[2][size_t(k)], 0.25f);
    }
    freeDecorrData(d);
}

// The longest filter that fits (F - hop + 1 = 3585 taps) comes out whole from an impulse, spread
// over its hop and the seven that follow.
TEST(Decorrelation, LongestFilterConvolvesWithoutWrapAround)
{
    // Nine hops give 4608 samples. The 3585 taps need eight hops, since seven hops (3584 samples)
    // fall one short, and the ninth hop must be silent.
    const int taps = kF - kHop + 1, hops = 9;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> filter(static_cast<size_t>(taps));
    for (double& t : filter)
        t = 0.1 * u(rng);
    DecorrData* d = nullptr;
    initDecorrData(&d, kHop, kF, 1, 0);
    loadFilter(d->filters[0], filter);
    std::vector<float> impulse(kHop, 0.0f), silent(kHop, 0.0f), collected;
    impulse[0] = 1.0f;
    for (int h = 0; h < hops; ++h) {
        // Fresh zeroed outputs for each hop mean that collected holds only the decorrelator's
        // contribution.
        Outputs out(1);
        float* in = h == 0 ? impulse.data() : silent.data();
        decorrelateAndAdd(d, out.pointers.data(), &in);
        collected.insert(collected.end(), out.data[0].begin(), out.data[0].end());
    }
    // Past tap 3584 the expected value is zero, so any wrapped tail would show up as a nonzero
    // sample here.
    for (int i = 0; i < hops * kHop; ++i) {
        const double expected = i < taps ? filter[size_t(i)] : 0.0;
        ASSERT_NEAR(collected[size_t(i)], expected, 2e-6) << i;
    }
    freeDecorrData(d);
}

// Several decorrelators on noise over many hops: the exact linear convolution, hop after hop.
TEST(Decorrelation, NoiseThroughLongFiltersMatchesDirectConvolution)
{
    // Three decorrelators, each with its own random 3585-tap filter and noise input, run over 12
    // hops.
    const int taps = kF - kHop + 1, hops = 12, count = 3;
    std::mt19937 rng(29);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    DecorrData* d = nullptr;
    initDecorrData(&d, kHop, kF, count, 0);
    ASSERT_TRUE(d);
    std::vector<std::vector<double>> filters(count, std::vector<double>(static_cast<size_t>(taps)));
    std::vector<std::vector<float>> inputs(count, std::vector<float>(size_t(hops * kHop)));
    for (int i = 0; i < count; ++i) {
        for (double& t : filters[size_t(i)])
            t = 0.05 * u(rng);
        for (float& x : inputs[size_t(i)])
            x = float(u(rng));
        loadFilter(d->filters[i], filters[size_t(i)]);
    }
    std::vector<std::vector<float>> collected(count);
    for (int h = 0; h < hops; ++h) {
        Outputs out(count);
        std::vector<float*> in;
        for (int i = 0; i < count; ++i)
            in.push_back(inputs[size_t(i)].data() + h * kHop);
        decorrelateAndAdd(d, out.pointers.data(), in.data());
        for (int i = 0; i < count; ++i)
            collected[size_t(i)].insert(
                collected[size_t(i)].end(), out.data[size_t(i)].begin(), out.data[size_t(i)].end());
    }
    for (int i = 0; i < count; ++i)
        for (int n = 0; n < hops * kHop; n += 7) {
            double expected = 0.0;
            for (int m = std::max(0, n - taps + 1); m <= n; ++m)
                expected += double(inputs[size_t(i)][size_t(m)]) * filters[size_t(i)][size_t(n - m)];
            ASSERT_NEAR(collected[size_t(i)][size_t(n)], expected, 1e-5) << i << " " << n;
        }
    freeDecorrData(d);
}

// A change of target fades the hop into the new output along sin² and out of the previous one
// along cos²; together they give the unfaded hop.
TEST(Decorrelation, ChangedTargetCrossFades)
{
    // Flag 1 or 0 goes through changeFlags. The target moves from output 4 to output 7, so eight
    // outputs are needed.
    for (int flag : { 1, 0 }) {
        SCOPED_TRACE(flag);
        DecorrData* d = nullptr;
        initDecorrData(&d, kHop, kF, 1, 0);
        loadFilter(d->filters[0], { 1.0 });
        d->targetMap[0] = 7;
        d->previousTargetMap[0] = 4;
        d->changeFlags[0] = uint8_t(flag);
        Outputs out(8);
        std::vector<float> constant(kHop, 0.8f);
        float* in = constant.data();
        decorrelateAndAdd(d, out.pointers.data(), &in);
        for (int k = 0; k < kHop; ++k) {
            const float rising = out.data[7][size_t(k)], falling = out.data[4][size_t(k)];
            if (flag) {
                // Fade-in and fade-out together give the whole hop, so the two outputs add up to
                // the constant input.
                ASSERT_NEAR(rising + falling, 0.8f, 1e-5f) << k;
                ASSERT_NEAR(rising, 0.8f * d->fadeIn[k], 1e-5f) << k;
            } else {
                ASSERT_NEAR(rising, 0.8f, 1e-5f) << k;
                ASSERT_EQ(falling, 0.0f) << k;
            }
        }
        if (flag) {
            // The fade-in rises from exactly 0, through 0.5 at mid-hop, to nearly 1 at the last
            // sample.
            EXPECT_EQ(d->fadeIn[0], 0.0f);
            EXPECT_NEAR(d->fadeIn[kHop / 2], 0.5f, 1e-6f);
            EXPECT_NEAR(d->fadeIn[kHop - 1], 1.0f, 1e-4f);
        }
        freeDecorrData(d);
    }
}

} // namespace
