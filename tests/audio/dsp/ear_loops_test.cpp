// The ear renderer's inner loops at every vector width this processor runs, against sums in
// double precision: whole blocks, partial blocks and single values.
#include "ear_loops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using dsp_internal::EarLoops;

std::vector<float> noise(size_t n, std::mt19937& rng)
{
    std::vector<float> x(n);
    // rng() % 2001 - 1000 gives whole thousandths from -1000 to 1000, so every value lies in [-1,
    // 1].
    for (float& v : x)
        v = float(int32_t(rng() % 2001) - 1000) / 1000.0f;
    return x;
}

TEST(EarLoops, EveryWidthSumsTermsIntoBothEars)
{
    // Each term takes six separate noise arrays of 528 floats, built from 6 * 23 = 138 arrays in
    // total.
    constexpr int kTerms = 23, kStorage = 528;
    std::mt19937 rng(5);
    std::vector<std::vector<float>> arrays;
    for (int a = 0; a < 6 * kTerms; ++a)
        arrays.push_back(noise(kStorage, rng));
    std::vector<EarTerm> terms;
    for (int t = 0; t < kTerms; ++t) {
        const auto at = [&](int k) { return arrays[size_t(6 * t + k)].data(); };
        terms.push_back({ at(0), at(1), at(2), at(3), at(4), at(5) });
    }
    const EarLoops* variants = nullptr;
    // earLoopVariants returns the number of variants and points at their table. Each entry has a
    // name, an accumulate routine and a mix routine.
    const int count = dsp_internal::earLoopVariants(&variants);
    ASSERT_GE(count, 1);
    for (int v = 0; v < count; ++v) {
        // Bin counts of 513, 37, 16 and 1 leave partial vector blocks or single values alongside
        // the full 528. A term count of 0 checks the empty sum.
        for (int bins : { 528, 513, 37, 16, 1 }) {
            for (int used : { kTerms, 1, 0 }) {
                SCOPED_TRACE(
                    testing::Message() << variants[v].name << ", " << bins << " bins, " << used << " terms");
                // The outputs are prefilled with 9. Since zero terms must give zero, accumulate
                // has to overwrite the ears rather than add to them.
                std::vector<float> lr(kStorage, 9.0f), li(kStorage, 9.0f), rr(kStorage, 9.0f),
                    ri(kStorage, 9.0f);
                DSPSplitComplex left { lr.data(), li.data() }, right { rr.data(), ri.data() };
                variants[v].accumulate(terms.data(), used, left, right, bins);
                for (int k = 0; k < bins; ++k) {
                    double sums[4] = {};
                    for (int t = 0; t < used; ++t) {
                        const EarTerm& e = terms[size_t(t)];
                        // Each term contributes the complex product of (re, im) with that ear's
                        // response. The real and imaginary parts are summed separately in double
                        // precision.
                        sums[0] += double(e.re[k]) * e.leftRe[k] - double(e.im[k]) * e.leftIm[k];
                        sums[1] += double(e.re[k]) * e.leftIm[k] + double(e.im[k]) * e.leftRe[k];
                        sums[2] += double(e.re[k]) * e.rightRe[k] - double(e.im[k]) * e.rightIm[k];
                        sums[3] += double(e.re[k]) * e.rightIm[k] + double(e.im[k]) * e.rightRe[k];
                    }
                    ASSERT_NEAR(lr[size_t(k)], sums[0], 1e-5) << k;
                    ASSERT_NEAR(li[size_t(k)], sums[1], 1e-5) << k;
                    ASSERT_NEAR(rr[size_t(k)], sums[2], 1e-5) << k;
                    ASSERT_NEAR(ri[size_t(k)], sums[3], 1e-5) << k;
                }
                // Nothing past the bins asked for is written.
                if (bins < kStorage) {
                    // The first slot past the requested bins must still hold the 9 it was given.
                    EXPECT_EQ(lr[size_t(bins)], 9.0f);
                }
            }
        }
    }
}

TEST(EarLoops, EveryWidthMixesSourcesIntoChannels)
{
    // Seven sources of 513 samples each have one weight per channel, for 13 channels.
    constexpr int kSources = 7, kLength = 513, kChannels = 13;
    std::mt19937 rng(6);
    std::vector<std::vector<float>> sources, weights;
    std::vector<const float*> sourceRows, weightRows;
    for (int j = 0; j < kSources; ++j) {
        sources.push_back(noise(kLength, rng));
        weights.push_back(noise(kChannels, rng));
        sourceRows.push_back(sources.back().data());
        weightRows.push_back(weights.back().data());
    }
    const EarLoops* variants = nullptr;
    const int count = dsp_internal::earLoopVariants(&variants);
    for (int v = 0; v < count; ++v) {
        for (int channels : { 13, 12, 5, 1 }) {
            // Lengths of 513, 512 and 7 cover full blocks, a single leftover sample and a run
            // shorter than one block.
            for (int n : { 513, 512, 7 }) {
                SCOPED_TRACE(
                    testing::Message() << variants[v].name << ", " << channels << " channels, " << n);
                // Each channel row gets one extra slot, prefilled with 9, to catch writes past n.
                std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(kLength + 1, 9.0f));
                std::vector<float*> outRows;
                for (auto& o : out)
                    outRows.push_back(o.data());
                // The expected output is out[c][k] = sum over j of sources[j][k] * weights[j][c].
                // Weights are indexed source first, then channel.
                variants[v].mix(sourceRows.data(), weightRows.data(), kSources, outRows.data(), channels, n);
                for (int c = 0; c < channels; ++c) {
                    for (int k = 0; k < n; ++k) {
                        double sum = 0;
                        for (int j = 0; j < kSources; ++j)
                            sum += double(sources[size_t(j)][size_t(k)]) * weights[size_t(j)][size_t(c)];
                        ASSERT_NEAR(out[size_t(c)][size_t(k)], sum, 1e-5) << c << ", " << k;
                    }
                    EXPECT_EQ(out[size_t(c)][size_t(n)], 9.0f);
                }
            }
        }
    }
}

} // namespace
