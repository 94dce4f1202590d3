// Gain smoothing weights by head speed, ratio and energy.
#include <spac/gain_smoothing.h>

#include <dsp/spatial_metadata.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDegree = 3.1415927f / 180.0f;

// Every band starts with ratio 0.64 and energy 2, so the per-band scale in the expected weights is
// the same across bands.
struct Smoothing : ::testing::Test {
    void SetUp() override
    {
        initGainSmoothData(&data, 32);
        initSpatialMetaData(&metadata, 32);
        ASSERT_TRUE(data && metadata);
        for (int b = 0; b < 32; ++b) {
            metadata->ratio[b] = 0.64f;
            metadata->analysisEnergy[b] = 2.0f;
        }
    }
    void TearDown() override
    {
        freeGainSmoothData(data);
        freeSpatialMetaData(metadata);
    }
    // One call is one frame. The weights depend on the yaw change since the previous call, so
    // steps accumulate state in data.
    void step(float yawDegrees)
    {
        setGainSmoothing(data, metadata, newWeight, oldWeight, yawDegrees * kDegree);
    }

    GainSmoothData* data = nullptr;
    SpatialMetaData* metadata = nullptr;
    float newWeight[32] = {}, oldWeight[32] = {};
};

TEST_F(Smoothing, HeadSpeedChoosesTheWeights)
{
    // s = sqrt(0.64) × 2 = 1.6 in every band.
    const struct {
        const char* name;
        float from, to; // yaw of the previous and this frame, degrees
        float new0, old0, new31, old31;
    } cases[] = {
        { "still", 0, 0, 0.05f * 1.6f, 0.95f, 0.25f * 1.6f, 0.75f },
        { "1.4 degrees", 10, 11.4f, 0.05f * 1.6f, 0.95f, 0.25f * 1.6f, 0.75f },
        { "2 degrees", 0, 2, 0.2f * 1.6f, 0.8f, 0.7f * 1.6f, 0.3f },
        { "179 to -179 is 2 degrees", 179, -179, 0.2f * 1.6f, 0.8f, 0.7f * 1.6f, 0.3f },
        { "3 degrees", 0, 3, 0.9f * 1.6f, 0.1f, 0.9f * 1.6f, 0.1f },
        { "4 degrees", 0, -4, 0.99f * 1.6f, 0.01f, 0.99f * 1.6f, 0.01f },
    };
    // Each case runs two frames, from then to. The yaw difference picks the weights, and 179 to
    // -179 counts as 2°, not 358°.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        step(c.from);
        step(c.to);
        EXPECT_NEAR(newWeight[0], c.new0, 1e-6);
        EXPECT_NEAR(oldWeight[0], c.old0, 1e-6);
        EXPECT_NEAR(newWeight[31], c.new31, 1e-6);
        EXPECT_NEAR(oldWeight[31], c.old31, 1e-6);
        // The next frame at the same yaw is still again.
        step(c.to);
        // A third frame at the same yaw reads as still again, giving the still weights.
        EXPECT_NEAR(oldWeight[0], 0.95f, 1e-6);
    }
}

TEST_F(Smoothing, ZeroRatioGivesNoNewWeight)
{
    // A zero ratio in one band gives zero new weight at any head speed, since the scale grows with
    // the ratio's square root.
    metadata->ratio[7] = 0.0f;
    for (float yaw : { 0.0f, 2.0f, 5.0f, 45.0f }) {
        step(yaw);
        EXPECT_EQ(newWeight[7], 0.0f) << yaw;
    }
}

TEST(GainSmoothingLimits, MoreBandsThanTheTablesGiveNoRecord)
{
    // Preset to a non-null value so the test can see that a refused init writes null back.
    GainSmoothData* data = reinterpret_cast<GainSmoothData*>(1);
    initGainSmoothData(&data, 33);
    EXPECT_EQ(data, nullptr);
    // Releasing null must not crash.
    freeGainSmoothData(nullptr);
}

} // namespace
