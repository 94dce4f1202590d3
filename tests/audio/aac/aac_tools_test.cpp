// The decoder's building blocks: Huffman tables, spectral tools, noise substitution, TNS,
// IMDCT and block switching, PCM conversion, stream configuration and ADTS transport.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "aac_tables.h"
#include "aac_test_util.h"
#include "bitstream.h"
#include "filterbank.h"
#include "huffman.h"
#include "pcm_output.h"
#include "ics.h"
#include "spectral_decode.h"
#include "spectral_tools.h"
#include "syntax.h"
#include "transport.h"

namespace aac {
namespace {

using aactest::BitWriter;

CBitstream reader(const std::vector<uint8_t>& bytes)
{
    CBitstream bs;
    bs.InitBits(bytes.data(), bytes.size());
    return bs;
}

// Writes every codeword of the scalefactor book and of spectral books 1 to 11 back to back in
// listing order. It then decodes them in that same order. Each decode must return the entry's
// listing index, and the total bits consumed must equal the bits written.
TEST(AacHuffman, EveryCodewordDecodesToItsIndex)
{
    // Slot 0 is the scalefactor book, so that slot n from 1 up holds spectral book n, which the
    // trace label relies on.
    std::vector<const HuffBook*> books = {&bookscl};
    for (int b = 1; b <= 11; ++b) {
        books.push_back(kSpectralBooks[b]);
    }
    for (size_t n = 0; n < books.size(); ++n) {
        SCOPED_TRACE(n == 0 ? std::string("scalefactor") : "book " + std::to_string(n));
        const HuffBook& book = *books[n];
        double kraft = 0;
        BitWriter w;
        for (int i = 0; i < book.count; ++i) {
            w.put(book.listing[i].codeword, book.listing[i].length);
            // ldexp(1, -length) is 2^-length; a sum of exactly 1 (e.g. lengths 1, 2, 2 give 0.5 +
            // 0.25 + 0.25) means the code has no unused or overlapping prefixes.
            kraft += std::ldexp(1.0, -book.listing[i].length);
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0);
        CBitstream bs = reader(w.bytes);
        for (int i = 0; i < book.count; ++i) {
            ASSERT_EQ(huffman_decode(book, bs), book.listing[i].index) << "entry " << i;
        }
        // Equal totals show that no decode read past or short of the codeword written for it.
        EXPECT_EQ(bs.GetProcessedBits(), w.bits());
    }
    // Book 11's value 16 marks an escape; book 1 holds signed quadruples.
    EXPECT_EQ(book11.values[2 * 288], 16);
    EXPECT_EQ(book1.values[0], -1);
}

// Every codeword of every book, with varied sign bits and (book 11) escapes, read through
// the scaled spectral reader (one-access and two-level paths alike) at unit gain.
TEST(AacHuffman, SpectralReaderGivesEveryCodewordsValues)
{
    // The tables are built once per test and shared by every book in the loop.
    auto tables = std::make_unique<SpectralTables>();
    build_tables(tables.get());
    for (int cb = 1; cb <= 11; ++cb) {
        SCOPED_TRACE("book " + std::to_string(cb));
        const HuffBook& book = *kSpectralBooks[cb];
        // Books 1 to 4 code quadruples and books 5 to 11 code pairs, which sets how many values
        // each listing index expands to.
        const int dim = cb <= 4 ? 4 : 2;
        // Signed books carry the sign inside the codeword. The others send one sign bit after the
        // codeword for each nonzero value, which the loop below writes.
        const bool isSigned = cb <= 2 || cb == 5 || cb == 6;
        INDIVIDUALCHANNELSTREAM ics{};
        ics.windowSequence = ONLY_LONG_SEQUENCE;
        // Sampling index 4 is the one the configuration test reads as 44.1 kHz; numSwb is filled
        // here for the long window.
        kel_window_grouping_info(&ics, 4);
        ics.maxSfb = ics.numSwb;
        ics.numSec[0] = 1;
        ics.sectCb[0][0] = static_cast<uint8_t>(cb);
        ics.sectStart[0][0] = 0;
        // A single section spans every band, so the whole 1024-line spectrum is read with this one
        // book.
        ics.sectEnd[0][0] = static_cast<uint8_t>(ics.numSwb);
        for (int b = 0; b < ics.numSwb; ++b) {
            ics.sfbCb[0][b] = static_cast<uint8_t>(cb);
            // Scalefactor 100 is the unit-gain value, as the inverse quantisation test shows, so
            // expected values are plain |x|^(4/3).
            ics.scaleFactors[0][b] = 100;
        }
        BitWriter w;
        std::vector<float> expected;
        uint32_t noise = 7;
        // Cycles through the listing (n % count) until 1024 values are queued, so short books
        // repeat and long ones may be cut off.
        for (int n = 0; static_cast<int>(expected.size()) < 1024; ++n) {
            const HuffListing& code = book.listing[n % book.count];
            w.put(code.codeword, code.length);
            const int8_t* v = book.values + dim * code.index;
            std::vector<int> values(v, v + dim);
            for (int& x : values) {
                if (!isSigned && x != 0) {
                    // A fixed-seed linear congruential step whose top bit picks each sign, giving
                    // the same varied sign pattern on every run.
                    noise = noise * 1664525u + 1013904223u;
                    const bool negative = (noise >> 31) != 0;
                    w.put(negative, 1);
                    x = negative ? -x : x;
                }
            }
            for (int& x : values) {
                if (cb == ESC_HCB && (x == 16 || x == -16)) {
                    w.put(0x6, 3);  // two ones, then the 6-bit word 37: 64 + 37
                    w.put(37, 6);
                    // The escape written above decodes to 2^(2+4) + 37 = 64 + 37 = 101, keeping
                    // the sign of the ±16 it replaced.
                    x = x < 0 ? -101 : 101;
                }
                const double m = std::pow(std::abs(x), 4.0 / 3.0);
                expected.push_back(static_cast<float>(x < 0 ? -m : m));
            }
        }
        // Lines start at 9 so that any line the reader fails to write shows up as a mismatch.
        std::vector<float> spec(1024, 9.0f);
        CBitstream bs = reader(w.bytes);
        ASSERT_EQ(readSpectralDataScaled(bs, &ics, spec.data(), *tables), kErrNone);
        EXPECT_EQ(bs.GetProcessedBits(), w.bits());
        for (int i = 0; i < 1024; ++i) {
            ASSERT_FLOAT_EQ(spec[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << "line " << i;
        }
    }
}

// Each case writes a run of ones, a terminating zero, and then a word of ones + 4 bits. The
// decoded escape is 2^(ones+4) + word with the input's sign. For example, 3 ones and word 5 give
// 128 + 5 = 133, and 0 ones and word 1 give -(16 + 1) = -17.
TEST(AacHuffman, EscapeCodes)
{
    struct Case {
        const char* name;
        int ones;
        uint32_t word;
        int value;
        int expected;
        bool bad;
    } cases[] = {
        {"3 ones, word 5", 3, 5, 16, 133, false},
        {"negative", 0, 1, -16, -17, false},
        {"largest (8 ones)", 8, 4095, 16, 8191, false},
        {"9 ones refused", 9, 0, 16, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        for (int i = 0; i < c.ones; ++i) {
            w.put(1, 1);
        }
        w.put(0, 1);
        // The width is capped at 13 bits; the 9-ones case already reaches that width, so the cap
        // leaves it unchanged.
        w.put(c.word, c.ones + 4 > 13 ? 13 : c.ones + 4);
        CBitstream bs = reader(w.bytes);
        bool bad = false;
        EXPECT_EQ(huffman_getescape(bs, c.value, &bad), c.expected);
        EXPECT_EQ(bad, c.bad);
    }
    // A value other than ±16 comes back as it is, without reading, even from an empty stream, and
    // the bad flag stays clear.
    CBitstream none = reader({});
    bool bad = false;
    EXPECT_EQ(huffman_getescape(none, 7, &bad), 7);
}

TEST(AacBitstream, ReadsPastTheEndGiveZerosAndOverrun)
{
    const std::vector<uint8_t> bytes = {0xAB, 0xCD, 0xEF};
    CBitstream bs = reader(bytes);
    // The first 12 bits are 0xABC.
    EXPECT_EQ(bs.GetBits(12), 0xABCu);
    // At bit 12, aligning skips the remaining 4 bits of the second byte and returns that count.
    EXPECT_EQ(bs.ByteAlign(), 4);
    EXPECT_EQ(bs.GetBits(8), 0xEFu);
    // Reading exactly up to the last bit does not count as an overrun.
    EXPECT_FALSE(bs.Overrun());
    // The 20 bits lie wholly past the end: they read as zeros and set the overrun flag.
    EXPECT_EQ(bs.GetBits(20), 0u);
    EXPECT_TRUE(bs.Overrun());
}

// Builds a value-initialised long-window stream for the given sampling index with maxSfb coded
// bands; every other field stays zero.
INDIVIDUALCHANNELSTREAM longIcs(int sfIndex, int maxSfb)
{
    INDIVIDUALCHANNELSTREAM ics{};
    ics.windowSequence = ONLY_LONG_SEQUENCE;
    kel_window_grouping_info(&ics, sfIndex);
    ics.maxSfb = maxSfb;
    return ics;
}

TEST(AacSpectralTools, InverseQuantisationAndScalefactors)
{
    auto tables = std::make_unique<SpectralTables>();
    build_tables(tables.get());
    INDIVIDUALCHANNELSTREAM ics = longIcs(4, 2);  // bands 0 and 1: lines 0-3 and 4-7
    ics.sfbCb[0][0] = 1;
    ics.sfbCb[0][1] = 11;
    ics.scaleFactors[0][0] = 100;
    ics.scaleFactors[0][1] = 104;
    int16_t q[1024] = {};
    // Book 1 with scalefactor 100 gives unit gain, so -8 becomes -(8^(4/3)) = -16.
    q[0] = -8;
    q[1] = 300;
    // Band 1 has scalefactor 104, so the quantised 1 comes out as 2.
    q[4] = 1;
    // Lines are prefilled with 5 so that the zeroing of lines past max_sfb can be seen.
    std::vector<float> spec(1024, 5.0f);
    inverse_quantization(&ics, spec.data(), q, *tables);
    EXPECT_FLOAT_EQ(spec[0], -16.0f);
    EXPECT_FLOAT_EQ(spec[1], static_cast<float>(std::pow(300.0, 4.0 / 3.0)));
    EXPECT_FLOAT_EQ(spec[4], 2.0f);  // scalefactor 104 doubles
    EXPECT_EQ(spec[8], 0.0f);        // past max_sfb
    EXPECT_EQ(spec[1023], 0.0f);
}

// Intensity bands scale the left spectrum into the right. Position 4 gives 0.5 and position 120
// gives 2^-30. The second intensity book negates the factor, and an ms_used bit on the band
// negates it again.
TEST(AacSpectralTools, IntensityAndMidSide)
{
    auto tables = std::make_unique<SpectralTables>();
    build_tables(tables.get());
    struct Case {
        const char* name;
        int cb;
        int position;
        int msMask;
        float factor;
    } cases[] = {
        {"position 4, in phase", INTENSITY_HCB, 4, 0, 0.5f},
        {"position 4, out of phase", INTENSITY_HCB2, 4, 0, -0.5f},
        {"position 120", INTENSITY_HCB, 120, 0, std::ldexp(1.0f, -30)},
        {"ms_used flips the sign", INTENSITY_HCB, 4, 1, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        INDIVIDUALCHANNELSTREAM left = longIcs(4, 1);
        INDIVIDUALCHANNELSTREAM right = longIcs(4, 1);
        left.sfbCb[0][0] = 1;
        right.sfbCb[0][0] = static_cast<uint8_t>(c.cb);
        // On an intensity band, the right channel's scalefactor slot carries the intensity
        // position.
        right.scaleFactors[0][0] = c.position;
        right.intensityUsed = 1;
        left.msMaskPresent = c.msMask;
        left.msUsed[0][0] = static_cast<uint8_t>(c.msMask);
        std::vector<float> l(1024, 0.0f), r(1024, 0.0f);
        l[0] = 8.0f;
        l[3] = -4.0f;
        if (c.msMask) {
            // The mask is mapped and mid/side run before intensity, in decoder order, to show that
            // mid/side leaves an intensity band's left lines untouched.
            map_mask(&left, &right);
            kel_ms_decode(&left, &right, l.data(), r.data());
        }
        kel_is_decode(&right, l.data(), r.data(), *tables);
        EXPECT_FLOAT_EQ(l[0], 8.0f);  // no mid/side on an intensity band
        EXPECT_FLOAT_EQ(r[0], 8.0f * c.factor);
        EXPECT_FLOAT_EQ(r[3], -4.0f * c.factor);
    }
    // Plain mid/side: l' = m + s, r' = m - s.
    INDIVIDUALCHANNELSTREAM left = longIcs(4, 1);
    INDIVIDUALCHANNELSTREAM right = longIcs(4, 1);
    left.sfbCb[0][0] = right.sfbCb[0][0] = 1;
    // msMaskPresent 2 applies mid/side to band 0 with msUsed left at zero: m = 3 and s = 1 become
    // 4 and 2.
    left.msMaskPresent = 2;
    std::vector<float> l(1024, 0.0f), r(1024, 0.0f);
    l[1] = 3.0f;
    r[1] = 1.0f;
    map_mask(&left, &right);
    kel_ms_decode(&left, &right, l.data(), r.data());
    EXPECT_FLOAT_EQ(l[1], 4.0f);
    EXPECT_FLOAT_EQ(r[1], 2.0f);
}

TEST(AacSpectralTools, NoiseBandsHaveTheirEnergyAndRepeatWithTheSeed)
{
    auto tables = std::make_unique<SpectralTables>();
    build_tables(tables.get());
    // Each run resets both the global number generator and the noise seed, so its output depends
    // only on the seed argument.
    const auto run = [&](uint32_t seed) {
        PNS_SetNumberGenerator(seed);
        int64_t noiseSeed = 0;
        PNS_Init(&noiseSeed);
        int64_t states[kMaxBands] = {};
        INDIVIDUALCHANNELSTREAM ics = longIcs(4, 1);  // band 0 is 4 lines wide
        ics.sfbCb[0][0] = NOISE_HCB;
        // With scalefactor 8 on this 4-line band, the generated noise carries total energy 16, as
        // checked below.
        ics.scaleFactors[0][0] = 8;
        ics.noiseUsed = 1;
        std::vector<float> spec(1024, 0.0f);
        kel_pns_decode(&ics, spec.data(), &noiseSeed, states, *tables);
        return spec;
    };
    const std::vector<float> a = run(12345);
    double energy = 0;
    for (int i = 0; i < 4; ++i) {
        energy += static_cast<double>(a[i]) * a[i];
    }
    EXPECT_NEAR(energy, 16.0, 1e-4);
    EXPECT_EQ(a, run(12345));
    EXPECT_NE(a, run(54321));
}

// Each call must leave the spectrum bit-identical; the filter only changes lines when its order
// and range are both nonzero and the frame flags TNS data.
TEST(AacSpectralTools, TnsFilterOfOrderZeroOrEmptyRangeLeavesTheSpectrum)
{
    INDIVIDUALCHANNELSTREAM ics = longIcs(4, 10);
    TNSINFO tns{};
    tns.nFilt[0] = 1;
    tns.coefRes[0] = 4;
    tns.length[0][0] = 10;
    // With order 0 there are no taps, so even a nonzero coefficient changes nothing.
    tns.order[0][0] = 0;
    tns.coef[0][0][0] = 0.5f;
    std::vector<float> spec(1024);
    for (int i = 0; i < 1024; ++i) {
        spec[i] = static_cast<float>(i % 7);
    }
    const std::vector<float> before = spec;
    tns_decode_channel(&ics, &tns, 4, 1, spec.data());
    EXPECT_EQ(spec, before);
    tns.order[0][0] = 1;
    // With length 0 the filter range starts and ends at the same line, so nothing is filtered.
    tns.length[0][0] = 0;  // start == end
    tns_decode_channel(&ics, &tns, 4, 1, spec.data());
    EXPECT_EQ(spec, before);
    // Order 1 over the whole range: y[n] = x[n] - 0.5 y[n-1], once the stream says it has TNS data.
    tns.length[0][0] = 49;
    ics.tnsDataPresent = 0;
    // Unlike the direct tns_decode_channel calls, DecodeFrame checks tnsDataPresent and skips the
    // frame while it is 0.
    CTns::DecodeFrame(&ics, &tns, 4, 1, spec.data());
    EXPECT_EQ(spec, before);
    ics.tnsDataPresent = 1;
    CTns::DecodeFrame(&ics, &tns, 4, 1, spec.data());
    EXPECT_FLOAT_EQ(spec[1], before[1] - 0.5f * before[0]);
    EXPECT_FLOAT_EQ(spec[2], before[2] - 0.5f * spec[1]);
}

class AacFilterBank : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own freshly initialised windows and long and short IMDCT plans.
        m_info = std::make_unique<FILTERBANKINFO>();
        CFilterBank::Init(m_info.get());
    }
    std::unique_ptr<FILTERBANKINFO> m_info;
};

TEST_F(AacFilterBank, ImdctMatchesItsDefinition)
{
    // Each plan is checked against a brute-force sum: n/2 inputs give n outputs, x_i = (2/n) sum
    // X_k cos(2π/n (i + n0)(k + 1/2)), with n0 = (n/2 + 1)/2. For example, n = 2048 gives n0 =
    // 512.5.
    for (const ImdctPlan* plan : {&m_info->longPlan, &m_info->shortPlan}) {
        const int n = plan->n;
        SCOPED_TRACE(n);
        std::vector<float> in(static_cast<size_t>(n / 2));
        for (int k = 0; k < n / 2; ++k) {
            in[static_cast<size_t>(k)] = static_cast<float>(std::sin(k * 0.37) * 1000.0 / (1 + k % 5));
        }
        std::vector<float> out(static_cast<size_t>(n));
        IMDCT(plan, in.data(), out.data());
        const double n0 = (n / 2.0 + 1.0) / 2.0;
        double worst = 0;
        for (int i = 0; i < n; ++i) {
            double x = 0;
            for (int k = 0; k < n / 2; ++k) {
                x += in[static_cast<size_t>(k)] * std::cos(2 * M_PI / n * (i + n0) * (k + 0.5));
            }
            x *= 2.0 / n;
            worst = std::max(worst, std::fabs(x - out[static_cast<size_t>(i)]));
        }
        // The absolute tolerance is 1e-3 against inputs of magnitude up to 1000.
        EXPECT_LT(worst, 1e-3);
    }
}

// The standard's MDCT of one block with the given window halves (rising, falling).
std::vector<float> mdct(const std::vector<double>& x, const std::vector<double>& win)
{
    const size_t n = x.size();
    const double n0 = (n / 2.0 + 1.0) / 2.0;
    std::vector<float> spec(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        double s = 0;
        for (size_t i = 0; i < n; ++i) {
            s += x[i] * win[i] * std::cos(2 * M_PI / static_cast<double>(n) * (i + n0) * (k + 0.5));
        }
        // The forward transform carries a factor of 2 here, matching the 2/n of the inverse, so
        // the rebuilt samples can be compared straight against the signal.
        spec[k] = static_cast<float>(2 * s);
    }
    return spec;
}

// The window of a whole 2048-sample block of the given sequence and shapes.
std::vector<double> blockWindow(const FILTERBANKINFO& fb, int seq, int prevShape, int shape)
{
    std::vector<double> w(2048, 0.0);
    const float* lp = fb.longWindow[prevShape];
    const float* lc = fb.longWindow[shape];
    const float* sp = fb.shortWindow[prevShape];
    const float* sc = fb.shortWindow[shape];
    for (int n = 0; n < 1024; ++n) {
        // The rising half uses the previous shape. A stop block is 0 for samples 0-447, rises on
        // the short window over samples 448-575, and is 1 after that.
        w[static_cast<size_t>(n)] = seq == LONG_STOP_SEQUENCE
                                        ? (n < 448 ? 0.0 : (n < 576 ? sp[n - 448] : 1.0))
                                        : lp[n];
        // The falling half uses the current shape. A start block holds 1 until sample 448, falls
        // on the reversed short window up to sample 575, and is 0 after that, mirroring the stop
        // block.
        w[static_cast<size_t>(1024 + n)] = seq == LONG_START_SEQUENCE
                                               ? (n < 448 ? 1.0 : (n < 576 ? sc[575 - n] : 0.0))
                                               : lc[1023 - n];
    }
    return w;
}

TEST_F(AacFilterBank, BlockSwitchingReconstructsTheSignal)
{
    // Sequences and shapes per block: long blocks with a shape change, then a start, an
    // eight-short block and a stop block.
    const int seqs[] = {0, 0, 0, 1, 2, 3, 0, 0};
    const int shapes[] = {0, 1, 1, 0, 1, 0, 0, 1};
    const int blocks = 8;
    // One extra block of length makes room for the last block's second half. The first and last
    // 1024 samples stay zero.
    std::vector<double> signal(static_cast<size_t>(1024 * (blocks + 1)), 0.0);
    for (size_t i = 1024; i < signal.size() - 1024; ++i) {
        signal[i] = 8000 * std::sin(0.013 * i) + 3000 * std::cos(0.31 * i);
    }
    std::vector<float> overlap(1024, 0.0f), out(1024);
    std::vector<double> rebuilt;
    int prevShape = 0;
    for (int b = 0; b < blocks; ++b) {
        std::vector<double> x(signal.begin() + 1024 * b, signal.begin() + 1024 * b + 2048);
        std::vector<float> spec(1024);
        if (seqs[b] == EIGHT_SHORT_SEQUENCE) {
            for (int w = 0; w < 8; ++w) {
                // The eight 256-sample windows start at 448 and hop by 128, so they cover samples
                // 448-1599, the span left open by the start and stop windows.
                std::vector<double> xs(x.begin() + 448 + 128 * w, x.begin() + 448 + 128 * w + 256);
                std::vector<double> win(256);
                for (int n = 0; n < 128; ++n) {
                    // Only the first short window rises with the previous block's shape; later
                    // ones use this block's shape on both halves.
                    win[static_cast<size_t>(n)] = (w == 0 ? m_info->shortWindow[prevShape] : m_info->shortWindow[shapes[b]])[n];
                    win[static_cast<size_t>(128 + n)] = m_info->shortWindow[shapes[b]][127 - n];
                }
                const std::vector<float> s = mdct(xs, win);
                std::copy(s.begin(), s.end(), spec.begin() + 128 * w);
            }
        } else {
            spec = mdct(x, blockWindow(*m_info, seqs[b], prevShape, shapes[b]));
        }
        CFilterBank::IFilterBank(m_info.get(), seqs[b], shapes[b], prevShape, spec.data(), overlap.data(),
                                 out.data());
        prevShape = shapes[b];
        rebuilt.insert(rebuilt.end(), out.begin(), out.end());
    }
    // Block b's output completes the samples of block b - 1's second half.
    double worst = 0;
    // The first 1024 outputs come from the first block's half with an all-zero overlap and no
    // earlier block, so they are not compared.
    for (size_t i = 1024; i < rebuilt.size(); ++i) {
        worst = std::max(worst, std::fabs(rebuilt[i] - signal[i]));
    }
    // The tolerance of 0.05 is tiny against signal peaks of up to 11000.
    EXPECT_LT(worst, 0.05);
}

TEST_F(AacFilterBank, ZeroSpectrumOutputsTheOverlapOnce)
{
    std::vector<float> overlap(1024), out(1024), spec(1024, 0.0f);
    for (int i = 0; i < 1024; ++i) {
        overlap[static_cast<size_t>(i)] = static_cast<float>(i);
    }
    // With a zero spectrum, the first call outputs the stored overlap unchanged, e.g. 517 at index
    // 517. It also replaces the overlap with the zero block's second half, so the second call
    // outputs 0.
    CFilterBank::IFilterBank(m_info.get(), 0, 0, 0, spec.data(), overlap.data(), out.data());
    EXPECT_EQ(out[517], 517.0f);
    CFilterBank::IFilterBank(m_info.get(), 0, 0, 0, spec.data(), overlap.data(), out.data());
    EXPECT_EQ(out[517], 0.0f);
}

TEST(AacPcm, RoundsToNearestEvenAndSaturates)
{
    // Ties round to even (2.5 → 2, 3.5 → 4, -2.5 → -2). Out-of-range values saturate, and 1e30 and
    // NaN both come out as 32767.
    const float values[] = {32767.4f, 32767.6f, -32768.7f, 2.5f, 3.5f, -2.5f, 1e30f, NAN};
    const int16_t expected[] = {32767, 32767, -32768, 2, 4, -2, 32767, 32767};
    const float* channels[] = {values};
    int16_t out[8];
    kel_output_to_PCM(channels, out, 1, 1, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], expected[i]) << values[i];
    }
}

// Channel counts with their own interleaving paths, and lengths that leave a tail past the
// vector steps.
TEST(AacPcm, InterleavesChannelsInOrder)
{
    for (int channels : {1, 2, 3, 6}) {
        for (int samples : {7, 1024}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(samples) + " samples");
            std::vector<std::vector<float>> data(static_cast<size_t>(channels));
            std::vector<const float*> time;
            for (int c = 0; c < channels; ++c) {
                for (int n = 0; n < samples; ++n) {
                    // Each value rounds to c·1000 - n, so every output sample names its own
                    // channel and position; 0.25 is far from a rounding tie.
                    data[static_cast<size_t>(c)].push_back(static_cast<float>(c * 1000 - n) + 0.25f);
                }
                time.push_back(data[static_cast<size_t>(c)].data());
            }
            std::vector<int16_t> out(static_cast<size_t>(channels * samples));
            kel_output_to_PCM(time.data(), out.data(), channels, 1, samples);
            for (int n = 0; n < samples; ++n) {
                for (int c = 0; c < channels; ++c) {
                    // The output is interleaved: sample n of channel c lands at n·channels + c.
                    ASSERT_EQ(out[static_cast<size_t>(n * channels + c)], c * 1000 - n) << "sample " << n << " channel " << c;
                }
            }
        }
    }
}

TEST(AacConfig, AudioSpecificConfigs)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int accepted;
        int sfIndex;
        int channels;
        int sbr;
    } cases[] = {
        {"LC 44.1 kHz stereo", {0x12, 0x10}, 1, 4, 2, 0},
        {"channel configuration 7", {0x11, 0xB8}, 1, 3, 8, 0},
        // AOT 5, index 6 (24 kHz core), 2 channels, extension index 3, AOT 2.
        {"explicit SBR", {0x2B, 0x11, 0x88, 0x00}, 1, 6, 2, 1},
        // AOT 2, index 15, 47000 Hz, 2 channels.
        {"explicit 47000 Hz", {0x17, 0x80, 0x5B, 0xCC, 0x10}, 1, 3, 2, 0},
        {"Main profile refused", {0x0A, 0x10}, 0, 0, 0, 0},
        {"index 13 refused", {0x16, 0x90}, 0, 0, 0, 0},
        {"explicit rate cut short", {0x17, 0x80, 0x5B}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MP4AUDIOCONFIG asc;
        // A return of 1 means accepted. Main profile, sampling index 13 and a truncated
        // explicit-rate field must all be refused.
        ASSERT_EQ(ReadMP4AudioConfig(c.bytes.data(), static_cast<int>(c.bytes.size()), &asc), c.accepted);
        if (c.accepted) {
            // Every accepted case, the explicit-SBR one included, reports profile 1.
            EXPECT_EQ(asc.profile, 1);
            EXPECT_EQ(asc.samplingFrequencyIndex, c.sfIndex);
            EXPECT_EQ(asc.channels, c.channels);
            EXPECT_EQ(asc.sbrPresent, c.sbr);
            EXPECT_EQ(asc.frameLengthFlag, 0);
        }
    }
}

TEST(AacTransport, FindsAndParsesAdtsHeaders)
{
    // The header is built with sampling index 3, channel configuration 2 and 20 payload bytes; 7
    // header bytes plus 20 gives the 27-byte frame.
    std::vector<uint8_t> frame = aactest::adtsHeader(3, 2, 20);
    frame.resize(27, 0);
    MP2TRANSPORT t{};
    mp2InitTransport(&t);
    int16_t length = 0;
    uint32_t used = 0;
    ASSERT_EQ(mp2SyncTransport(&t, frame.data(), static_cast<int>(frame.size()), &length, &used), 0);
    EXPECT_EQ(length, 27);
    // 56 bits are the 7-byte header without CRC.
    EXPECT_EQ(used, 56u);
    EXPECT_EQ(adtsSamplingFrequencyIndex(&t), 3);
    EXPECT_EQ(adtsChannelConfiguration(&t), 2);

    // Garbage before the header is passed over; a header with another index is a false sync.
    std::vector<uint8_t> other = aactest::adtsHeader(4, 2, 20);
    other.resize(27, 0);
    // Two junk bytes, then a frame with sampling index 4, then the real frame with index 3.
    std::vector<uint8_t> input = {0x00, 0x12};
    input.insert(input.end(), other.begin(), other.end());
    input.insert(input.end(), frame.begin(), frame.end());
    ASSERT_EQ(mp2SyncTransport(&t, input.data(), static_cast<int>(input.size()), &length, &used), 0);
    // Sync passes over the 2 junk bytes and the whole 27-byte frame with the other index, then
    // consumes the real frame's 7-byte header.
    EXPECT_EQ(used, 8u * (2 + 27) + 56);

    const uint8_t two[] = {0xFF, 0xF1};
    EXPECT_EQ(mp2SyncTransport(&t, two, 2, &length, &used), 2);
    // A bare two-byte sync word yields return value 2 and needed set to 6.
    EXPECT_EQ(t.needed, 6);
}

TEST(AacTransport, CrcFieldsAndFalseSyncs)
{
    // protection_absent 0: the header is 9 bytes.
    std::vector<uint8_t> frame = aactest::adtsHeader(4, 1, 20);
    // Clearing the low bit of byte 1 clears protection_absent, so a 2-byte CRC follows the 7-byte
    // header.
    frame[1] &= 0xFE;
    // The frame is 9 header bytes plus 20 payload bytes, 29 in all; 72 bits used is the 9-byte
    // header.
    frame.resize(29, 0);
    MP2TRANSPORT t{};
    mp2InitTransport(&t);
    int16_t length = 0;
    uint32_t used = 0;
    ASSERT_EQ(mp2SyncTransport(&t, frame.data(), static_cast<int>(frame.size()), &length, &used), 0);
    EXPECT_EQ(used, 72u);
    EXPECT_EQ(adtsHeaderBytes(&t), 9);

    // Sampling frequency indexes 12 to 15 are never taken for a header.
    for (int index = 12; index < 16; ++index) {
        SCOPED_TRACE(index);
        // (frame_length 48 ends in a 0 bit, so no run of 12 ones forms a later sync word)
        std::vector<uint8_t> bad = aactest::adtsHeader(index, 2, 41);
        // The payload argument 41 plus 7 header bytes makes the frame length 48, exactly the
        // buffer size.
        bad.resize(48, 0);
        // A fresh transport for each index, so no earlier sync state can affect the result.
        MP2TRANSPORT fresh{};
        mp2InitTransport(&fresh);
        // A nonzero return means no frame was accepted from the buffer.
        EXPECT_NE(mp2SyncTransport(&fresh, bad.data(), static_cast<int>(bad.size()), &length, &used), 0);
    }
}

}  // namespace
}  // namespace aac
