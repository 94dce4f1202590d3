// Low-complexity synthesis chain: band and bin layout, nearest-ear selection with its margin,
// the frame ring's latency through the output mixer, the crossfade between microphone pairs,
// clean-up of bad samples, and silence in, silence out.
#include <dsp/mixing.h>
#include <dsp/synthesis_frames.h>

#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kDeg = 3.1415927f / 180.0f;
constexpr int kBands = 32;

// Builds 32 upper band limits in equal 750 Hz steps, from 750 Hz up to 24000 Hz, half the 48000 Hz
// rate every init here is given.
std::vector<float> evenLimits()
{
    std::vector<float> limits;
    for (int k = 0; k < kBands; ++k)
        limits.push_back(24000.0f * float(k + 1) / kBands);
    return limits;
}

TEST(LcSynthesisLayout, BinsAndBandsFollowTheLimits)
{
    const std::vector<float> limits { 100, 120, 200, 1000, 24000 };
    CommonSynthesisData* c = nullptr;
    // With a 512-sample frame the expected four blocks per frame make 128-sample blocks; the bin
    // checks put bin 9 at 5 and bin 132 at 128 steps of 187.5 Hz, which is 24000 / 128, so the
    // last bin sits at the 24000 Hz top.
    initCommonSynthesisData(&c, 4, 512, 5, limits.data(), 48000.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->blocksPerFrame, 4);
    EXPECT_FLOAT_EQ(c->binCentreHz[0], 0.0f);
    EXPECT_FLOAT_EQ(c->binCentreHz[1], 0.75f * 187.5f);
    EXPECT_FLOAT_EQ(c->binCentreHz[8], 4.25f * 187.5f);
    EXPECT_FLOAT_EQ(c->binCentreHz[9], 5.0f * 187.5f);
    EXPECT_FLOAT_EQ(c->binCentreHz[132], 128.0f * 187.5f);
    // A limit below the next bin centre leaves its band empty; the last band reaches the top.
    const int first[] = { 0, 1, 1, 2, 10 }, last[] = { 0, 0, 1, 9, 132 };
    const float centre[] = { 0, 110, 160, 600, 12500 };
    // Traced: bin 1's centre, 140.625 Hz, lies above the 120 Hz limit, so band 1 runs from bin 1
    // to bin 0 and holds nothing. Bin 9 at 937.5 Hz fits under 1000 but bin 10 at 1125 does not,
    // so band 3 ends at bin 9. Past band 0, whose centre is 0, each centre is the midpoint of
    // adjacent limits, e.g. (200 + 1000) / 2 = 600.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c->bandFirstBin[i], first[i]);
        EXPECT_EQ(c->bandLastBin[i], last[i]);
        EXPECT_FLOAT_EQ(c->bandCentreHz[i], centre[i]);
    }
    freeCommonSynthesisData(c);

    for (const int frame : { 0, 128, 300, 4096 }) {
        // The pointer is first set to a non-null value, its own address, so the check proves that
        // a refused init writes nullptr rather than leaving the pointer as it was; frames of 0,
        // 128, 300 and 4096 are refused while 512 here and 1024 in the chain are taken.
        c = reinterpret_cast<CommonSynthesisData*>(&c);
        initCommonSynthesisData(&c, 4, frame, 5, limits.data(), 48000.0f);
        EXPECT_EQ(c, nullptr) << frame;
    }
    // With a valid frame size, channel counts of 0 and 33 are refused as well.
    for (const int channels : { 0, 33 }) {
        initCommonSynthesisData(&c, channels, 512, 5, limits.data(), 48000.0f);
        EXPECT_EQ(c, nullptr) << channels;
    }
}

TEST(LcSynthesisEars, TheNearestMicrophonesWinByAMargin)
{
    // Four microphones round the horizon: front, left, back, right.
    const float azimuths[] = { 0, 90 * kDeg, 180 * kDeg, -90 * kDeg }, elevations[] = { 0, 0, 0, 0 };
    NearestEarSelector* s = nullptr;
    initNearestEarSelector(&s, 4, azimuths, elevations, false);
    ASSERT_NE(s, nullptr);
    const struct {
        float yaw;
        int left, right;
    } steps[] = {
        { 0, 1, 3 }, // first selection
        { 50, 1, 3 }, // the back microphone leads the left one by 0.12 in y: not enough
        { 60, 2, 0 }, // by 0.37
        { 40, 2, 0 }, // the left one leads by 0.12
        { 20, 1, 3 }, // by 0.6
    };
    // Turning by yaw lowers each microphone's azimuth by the yaw, so at 50 the y values are front
    // -0.77, left 0.64, back 0.77 and right -0.64. The left ear takes the largest y and the right
    // the smallest, but a new microphone replaces the current one only when it leads by more than
    // a margin: 0.12 at 50 is too little, 0.37 at 60 is enough. At 40 the old pair leads by 0.12
    // again, so the choice holds until 20, where the lead is 0.6.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.yaw);
        selectNearestEars(s, step.yaw, 0, 0);
        EXPECT_EQ(s->leftMic, step.left);
        EXPECT_EQ(s->rightMic, step.right);
    }
    freeNearestEarSelector(s);
    // A single microphone is refused, here with the last argument true.
    initNearestEarSelector(&s, 1, azimuths, elevations, true);
    EXPECT_EQ(s, nullptr);
}

// The chain with an identity mix: each ear hears its microphone.
struct Chain {
    explicit Chain(int frame, int channels = 4)
    {
        const std::vector<float> limits = evenLimits();
        initCommonSynthesisData(&common, channels, frame, kBands, limits.data(), 48000.0f);
        initSpatialMetaData(&metadata, kBands);
        // When either init fails, ring and mixer stay null; the tests check them before any frame
        // is run.
        if (!common || !metadata)
            return;
        initSynthesisFramesBuffer(&ring, common, 1);
        initOutputMixer(&mixer, common);
        for (auto& row : identity.rows)
            for (auto& v : row) {
                // Each matrix pointer aims into its own all-zero vector of kBands values in
                // storage; growing storage moves the inner vectors, whose buffers stay where they
                // are, so pointers taken earlier remain valid.
                storage.emplace_back(size_t(kBands), 0.0f);
                v = storage.back().data();
            }
        // Only row 0, column 0 and row 1, column 2 are unity, in every band; with ears {0, 1} the
        // latency test expects microphone 0 on the left output and microphone 1 on the right.
        for (int i = 0; i < kBands; ++i) {
            identity.rows[0][0][i] = 1.0f;
            identity.rows[1][2][i] = 1.0f;
        }
    }
    ~Chain()
    {
        // Frees in the reverse of the order of construction.
        freeOutputMixer(mixer);
        freeSynthesisFramesBuffer(ring);
        freeSpatialMetaData(metadata);
        freeCommonSynthesisData(common);
    }
    // One frame of every channel from `signals` at `offset`; the ears' samples are appended.
    void frame(
        std::vector<std::vector<float>>& signals, size_t offset, const int32_t* ears, const MixingMatrices& m)
    {
        std::vector<float*> in;
        for (auto& s : signals)
            in.push_back(s.data() + offset);
        // One frame goes into the ring, then the mixer reads the ring's current output frame,
        // which lags the input; both outputs are appended so that the whole run can be compared at
        // the end.
        inputOneSynthesisFrame(ring, common, in.data(), metadata, ears);
        std::vector<float> l(size_t(common->frameSize)), r(size_t(common->frameSize));
        float* out[] = { l.data(), r.data() };
        mixOutput(mixer, common, &m, getCurrentOutputAudioFrame(ring), out);
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }

    CommonSynthesisData* common = nullptr;
    SpatialMetaData* metadata = nullptr;
    SynthesisFramesBuffer* ring = nullptr;
    OutputMixer* mixer = nullptr;
    MixingMatrices identity {};
    std::vector<std::vector<float>> storage;
    std::vector<float> left, right;
};

TEST(LcSynthesisRing, TheOutputLagsHalfAWindowPlusTheBank)
{
    // Half the 4096-sample window, the 128-sample look-ahead delay, the hybrid stage's three
    // blocks and the filter bank's nine.
    const size_t latency = 2048 + 128 + 3 * 128 + 9 * 128;
    // The sum is 3712 samples at both frame sizes, while the ring must span the 4096-sample
    // window: 8 frames at 512, 4 at 1024.
    for (const int frame : { 512, 1024 }) {
        SCOPED_TRACE(frame);
        Chain chain(frame);
        ASSERT_NE(chain.ring, nullptr);
        ASSERT_NE(chain.mixer, nullptr);
        EXPECT_EQ(chain.ring->delayLength, 128);
        EXPECT_EQ(chain.ring->windowFrames, 4096 / frame);
        std::vector<std::vector<float>> signals;
        for (unsigned c = 0; c < 4; ++c)
            signals.push_back(vexotest::randomSignal(size_t(frame) * 24, c + 1));
        const int32_t ears[] = { 0, 1 };
        for (size_t f = 0; f < 24; ++f)
            chain.frame(signals, f * size_t(frame), ears, chain.identity);
        EXPECT_GE(vexotest::delayedSnrDb(signals[0], chain.left, latency, latency + 2048), 60.0);
        EXPECT_GE(vexotest::delayedSnrDb(signals[1], chain.right, latency, latency + 2048), 60.0);
    }
}

TEST(LcSynthesisRing, ANewEarPairSweepsUpThroughTheSpectrumIn528Blocks)
{
    Chain chain(512);
    ASSERT_NE(chain.ring, nullptr);
    // Constant signals: only the ear choice matters for the sweep state.
    std::vector<std::vector<float>> signals(4, std::vector<float>(512, 0.1f));
    const int32_t first[] = { 0, 1 }, second[] = { 2, 3 }, third[] = { 1, 0 };
    // The very first pair takes effect at once, with no sweep, so sweepBin stays 0.
    chain.frame(signals, 0, first, chain.identity);
    EXPECT_EQ(chain.ring->sweepBin, 0);
    chain.frame(signals, 0, second, chain.identity);
    EXPECT_EQ(chain.ring->sweepBin, 2); // four blocks: bin 0 done, bin 1 next
    // A change asked for during a sweep waits for its end.
    for (int f = 2; f < 132; ++f)
        chain.frame(signals, 0, third, chain.identity);
    // The 130 frames f = 2 to 131 each raise sweepBin by one, from 2 to 132, while currentLeft
    // still names the old pair; the {1, 0} request is held throughout.
    EXPECT_EQ(chain.ring->sweepBin, 132);
    EXPECT_EQ(chain.ring->currentLeft, 0);
    chain.frame(signals, 0, third, chain.identity); // blocks 525..528
    // The next frame ends the 132-frame, 528-block sweep: the second pair {2, 3} becomes current
    // and sweepBin returns to 0.
    EXPECT_EQ(chain.ring->currentLeft, 2);
    EXPECT_EQ(chain.ring->currentRight, 3);
    EXPECT_EQ(chain.ring->sweepBin, 0);
    chain.frame(signals, 0, third, chain.identity);
    // The held {1, 0} request starts its own sweep on the frame after that.
    EXPECT_EQ(chain.ring->nextLeft, 1);
    EXPECT_EQ(chain.ring->sweepBin, 2);
}

TEST(LcSynthesisRing, BadSamplesAreZeroedInPlace)
{
    Chain chain(512);
    std::vector<std::vector<float>> signals(4, std::vector<float>(512, 0.25f));
    // Bad values sit in two input buffers and, as a NaN azimuth, in the metadata of channel 3.
    signals[2][7] = std::numeric_limits<float>::quiet_NaN();
    signals[3][100] = -std::numeric_limits<float>::infinity();
    chain.metadata->azimuth[3] = std::numeric_limits<float>::quiet_NaN();
    const int32_t ears[] = { 2, 3 };
    MixingData* mixing = nullptr;
    std::vector<float> gains(kBands, 1.0f);
    initMixingData(&mixing, chain.common, gains.data());
    ASSERT_NE(mixing, nullptr);
    // The same 512 samples go in as each of 12 frames, and coefficients are formed after each
    // frame, so the first frame mixes with whatever initMixingData set up.
    for (int f = 0; f < 12; ++f) {
        chain.frame(signals, 0, ears, mixing->coefficients);
        formulateMixingCoefficients(mixing, chain.common, chain.ring, 10, 0, 0);
    }
    // The zeroing is done in the caller's own buffers.
    EXPECT_EQ(signals[2][7], 0.0f);
    EXPECT_EQ(signals[3][100], 0.0f);
    for (size_t t = 0; t < chain.left.size(); ++t)
        ASSERT_TRUE(std::isfinite(chain.left[t]) && std::isfinite(chain.right[t])) << t;
    freeMixingData(mixing);
}

TEST(LcSynthesisMixing, SilenceGivesAZeroMatrixAndSilence)
{
    Chain chain(1024);
    MixingData* mixing = nullptr;
    std::vector<float> gains(kBands, 1.0f);
    initMixingData(&mixing, chain.common, gains.data());
    ASSERT_NE(mixing, nullptr);
    std::vector<std::vector<float>> signals(4, std::vector<float>(1024, 0.0f));
    const int32_t ears[] = { 0, 1 };
    for (int f = 0; f < 6; ++f) {
        // Here coefficients are formed before each of the six frames of 1024 zeros.
        formulateMixingCoefficients(mixing, chain.common, chain.ring, 0, 0, 0);
        chain.frame(signals, 0, ears, mixing->coefficients);
    }
    // Every coefficient in every row must be exactly zero, and so must every output sample.
    for (auto& row : mixing->coefficients.rows)
        for (float* v : row)
            for (int i = 0; i < kBands; ++i)
                ASSERT_EQ(v[i], 0.0f);
    for (size_t t = 0; t < chain.left.size(); ++t)
        ASSERT_TRUE(chain.left[t] == 0.0f && chain.right[t] == 0.0f);
    freeMixingData(mixing);
}

TEST(LcSynthesisMixing, AmbienceIsIncoherentAbove2700Hz)
{
    const std::vector<float> limits = evenLimits();
    CommonSynthesisData* c = nullptr;
    initCommonSynthesisData(&c, 4, 512, kBands, limits.data(), 48000.0f);
    MixingData* m = nullptr;
    std::vector<float> gains(kBands, 2.0f);
    initMixingData(&m, c, gains.data());
    ASSERT_NE(m, nullptr);
    // Band 0's coherence is exactly 1, bands centred at or above 2700 Hz get exactly 0, and the
    // others lie strictly between -1 and 1; each target gain is the 2.0 passed in times that
    // band's eqGains.
    EXPECT_EQ(m->coherence[0], 1.0f);
    for (int i = 1; i < kBands; ++i) {
        SCOPED_TRACE(i);
        if (c->bandCentreHz[i] >= 2700)
            EXPECT_EQ(m->coherence[i], 0.0f);
        else
            EXPECT_LT(std::fabs(m->coherence[i]), 1.0f);
        EXPECT_FLOAT_EQ(m->targetGains[i], 2.0f * m->eqGains[i]);
    }
    freeMixingData(m);
    freeCommonSynthesisData(c);
}

} // namespace
