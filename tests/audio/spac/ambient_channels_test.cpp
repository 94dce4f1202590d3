// Ambient channels: the stable sorter, the greedy microphone matching with its mirror fix, the
// ring selection with its 10° hysteresis, and the microphones chosen for the ambient directions.
#include <spac/ambient_channels.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/decorrelation.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

constexpr float kDegree = 3.1415927f / 180.0f;

TEST(AmbientChannels, IntSorterIsStable)
{
    const struct {
        std::vector<int32_t> keys, order;
    } cases[] = {
        { { 3, 1, 3, 0 }, { 3, 1, 0, 2 } },
        { { 5 }, { 0 } },
        { { 2, 2, 2 }, { 0, 1, 2 } },
        { { -1, 7, -4, 7, 0 }, { 2, 0, 4, 1, 3 } },
    };
    for (const auto& c : cases) {
        std::vector<int32_t> order(c.keys.size(), -1);
        getIntSorter(c.keys.data(), order.data(), int(c.keys.size()));
        EXPECT_EQ(order, c.order);
    }
}

TEST(AmbientChannels, MatchingPairsIdenticalSetsWithThemselves)
{
    float micAz[4] = { 10, -100, 170, 60 }, targetAz[4] = { 10, -100, 170, 60 };
    const float elevations[4] = { 0, 0, 0, 0 };
    int32_t mics[4], targets[4];
    ASSERT_EQ(matchMicLs(micAz, elevations, 4, targetAz, elevations, 4, mics, targets, 4), 4);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(mics[p], targets[p]);
    EXPECT_EQ(std::set<int32_t>(targets, targets + 4).size(), 4u);
}

TEST(AmbientChannels, MatchingWrapsAzimuthsInPlace)
{
    float micAz[3] = { 370, -190, 540 }, targetAz[2] = { -360, 180 };
    const float elevations[3] = { 0, 0, 0 };
    int32_t mics[2], targets[2];
    ASSERT_EQ(matchMicLs(micAz, elevations, 3, targetAz, elevations, 2, mics, targets, 2), 2);
    EXPECT_FLOAT_EQ(micAz[0], 10);
    EXPECT_FLOAT_EQ(micAz[1], 170);
    EXPECT_FLOAT_EQ(micAz[2], 180);
    EXPECT_FLOAT_EQ(targetAz[0], 0);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(mics[p], targets[p] == 0 ? 0 : 2);
}

// Loudspeakers at ±30°: the -30° one first takes the nearer microphone at -35°, the 30° one the
// microphone at 45°; the mirror fix then hands the -30° loudspeaker the unused mirror of 45°.
TEST(AmbientChannels, MatchingMirrorsMirroredTargets)
{
    const struct {
        const char* name;
        float mirrorElevation; // of the microphone at -45°
        int32_t firstMic; // the -30° loudspeaker's microphone
    } cases[] = { { "mirror unused", 0.0f, 2 }, { "no mirror", -10.0f, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float micAz[3] = { 45, -35, -45 }, targetAz[2] = { 30, -30 };
        const float micEl[3] = { 0, 0, c.mirrorElevation }, targetEl[2] = { 0, 0 };
        int32_t mics[2], targets[2];
        ASSERT_EQ(matchMicLs(micAz, micEl, 3, targetAz, targetEl, 2, mics, targets, 2), 2);
        EXPECT_EQ(targets[0], 1); // the closest pair is recorded first
        EXPECT_EQ(mics[0], c.firstMic);
        EXPECT_EQ(targets[1], 0);
        EXPECT_EQ(mics[1], 0);
    }
}

TEST(AmbientChannels, FirstSelectionAndTenDegreeHysteresis)
{
    // Ring positions 40° apart from 0° on virtual loudspeakers 3..11 and 24..32.
    float speakers[36] = {};
    for (int e = 0; e < 9; ++e)
        speakers[3 + e] = speakers[24 + e]
            = (e <= 4 ? 40.0f * float(e) : 40.0f * float(e) - 360.0f) * kDegree;
    AmbChData* d = nullptr;
    initAmbChData(&d, 4, 9, 1);
    ASSERT_TRUE(d);
    computeFixedAmbChData(d, speakers);
    int32_t target[8] = {}, previous[8] = {};
    uint8_t changed[8] = {};
    // First group at 67.5, 157.5, -112.5, -22.5: nearest positions 80, 160, -120, -40.
    selectAmbientCh(d, target, previous, changed, 0.0f);
    EXPECT_EQ(std::vector<int32_t>(target, target + 4), (std::vector<int32_t> { 5, 7, 9, 11 }));
    // Second group at 22.5, 112.5, -157.5, -67.5: nearest 40, 120, -160, -80.
    EXPECT_EQ(std::vector<int32_t>(target + 4, target + 8), (std::vector<int32_t> { 25, 27, 29, 31 }));
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(changed[c], 1) << c;

    const struct {
        float yaw; // degrees
        std::vector<int32_t> first; // first-group targets
        std::vector<uint8_t> moved;
    } steps[] = {
        // 9.9° since the switch: nothing is even looked at.
        { 9.9f, { 5, 7, 9, 11 }, { 0, 0, 0, 0 } },
        // 11°: 67.5 - 11 = 56.5 is nearer 40; 146.5 stays at 160; -123.5 stays at -120; -33.5 stays at -40.
        { 11.0f, { 4, 7, 9, 11 }, { 1, 0, 0, 0 } },
        // 20° is 9° from the first channel's switch (stays) and 20° from the others' (looked at).
        { 20.0f, { 4, 6, 9, 11 }, { 0, 1, 0, 0 } },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "yaw " << s.yaw);
        const std::vector<int32_t> before(target, target + 8);
        selectAmbientCh(d, target, previous, changed, s.yaw * kDegree);
        EXPECT_EQ(std::vector<int32_t>(previous, previous + 8), before);
        EXPECT_EQ(std::vector<int32_t>(target, target + 4), s.first);
        EXPECT_EQ(std::vector<uint8_t>(changed, changed + 4), s.moved);
    }
    freeAmbChData(d);
}

TEST(AmbientChannels, CubeMicrophonesFeedTheNearestAmbientDirections)
{
    FixedSpacData* fixed = nullptr;
    SynthesisData* synth = nullptr;
    AmbChData* d = nullptr;
    initFixedSpatialData(&fixed, 32, 8, 36, 20, 1024, 1);
    initSpatialSynthData(&synth, 36, 8, 8, 32, 15, 513, true, true, 1);
    initAmbChData(&d, 4, 9, 1);
    ASSERT_TRUE(fixed && synth && d);
    float speakers[36] = {};
    computeFixedAmbChData(d, speakers);
    // The lower corners sit at 45, 135, -135, -45; the lower ambient channels at 67.5, 157.5,
    // -112.5, -22.5; the upper likewise one step earlier.
    selectMicsForAmbientInBinaural(d, fixed, synth);
    EXPECT_EQ(std::vector<int32_t>(synth->ambientMic, synth->ambientMic + 8),
        (std::vector<int32_t> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    freeAmbChData(d);
    freeSpatialSynthData(synth);
    freeFixedSpatialData(fixed);
}

TEST(AmbientChannels, LoudspeakerMatchingUsesEachMicrophoneOnce)
{
    FixedSpacData* fixed = nullptr;
    SynthesisData* synth = nullptr;
    DecorrData* decorr = nullptr;
    initFixedSpatialData(&fixed, 32, 8, 5, 20, 1024, 1);
    initSpatialSynthData(&synth, 5, 4, 8, 32, 15, 513, true, false, 1);
    initDecorrData(&decorr, 512, 4096, 4, 0);
    ASSERT_TRUE(fixed && synth && decorr);
    const float azimuths[5] = { 30, -30, 0, 110, -110 };
    for (int s = 0; s < 5; ++s)
        setSpeakerAngles(fixed, s, azimuths[s], 0);
    matchMicLsForAmbient(fixed, decorr, synth);
    std::set<int32_t> mics, targets;
    for (int c = 0; c < 4; ++c) {
        mics.insert(synth->ambientMic[c]);
        targets.insert(decorr->targetMap[c]);
        EXPECT_GE(decorr->targetMap[c], 0);
        EXPECT_LT(decorr->targetMap[c], 5);
    }
    EXPECT_EQ(mics.size(), 4u);
    EXPECT_EQ(targets.size(), 4u);
    // Ambient channels run in loudspeaker order.
    for (int c = 1; c < 4; ++c)
        EXPECT_LT(decorr->targetMap[c - 1], decorr->targetMap[c]);
    freeDecorrData(decorr);
    freeSpatialSynthData(synth);
    freeFixedSpatialData(fixed);
}

TEST(AmbientChannels, SelectorCreationOnNullAndRelease)
{
    EXPECT_EQ(initMicSelectorForSpac(nullptr), -1);
    unInitMicSelectorForSpac(nullptr);
    FixedSpacData* fixed = nullptr;
    initFixedSpatialData(&fixed, 32, 8, 36, 20, 1024, 0);
    ASSERT_TRUE(fixed);
    unInitMicSelectorForSpac(fixed); // no selector yet
    EXPECT_EQ(initMicSelectorForSpac(fixed), 0);
    EXPECT_EQ(initMicSelectorForSpac(fixed), 0); // a rebuild replaces it
    unInitMicSelectorForSpac(fixed);
    EXPECT_EQ(fixed->micSelector, nullptr);
    freeFixedSpatialData(fixed);
}

} // namespace
