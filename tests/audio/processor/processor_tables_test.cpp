// The generated tables through their readers: shapes, the panning table's telling entries and
// energy, decorrelators that keep level, stay within their taps and decorrelate.
#include "binaural_render.h"

#include <processor/processor_tables.h>

#include <dsp/decorrelation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using vexotest::Complexd;

// Holds count spectra of bins floats, each filled with -7 so entries a reader never wrote can be
// spotted. split points into re and im, so those vectors must not be resized after construction.
struct Spectra {
    explicit Spectra(int count, int bins)
        : re(size_t(count), std::vector<float>(size_t(bins), -7.0f))
        , im(size_t(count), std::vector<float>(size_t(bins), -7.0f))
    {
        for (int i = 0; i < count; ++i)
            split.push_back({ re[size_t(i)].data(), im[size_t(i)].data() });
    }
    std::vector<std::vector<float>> re, im;
    std::vector<DSPSplitComplex> split;
};

// The response of bins 0..N/2 of a plain DFT.
std::vector<double> impulseResponse(const float* re, const float* im, int n)
{
    std::vector<Complexd> x(static_cast<size_t>(n));
    // Rebuilds a Hermitian spectrum: each bin 1..n/2-1 is mirrored as its conjugate at n-k (for n
    // = 1024, bin 1 goes to 1023). DC and bin n/2 appear once, so the inverse comes out real.
    for (int k = 0; k <= n / 2; ++k) {
        x[size_t(k)] = { re[k], im[k] };
        if (k > 0 && k < n / 2)
            x[size_t(n - k)] = std::conj(x[size_t(k)]);
    }
    vexotest::referenceFft(x, +1);
    std::vector<double> h(static_cast<size_t>(n));
    // Dividing by n makes the transform above the inverse; only real parts are kept.
    for (int i = 0; i < n; ++i)
        h[size_t(i)] = x[size_t(i)].real() / n;
    return h;
}

double energyFrom(const std::vector<double>& h, size_t from)
{
    double e = 0;
    // Sums squares from `from` to the end; from 0 gives the total energy.
    for (size_t i = from; i < h.size(); ++i)
        e += h[i] * h[i];
    return e;
}

constexpr int kHops = 48;
constexpr size_t kFrom = 8 * 512; // past the filters' length

std::vector<float> whiteNoise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<float> x(n);
    for (float& v : x)
        v = float((double(rng()) + 0.5) / 4294967296.0 * 2.0 - 1.0);
    return x;
}

// Runs the same input through each decorrelator of the bank; the input itself comes last.
std::vector<std::vector<double>> decorrelate(Spectra& filters, int count, const std::vector<float>& input)
{
    DecorrData* d = nullptr;
    // The bank runs 512-sample hops with 4096-point filters. The copies below replace whatever
    // filters initialisation set.
    initDecorrData(&d, 512, 4096, count, 0);
    for (int i = 0; i < count; ++i) {
        std::copy(filters.re[size_t(i)].begin(), filters.re[size_t(i)].end(), d->filters[i].realp);
        std::copy(filters.im[size_t(i)].begin(), filters.im[size_t(i)].end(), d->filters[i].imagp);
    }
    std::vector<std::vector<float>> out(size_t(count), std::vector<float>(input.size(), 0.0f));
    std::vector<float*> outs(static_cast<size_t>(count)), ins(static_cast<size_t>(count));
    for (size_t h = 0; h < input.size() / 512; ++h) {
        for (int i = 0; i < count; ++i) {
            outs[size_t(i)] = out[size_t(i)].data() + h * 512;
            // Every decorrelator reads the same hop of input. The const_cast is needed only
            // because the call takes non-const pointers.
            ins[size_t(i)] = const_cast<float*>(input.data()) + h * 512;
        }
        // Outputs start at zero, so what ends up in them comes from this call alone.
        decorrelateAndAdd(d, outs.data(), ins.data());
    }
    freeDecorrData(d);
    std::vector<std::vector<double>> result;
    for (const auto& o : out)
        result.emplace_back(o.begin(), o.end());
    // The dry input is appended last, so result[count] is the reference.
    result.emplace_back(input.begin(), input.end());
    return result;
}

double correlation(const std::vector<double>& x, const std::vector<double>& y)
{
    double xy = 0, xx = 0, yy = 0;
    for (size_t k = kFrom; k < x.size(); ++k) {
        xy += x[k] * y[k];
        xx += x[k] * x[k];
        yy += y[k] * y[k];
    }
    // Normalised correlation at lag zero from kFrom on: 1 for identical signals, near 0 for
    // uncorrelated ones. Zero energy in either signal divides by zero.
    return xy / std::sqrt(xx * yy);
}

TEST(ProcessorTables, HrtfsFitTheFrameAndReadersRefuseOversizedRequests)
{
    // One filter and one bin more than the accepted 36 x 513, so an oversized request could write
    // into them and any untouched entry stays visible.
    Spectra left(37, 514), right(37, 514);
    std::vector<float> az(37, -7.0f), el(37, -7.0f);
    // 37 sets or 514 bins return 1 and write nothing, so both az and the filters keep -7.
    EXPECT_EQ(ReadHrtfFilters(left.split.data(), right.split.data(), 513, 37, az.data(), el.data()), 1);
    EXPECT_EQ(ReadHrtfFilters(left.split.data(), right.split.data(), 514, 36, az.data(), el.data()), 1);
    EXPECT_EQ(az[0], -7.0f);
    EXPECT_EQ(left.re[0][0], -7.0f);
    ASSERT_EQ(ReadHrtfFilters(left.split.data(), right.split.data(), 513, 36, az.data(), el.data()), 0);
    EXPECT_NEAR(az[18], 3.124139f, 1e-6f);
    EXPECT_EQ(el[18], 0.0f);
    // Bin 513 keeps -7, so exactly 513 bins are written.
    EXPECT_EQ(left.re[0][513], -7.0f);
    for (int s = 0; s < 36; ++s) {
        SCOPED_TRACE(s);
        for (const Spectra* ear : { &left, &right }) {
            const std::vector<double> h
                = impulseResponse(ear->re[size_t(s)].data(), ear->im[size_t(s)].data(), 1024);
            // At most 513 taps: the convolution of a 512-sample hop never wraps.
            EXPECT_LT(energyFrom(h, 513), 1e-12 * energyFrom(h, 0));
            EXPECT_GT(energyFrom(h, 0), 0.01);
        }
    }
}

TEST(ProcessorTables, PanningGainsHaveUnitEnergyAndTheTellingEntries)
{
    // One row per speaker, each holding kGainTableDirections gains.
    std::vector<std::vector<float>> rows(36, std::vector<float>(kGainTableDirections));
    std::vector<float*> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    EXPECT_EQ(ReadGainTables(pointers.data(), 37, kGainTableDirections), 1);
    EXPECT_EQ(ReadGainTables(pointers.data(), 36, kGainTableDirections + 1), 1);
    ASSERT_EQ(ReadGainTables(pointers.data(), 36, kGainTableDirections), 0);
    struct Entry {
        int direction, speaker;
        float gain;
    };
    const int front = 18 * 180, down = 0, up = 36 * 180;
    const Entry telling[] = {
        { front, 12, 0.991f },
        { front, 13, 0.123f },
        { front, 24, 0.046f },
        { down, 0, 0.585f },
        { down, 1, 0.574f },
        { down, 2, 0.573f },
        { up, 33, 0.605f },
        { up, 34, 0.517f },
        { up, 35, 0.605f },
    };
    for (const Entry& e : telling)
        EXPECT_NEAR(rows[size_t(e.speaker)][size_t(e.direction)], e.gain, 0.002f)
            << e.direction << " " << e.speaker;
    // At every direction the squared gains sum to 1 within 1e-4, and at most three speakers are
    // non-zero.
    for (int k = 0; k < kGainTableDirections; ++k) {
        double energy = 0;
        int nonZero = 0;
        for (int s = 0; s < 36; ++s) {
            const float g = rows[size_t(s)][size_t(k)];
            energy += double(g) * g;
            nonZero += g != 0.0f;
        }
        ASSERT_NEAR(energy, 1.0, 1e-4) << k;
        ASSERT_LE(nonZero, 3) << k;
    }
}

TEST(ProcessorTables, DecorrelatorsKeepLevelStayWithinTheirTapsAndDecorrelate)
{
    for (int count : { 12, 8 }) {
        SCOPED_TRACE(count);
        Spectra filters(count, kDecorrelatorBins);
        ASSERT_EQ(ReadDecorrFilters(filters.split.data(), kDecorrelatorBins, count), 0);
        for (int i = 0; i < count; ++i) {
            const std::vector<double> h
                = impulseResponse(filters.re[size_t(i)].data(), filters.im[size_t(i)].data(), 4096);
            // At 4096 points, the filters hold almost no energy from tap 3585 on.
            EXPECT_LT(energyFrom(h, 3585), 1e-10) << i;
        }

        // Correlation on white noise through the kernel: below about 1/75 ms (the filters' length)
        // nothing of this length decorrelates, and pink noise keeps a fifth of its energy there.
        const std::vector<std::vector<double>> white
            = decorrelate(filters, count, whiteNoise(kHops * 512, 12));
        for (int i = 0; i < count; ++i) {
            // Level on a pink spectrum, from the bins themselves (a pink signal of test length
            // holds too few cycles of its lowest bins for a steady figure).
            double gain = 0, weight = 0;
            for (int k = 1; k < kDecorrelatorBins; ++k) {
                const double re = filters.re[size_t(i)][size_t(k)], im = filters.im[size_t(i)][size_t(k)];
                // Weighting each bin's power by 1/k averages over a pink spectrum, whose power
                // falls as 1/f. Bin 0 is skipped to avoid dividing by zero.
                gain += (re * re + im * im) / k;
                weight += 1.0 / k;
            }
            EXPECT_NEAR(vexotest::db(gain / weight), 0.0, 0.5) << i;
            // Past kFrom, the output-to-dry energy ratio on white noise stays within 0.5 dB.
            EXPECT_NEAR(
                vexotest::db(energyFrom(white[size_t(i)], kFrom) / energyFrom(white[size_t(count)], kFrom)),
                0.0, 0.5)
                << i;
            for (int j = i + 1; j < count; ++j)
                EXPECT_LT(std::fabs(correlation(white[size_t(i)], white[size_t(j)])), 0.1) << i << " " << j;
        }
    }
    // Eight channels or fewer read the 8-channel bank, more the 12-channel one.
    Spectra eight(9, kDecorrelatorBins), nine(9, kDecorrelatorBins);
    ReadDecorrFilters(eight.split.data(), kDecorrelatorBins, 8);
    ReadDecorrFilters(nine.split.data(), kDecorrelatorBins, 9);
    EXPECT_EQ(eight.re[0][5], PROCESSOR_DECORRELATOR_8CH_RE[5]);
    EXPECT_EQ(nine.re[0][5], PROCESSOR_DECORRELATOR_12CH_RE[5]);
    // Thirteen channels, or one bin too many, are refused.
    EXPECT_EQ(ReadDecorrFilters(nine.split.data(), kDecorrelatorBins, 13), 1);
    EXPECT_EQ(ReadDecorrFilters(nine.split.data(), kDecorrelatorBins + 1, 9), 1);
}

TEST(ProcessorTables, DeviceNames)
{
    struct Case {
        const char* name;
        int number;
    };
    // Names match exactly and case counts. Anything else, including empty and null, gives 3.
    const Case cases[] = { { "trelk0", 0 }, { "trelk1", 1 }, { "trelk1AnalysisMicEq", 2 }, { "TRELK1", 3 },
        { "", 3 }, { "tarvik", 3 }, { nullptr, 3 } };
    for (const Case& c : cases)
        EXPECT_EQ(cDevType2iDevType(c.name), c.number) << (c.name ? c.name : "null");
}

} // namespace
