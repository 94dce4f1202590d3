// Gain control and limiter: derived parameters, modes, the limiter's block sequence, start-up
// ramps, bass and group limiting with recovery, and output bounds.
#include <dsp/agc.h>

#include <dsp/trace_file.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kN = 1024, kHop = 512, kRate = 48000, kBins = kN / 2 + 1;
constexpr float kPi = 3.14159265f;

std::vector<int> bandEdges()
{
    std::vector<int> edges;
    int previous = -1;
    for (int b = 0; b < kAgcBands; ++b) {
        const double x = (b + 1) / double(kAgcBands);
        previous = std::max(previous + 1, int(512 * x * x));
        edges.push_back(previous);
    }
    return edges;
}

struct Agc {
    Agc(int inputs, int binaural, int mode)
        : edges(bandEdges())
        , binaural(binaural)
    {
        initAgc(&agc, kN, kHop, kRate, inputs, 2, kAgcBands, edges.data(), binaural);
        if (agc)
            InitAgcMode(agc, edges.data(), binaural, mode);
    }
    ~Agc() { freeAgc(agc); }
    AgcData* agc = nullptr;
    std::vector<int> edges;
    int binaural;
};

struct Spectrum {
    Spectrum()
        : re(kBins, 0.0f)
        , im(kBins, 0.0f)
        , split { re.data(), im.data() }
    {
    }
    void fillBands(const std::vector<int>& edges, int firstBand, int lastBand, float value)
    {
        for (int bin = firstBand ? edges[size_t(firstBand - 1)] + 1 : 0; bin <= edges[size_t(lastBand)];
             ++bin)
            re[size_t(bin)] = value;
    }
    std::vector<float> re, im;
    DSPSplitComplex split;
};

// One binaural frame for a single input straight ahead (or at the given azimuth).
void binauralFrame(Agc& a, Spectrum& s, float azimuth = 0.0f)
{
    const float direct = 1.0f, ambient = 0.0f;
    ProcessAgcBinaural(a.agc, &s.split, a.edges.data(), &direct, &ambient, &azimuth, 1.0f, 1.0f);
}

TEST(Agc, DerivedParametersOfTheThreeTables)
{
    struct Case {
        const char* name;
        int binaural, mode;
        float fastMax, slowMin, bassThreshold;
        float groupThresholds[3];
    };
    const Case cases[] = {
        { "SPAC mode 0", 0, 0, 10.0f, 0.005623f, 199.5f, { 12.59f, 2.692f, 0.708f } },
        { "SPAC mode 1", 0, 1, 1.0f, 1.0f, 199.5f, { 12.59f, 2.692f, 0.708f } },
        { "binaural", 1, 0, 1.0f, 1.0f, 251.2f, { 8.913f, 2.138f, 0.631f } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Agc a(1, c.binaural, c.mode);
        ASSERT_NE(a.agc, nullptr);
        EXPECT_NEAR(a.agc->fastMaxGain, c.fastMax, 1e-5f);
        EXPECT_NEAR(a.agc->slowMinGain, c.slowMin, 1e-5f);
        EXPECT_NEAR(a.agc->bassThreshold, c.bassThreshold, 0.05f);
        // A silent frame leaves every group threshold unraised.
        Spectrum silent;
        if (c.binaural) {
            binauralFrame(a, silent);
        } else {
            std::vector<float> powers(kAgcBands, 0.0f), factors(kAgcBands, 1.0f), az(kAgcBands, 0.0f),
                g(kAgcBands);
            float* p = powers.data();
            ProcessAgc(a.agc, &p, factors.data(), az.data(), g.data(), 1.0f, 1.0f);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a.agc->groupThresholds[i], c.groupThresholds[i], 1e-3f) << i;
    }
    Agc a0(1, 0, 0);
    EXPECT_NEAR(a0.agc->fastFall, 0.997057f, 1e-6f);
    EXPECT_NEAR(a0.agc->fastSlope, 0.7825f, 1e-6f);
}

TEST(Agc, PublicModeMapsToThreeMinusM)
{
    const int expected[][2] = { { 0, 3 }, { 1, 2 }, { 2, 1 }, { 3, 0 }, { -1, 3 }, { 4, 3 }, { 1000, 3 } };
    for (const auto& e : expected)
        EXPECT_EQ(agcInternalMode(e[0]), e[1]) << e[0];
}

// Internal modes 3 and 2 give user gain times output scale; mode 2 runs the limiter but leaves
// the fast and slow stages alone.
TEST(Agc, PassiveModes)
{
    for (int mode : { 3, 2 }) {
        SCOPED_TRACE(mode);
        Agc a(1, 1, mode);
        Spectrum loud;
        loud.fillBands(a.edges, 0, kAgcBands - 1, 1e4f);
        const float direct = 1.0f, ambient = 0.0f, az = 0.0f;
        ProcessAgcBinaural(a.agc, &loud.split, a.edges.data(), &direct, &ambient, &az, 0.5f, 0.25f);
        for (int b = 0; b < kAgcBands; ++b)
            ASSERT_EQ(a.agc->bandGains[b], 0.125f);
        std::vector<float> left(512, 3.0f), right(512, -3.0f);
        ProcessAgc2(a.agc, left.data(), right.data(), 512);
        EXPECT_LE(*std::max_element(left.begin(), left.end()), 1.0f);
        EXPECT_EQ(a.agc->fastGain, 0.0078f);
        EXPECT_EQ(a.agc->fastFrames, 0);
        EXPECT_EQ(a.agc->slowFrames, 0);
    }
}

// Block peaks 0.5, 2, 0.5, 0.5: the second block ramps down to 0.5 over 64 samples; afterwards
// the state recovers by 0.5906 of the remaining distance per block and the gain follows a block later.
TEST(Agc, LimiterBlockSequence)
{
    AgcLimiterData* l = nullptr;
    initAgcLimiter(&l, kRate, 2);
    ASSERT_NE(l, nullptr);
    const float peaks[] = { 0.5f, 2.0f, 0.5f, 0.5f };
    const float states[] = { 1.0f, 0.5f, 0.7047f, 0.8256f };
    const float applied[] = { 1.0f, 0.5f, 0.5f, 0.7047f };
    float previousApplied = 1.0f;
    for (int block = 0; block < 4; ++block) {
        SCOPED_TRACE(block);
        std::vector<float> a(256), b(256);
        for (int k = 0; k < 256; ++k)
            a[size_t(k)] = b[size_t(k)] = (k % 2 ? -peaks[block] : peaks[block]);
        float* channels[] = { a.data(), b.data() };
        ProcessAgcLimiter(l, channels, 256, 1.0f);
        EXPECT_NEAR(l->gain, states[block], 1e-4f);
        EXPECT_NEAR(l->appliedEnd, applied[block], 1e-4f);
        EXPECT_FLOAT_EQ(l->peaks[0], peaks[block]);
        for (int k = 0; k < 256; ++k) {
            const float gain
                = k < 64 ? previousApplied + (k + 1) * (l->appliedEnd - previousApplied) / 64 : l->appliedEnd;
            ASSERT_NEAR(std::fabs(a[size_t(k)]), std::min(1.0f, peaks[block] * gain), 1e-5f) << k;
            ASSERT_LE(std::fabs(a[size_t(k)]), 1.0f);
        }
        previousApplied = l->appliedEnd;
    }
    // A length that is not a multiple of 256 leaves its tail unprocessed.
    std::vector<float> a(300, 4.0f), b(300, 4.0f);
    float* channels[] = { a.data(), b.data() };
    ProcessAgcLimiter(l, channels, 300, 1.0f);
    EXPECT_LE(a[255], 1.0f);
    EXPECT_EQ(a[256], 4.0f);
    EXPECT_EQ(a[299], 4.0f);
    freeAgcLimiter(l);
}

// The block peak is the largest magnitude wherever it lies; a NaN sample neither counts nor passes.
TEST(Agc, LimiterPeakWherever)
{
    for (int at : { 0, 1, 127, 254, 255 }) {
        SCOPED_TRACE(at);
        AgcLimiterData* l = nullptr;
        initAgcLimiter(&l, kRate, 1);
        ASSERT_NE(l, nullptr);
        std::vector<float> a(256, 0.25f);
        a[size_t(at)] = -0.75f;
        a[size_t((at + 100) % 256)] = std::numeric_limits<float>::quiet_NaN();
        float* channels[] = { a.data() };
        ProcessAgcLimiter(l, channels, 256, 1.0f);
        EXPECT_EQ(l->peaks[0], 0.75f);
        EXPECT_EQ(a[size_t((at + 100) % 256)], 0.0f);
        EXPECT_EQ(a[size_t(at)], -0.75f);
        freeAgcLimiter(l);
    }
}

// From its faded-down start the fast gain rises by 2.3356 per frame for 7 frames, then by 1.5936
// until the table's maximum; the first frame only counts.
TEST(Agc, FastGainStartUpRamp)
{
    struct Case {
        const char* name;
        int binaural;
        float maximum;
    };
    for (const Case& c : { Case { "binaural", 1, 1.0f }, Case { "SPAC mode 0", 0, 10.0f } }) {
        SCOPED_TRACE(c.name);
        Agc a(1, c.binaural, 0);
        Spectrum silent;
        std::vector<float> powers(kAgcBands, 0.0f), factors(kAgcBands, 1.0f), az(kAgcBands, 0.0f),
            g(kAgcBands);
        std::vector<float> left(kHop, 0.0f), right(kHop, 0.0f);
        float expected = 0.0078f;
        for (int frame = 0; frame < 20; ++frame) {
            if (c.binaural) {
                binauralFrame(a, silent);
            } else {
                float* p = powers.data();
                ProcessAgc(a.agc, &p, factors.data(), az.data(), g.data(), 1.0f, 1.0f);
            }
            ProcessAgc2(a.agc, left.data(), right.data(), kHop);
            if (frame >= 1)
                expected = std::min(c.maximum, expected * (frame <= 7 ? 2.3356f : 1.5936f));
            ASSERT_NEAR(a.agc->fastGain, expected, expected * 1e-5f) << frame;
        }
        EXPECT_EQ(a.agc->fastGain, c.maximum);
    }
}

// One SPAC frame of the given band powers (one array per channel) and a silent ProcessAgc2.
void spacFrame(Agc& a, std::vector<std::vector<float>>& powers)
{
    std::vector<float*> p;
    for (auto& channel : powers)
        p.push_back(channel.data());
    std::vector<float> factors(kAgcBands, 1.0f), az(kAgcBands, 0.0f), g(kAgcBands);
    ProcessAgc(a.agc, p.data(), factors.data(), az.data(), g.data(), 1.0f, 1.0f);
    std::vector<float> left(kHop, 0.0f), right(kHop, 0.0f);
    ProcessAgc2(a.agc, left.data(), right.data(), kHop);
}

// Only ProcessAgc2 with the weighted frame power w (fast and slow stages; silent output).
void dynamicsFrame(Agc& a, float w)
{
    a.agc->frameWeightedPower = w;
    std::vector<float> left(kHop, 0.0f), right(kHop, 0.0f);
    ProcessAgc2(a.agc, left.data(), right.data(), kHop);
}

float toDb(float gain)
{
    return 20.0f * std::log10(gain);
}

// Table A0 (SPAC path, public mode 3) compresses upward: on silence the slow stage's start-up
// steps (x0.6104 down, x1.3621 up, neither bounded) leave the slow gain near +5.9 dB, where the
// steady state keeps it.
TEST(Agc, SlowStartUpOnTableA0EndsAboveUnity)
{
    Agc a(1, 0, agcInternalMode(3));
    ASSERT_EQ(a.agc->mode, 0);
    std::vector<std::vector<float>> silence(1, std::vector<float>(kAgcBands, 0.0f));
    float lowest = 1.0f;
    for (int frame = 0; frame < 60; ++frame) {
        spacFrame(a, silence);
        lowest = std::min(lowest, a.agc->slowGain);
    }
    EXPECT_LT(lowest, 1.0f);
    EXPECT_NEAR(toDb(a.agc->slowGain), 5.9f, 0.5f);

    // A signal above the target brings it down by 0.9946 a frame; table A0's minimum gain
    // (-45 dB) lets it go on below 1.
    const float before = a.agc->slowGain;
    a.agc->slowPowerEstimate = 1.0f;
    dynamicsFrame(a, 1.0f);
    EXPECT_FLOAT_EQ(a.agc->slowGain, before * 0.9946f);
    for (int frame = 0; frame < 200; ++frame)
        dynamicsFrame(a, 1.0f);
    EXPECT_LT(a.agc->slowGain, 1.0f);
}

// After start-up the fast estimate falls by the table's coefficient on silence; a loud level
// decays the gain by 0.9947 a frame down to the minimum gain; a quiet one raises it by the steady
// rise factor up to the maximum.
TEST(Agc, FastStageAfterStartUp)
{
    Agc a(1, 1, 0);
    const int steady = a.agc->fastStartupFrames + 28;
    a.agc->fastFrames = a.agc->slowFrames = steady;
    a.agc->fastPowerEstimate = 1.0f;
    a.agc->fastGain = 1.0f;
    dynamicsFrame(a, 0.0f);
    EXPECT_NEAR(a.agc->fastPowerEstimate, std::pow(10.0f, -0.6f * kHop / kRate / 10.0f), 1e-6f);

    // Loud (+60 dB): the level stays above the target even at the minimum gain.
    a.agc->fastPowerEstimate = 1e6f;
    a.agc->fastGain = 1.0f;
    float expected = 1.0f;
    for (int frame = 0; frame < 600; ++frame) {
        dynamicsFrame(a, 1e6f);
        expected = std::max(std::pow(10.0f, -24.0f / 20.0f), expected * 0.9947f);
        ASSERT_NEAR(a.agc->fastGain, expected, expected * 1e-4f) << frame;
    }
    EXPECT_EQ(a.agc->fastGain, a.agc->fastMinGain);

    // Quiet: the gain rises by 10^(0.6 H/fs/20) a frame, up to the maximum of 1.
    a.agc->fastPowerEstimate = 0.0f;
    a.agc->fastGain = 0.99f;
    expected = 0.99f;
    for (int frame = 0; frame < 30; ++frame) {
        dynamicsFrame(a, 1e-9f);
        expected = std::min(1.0f, expected * std::pow(10.0f, 0.6f * kHop / kRate / 20.0f));
        ASSERT_NEAR(a.agc->fastGain, expected, 1e-6f) << frame;
    }
    EXPECT_EQ(a.agc->fastGain, 1.0f);
}

// The slow stage with a steady signal on table A0: the estimate settles on the level, the gain
// falls by 0.9946 a frame while the level is above the target, then holds; from far below, it
// rises by 1.0873 a frame until the level is within the raise margin (10 dB) of the target.
TEST(Agc, SlowStageWithSignal)
{
    Agc a(1, 0, 0);
    const float w = 1e-3f;
    a.agc->fastFrames = a.agc->slowFrames = a.agc->slowStartupFrames + 20;
    a.agc->slowPowerEstimate = w;
    dynamicsFrame(a, w);
    EXPECT_NEAR(a.agc->slowPowerEstimate, w, 1e-9f);
    // Target: 10^((slope 10 log10 w + offset)/10), slope (-38 + 24)/-38, offset -24 dB.
    const float targetDb = (14.0f / 38.0f) * -30.0f - 24.0f;
    EXPECT_NEAR(10.0f * std::log10(a.agc->slowTarget), targetDb, 1e-3f);
    EXPECT_NEAR(a.agc->slowGain, 0.9946f, 1e-6f);
    const float settled = std::sqrt(a.agc->slowTarget / w);
    for (int frame = 0; frame < 200; ++frame) {
        const float before = a.agc->slowGain;
        dynamicsFrame(a, w);
        const float expected = w * before * before >= a.agc->slowTarget ? before * 0.9946f : before;
        ASSERT_FLOAT_EQ(a.agc->slowGain, expected) << frame;
    }
    EXPECT_LT(a.agc->slowGain, settled);
    EXPECT_GT(a.agc->slowGain, settled * 0.9946f);

    a.agc->slowGain = 0.1f;
    const float margin = std::sqrt(a.agc->slowTarget * 0.1f / w); // level 10 dB under the target
    float expected = 0.1f;
    for (int frame = 0; frame < 20; ++frame) {
        if (w * expected * expected < a.agc->slowTarget * 0.1f)
            expected *= 1.0873f;
        dynamicsFrame(a, w);
        ASSERT_FLOAT_EQ(a.agc->slowGain, expected) << frame;
    }
    EXPECT_GE(a.agc->slowGain, margin);
    EXPECT_LT(a.agc->slowGain, margin * 1.0873f);
}

// The SPAC path takes the largest channel's power, not the sum: a second, quieter channel
// changes no estimate.
TEST(Agc, SpacPathTakesTheLoudestChannel)
{
    std::vector<float> loud(kAgcBands), quiet(kAgcBands);
    for (int b = 0; b < kAgcBands; ++b) {
        loud[size_t(b)] = 1e10f * float(b + 1);
        quiet[size_t(b)] = 0.5f * loud[size_t(b)];
    }
    Agc one(1, 0, 1), two(2, 0, 1), swapped(2, 0, 1);
    std::vector<std::vector<float>> single { loud }, pair { quiet, loud }, reversed { loud, quiet };
    spacFrame(one, single);
    spacFrame(two, pair);
    spacFrame(swapped, reversed);
    for (Agc* a : { &two, &swapped }) {
        EXPECT_FLOAT_EQ(a->agc->bassPowerEstimate, one.agc->bassPowerEstimate);
        for (int i = 0; i < kAgcGroups; ++i)
            EXPECT_FLOAT_EQ(a->agc->groupPowerEstimates[i], one.agc->groupPowerEstimates[i]) << i;
        EXPECT_FLOAT_EQ(a->agc->frameWeightedPower, one.agc->frameWeightedPower);
    }
    EXPECT_GT(one.agc->bassPowerEstimate, one.agc->bassThreshold);
}

// A loud bass frame limits the bass power to the threshold at once; quiet frames then close the
// remaining distance to 1 by the factor 0.9826 per frame. The groups do the same with 0.8884.
TEST(Agc, BassAndGroupLimitingRecover)
{
    Agc a(1, 1, 0);
    Spectrum loud, silent;
    loud.fillBands(a.edges, 0, 3, 1e6f);
    loud.fillBands(a.edges, 20, 24, 1e5f);
    binauralFrame(a, loud);
    ASSERT_GT(a.agc->bassPowerEstimate, a.agc->bassThreshold);
    EXPECT_NEAR(a.agc->bassPowerEstimate * a.agc->bassGain * a.agc->bassGain, 251.2f, 0.1f);
    ASSERT_GT(a.agc->groupPowerEstimates[1], a.agc->groupThresholds[1]);
    EXPECT_NEAR(a.agc->groupPowerEstimates[1] * a.agc->groupGains[1] * a.agc->groupGains[1], 2.138f, 1e-3f);
    float bass = a.agc->bassGain, group = a.agc->groupGains[1];
    for (int frame = 0; frame < 5; ++frame) {
        binauralFrame(a, silent);
        EXPECT_NEAR(1.0f - a.agc->bassGain, (1.0f - bass) * 0.9826f, 1e-6f);
        EXPECT_NEAR(1.0f - a.agc->groupGains[1], (1.0f - group) * 0.8884f, 1e-6f);
        bass = a.agc->bassGain;
        group = a.agc->groupGains[1];
    }
}

// Binaural: a source at ±90 degrees counts 10^(5/10) more in group 2 and 10^(2/10) more in group 0.
// SPAC: bands at +90 degrees raise group 2's threshold by 5 dB.
TEST(Agc, DirectionWeighting)
{
    std::vector<float> estimates[2];
    for (float azimuth : { 0.0f, kPi / 2 }) {
        Agc a(1, 1, 0);
        Spectrum s;
        s.fillBands(a.edges, 0, kAgcBands - 1, 1.0f);
        binauralFrame(a, s, azimuth);
        estimates[azimuth > 0].assign(a.agc->groupPowerEstimates, a.agc->groupPowerEstimates + 3);
    }
    EXPECT_NEAR(estimates[1][2] / estimates[0][2], std::pow(10.0f, 0.5f), 1e-4f);
    EXPECT_NEAR(estimates[1][0] / estimates[0][0], std::pow(10.0f, 0.2f), 1e-4f);

    Agc spac(1, 0, 1);
    std::vector<float> powers(kAgcBands, 1e8f), factors(kAgcBands, 1.0f), az(kAgcBands, kPi / 2),
        g(kAgcBands);
    float* p = powers.data();
    ProcessAgc(spac.agc, &p, factors.data(), az.data(), g.data(), 1.0f, 1.0f);
    ASSERT_GT(spac.agc->groupPowerEstimates[2], 0.001f);
    EXPECT_NEAR(spac.agc->groupThresholds[2], std::pow(10.0f, -0.65f), 1e-5f);
}

TEST(Agc, NoInputChannelsRecoverTowardsOne)
{
    Agc a(0, 1, 0);
    ASSERT_NE(a.agc, nullptr);
    a.agc->bassGain = 0.5f;
    a.agc->groupGains[2] = 0.5f;
    ProcessAgcBinaural(a.agc, nullptr, a.edges.data(), nullptr, nullptr, nullptr, 1.0f, 1.0f);
    EXPECT_EQ(a.agc->frameWeightedPower, 0.0f);
    EXPECT_EQ(a.agc->bassPowerEstimate, 0.0f);
    EXPECT_EQ(a.agc->groupPowerEstimates[2], 0.0f);
    EXPECT_NEAR(a.agc->bassGain, 1.0f - 0.5f * 0.9826f, 1e-6f);
    EXPECT_NEAR(a.agc->groupGains[2], 1.0f - 0.5f * 0.8884f, 1e-6f);
}

// Loud +12 dB input never leaves [-1, 1]; a mode change resets every stage.
TEST(Agc, OutputBoundedAndModeChangeResets)
{
    Agc a(1, 1, 0);
    Spectrum s;
    s.fillBands(a.edges, 0, kAgcBands - 1, 50.0f);
    const float amplitude = std::pow(10.0f, 12.0f / 20.0f);
    float worst = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        binauralFrame(a, s);
        std::vector<float> left(kHop), right(kHop);
        for (int k = 0; k < kHop; ++k) {
            left[size_t(k)] = amplitude * std::sin(0.05f * float(frame * kHop + k));
            right[size_t(k)] = -left[size_t(k)];
        }
        ProcessAgc2(a.agc, left.data(), right.data(), kHop);
        for (int k = 0; k < kHop; ++k)
            worst = std::max({ worst, std::fabs(left[size_t(k)]), std::fabs(right[size_t(k)]) });
    }
    EXPECT_LE(worst, 1.0f);
    EXPECT_GT(worst, 0.9f);
    EXPECT_GT(a.agc->fastFrames, 0);

    InitAgcMode(a.agc, a.edges.data(), 1, agcInternalMode(2));
    EXPECT_EQ(a.agc->mode, 1);
    EXPECT_EQ(a.agc->fastGain, 0.0078f);
    EXPECT_EQ(a.agc->fastFrames, 0);
    EXPECT_EQ(a.agc->slowGain, 1.0f);
    EXPECT_EQ(a.agc->limiter->gain, 1.0f);
    EXPECT_EQ(a.agc->bassGain, 1.0f);
}

TEST(Agc, RefusesBadConfigurations)
{
    std::vector<int> edges = bandEdges();
    AgcData* agc = nullptr;
    initAgc(&agc, kN, kHop, kRate, 1, 2, 16, edges.data(), 1);
    EXPECT_EQ(agc, nullptr);
    edges[31] = 600; // beyond the Nyquist bin of 1024 points
    initAgc(&agc, kN, kHop, kRate, 1, 2, kAgcBands, edges.data(), 1);
    EXPECT_EQ(agc, nullptr);
    edges = bandEdges();
    edges[5] = edges[4];
    initAgc(&agc, kN, kHop, kRate, 1, 2, kAgcBands, edges.data(), 1);
    EXPECT_EQ(agc, nullptr);
    freeAgc(nullptr);
}

// The registered groups open their WAV traces and take frames.
TEST(Agc, TracesOpenAndWrite)
{
    char pattern[] = "/tmp/vexo_agc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = std::string(pattern) + "/";
    std::vector<std::string> written;
    {
        Agc a(2, 1, 0);
        FIO_TRACE trace;
        AddAgcTraces(a.agc, &trace);
        ASSERT_EQ(trace.groups.size(), 3u);
        std::vector<unsigned char> buffer(4096);
        for (auto& g : trace.groups) {
            g->typePattern = "*";
            g->writeDir = dir;
            for (size_t i = 0; i < g->objects.size(); ++i) {
                g->item = int(i);
                g->opened = 0;
                ASSERT_EQ(g->openCallback(g.get()), 0) << g->error;
            }
            for (auto& row : g->files) {
                std::string error;
                EXPECT_EQ(row[0]->write_trace(0, nullptr, buffer.data(), buffer.size(), error), 0) << error;
                written.push_back(row[0]->path());
            }
        }
    }
    EXPECT_EQ(written.size(), 11u + 1u + 2u);
    EXPECT_NE(std::find(written.begin(), written.end(), dir + ".agc.fast.gain.wav"), written.end());
    EXPECT_NE(std::find(written.begin(), written.end(), dir + ".limiter.maxAmp.wav"), written.end());
    for (const std::string& f : written)
        EXPECT_EQ(std::remove(f.c_str()), 0) << f;
    rmdir(dir.c_str());
}

} // namespace
