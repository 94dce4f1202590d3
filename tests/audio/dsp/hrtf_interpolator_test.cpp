// HRTF interpolator: the table's telling entries, grid folding of directions, frequency rounding
// at init against interpolated equalisation gains, and the sides of level and time differences.
#include <dsp/hrtf_interpolator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// This factor converts degrees to radians for hrtfInterpolatorGetHrtf.
constexpr float kDeg = 3.1415927f / 180.0f;

struct Pair {
    float lr, li, rr, ri;
    float left() const { return std::hypot(lr, li); }
    float right() const { return std::hypot(rr, ri); }
};

class HrtfInterpolatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The interpolator is built for the four listed frequencies, and index k in at() selects
        // one of them.
        hrtfInterpolatorInit(&m_hi, int(m_frequencies.size()), m_frequencies.data());
        ASSERT_NE(m_hi, nullptr);
    }
    void TearDown() override { hrtfInterpolatorFree(m_hi); }

    Pair at(int k, float azimuthDegrees, float elevationDegrees) const
    {
        Pair p {};
        hrtfInterpolatorGetHrtf(
            m_hi, k, &p.lr, &p.li, &p.rr, &p.ri, azimuthDegrees * kDeg, elevationDegrees * kDeg);
        return p;
    }

    // 50, 50.5, 1000, 13500 Hz.
    std::vector<float> m_frequencies { 50.0f, 50.5f, 1000.0f, 13500.0f };
    HrtfInterpolator* m_hi = nullptr;
};

TEST_F(HrtfInterpolatorTest, FrontIsScaledAndTheMedianPlaneHasNoTimeDifference)
{
    const Pair front = at(0, 0, 0);
    // At 50 Hz the left ear's real part for a source straight ahead is 0.9962.
    EXPECT_NEAR(front.lr, 0.9962f, 1e-4f);
    for (const float elevation : { -60.0f, 0.0f, 45.0f }) {
        for (int k = 0; k < 4; ++k) {
            const Pair p = at(k, 0, elevation);
            // Anywhere in the median plane, both ears get exactly zero imaginary parts and equal
            // magnitudes at every frequency.
            EXPECT_EQ(p.li, 0.0f);
            EXPECT_EQ(p.ri, 0.0f);
            EXPECT_NEAR(p.left(), p.right(), 1e-5f * p.left());
        }
    }
}

TEST_F(HrtfInterpolatorTest, FrequenciesAreTakenInWholeHertzButEqualisationIsInterpolated)
{
    // 50.5 Hz is taken as 50 Hz when building, so bins 0 and 1 give the same HRTF, while the
    // equalisation gain at 50.5 Hz falls strictly between neighbouring values.
    EXPECT_FLOAT_EQ(at(1, 30, 10).left(), at(0, 30, 10).left());
    float gains[4];
    hrtfInterpolatorGetEqualizationGains(m_hi, 4, m_frequencies.data(), gains);
    EXPECT_FLOAT_EQ(gains[0], 0.7186f);
    EXPECT_GT(gains[1], 0.7186f);
    EXPECT_LT(gains[1], 0.7188f);
    EXPECT_FLOAT_EQ(gains[2], 1.1690f);
    EXPECT_FLOAT_EQ(gains[3], 1.3407f);
    // A frequency below the range takes the lowest gain, one above takes the highest, and NaN
    // takes the lowest.
    const float outside[] = { -5.0f, 20000.0f, std::numeric_limits<float>::quiet_NaN() };
    hrtfInterpolatorGetEqualizationGains(m_hi, 3, outside, gains);
    EXPECT_FLOAT_EQ(gains[0], 0.7186f);
    EXPECT_FLOAT_EQ(gains[1], 1.3407f);
    EXPECT_FLOAT_EQ(gains[2], 0.7186f);
}

TEST_F(HrtfInterpolatorTest, DirectionsFoldOntoTheGrid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Pair zero = at(2, 0, 0);
    // Each case must match azimuth 0, elevation 0 at 1 kHz. Azimuths wrap modulo 360, and NaN or
    // infinite angles land on that same grid point.
    const struct {
        const char* name;
        float azimuth, elevation;
    } same[] = { { "just below 360", 359.99995f, 0 }, { "just below 0", -0.00005f, 0 }, { "720", 720, 0 },
        { "NaN azimuth", nan, 0 }, { "infinite azimuth", inf, 0 }, { "NaN elevation", 0, nan },
        { "infinite elevation", 0, -inf } };
    for (const auto& c : same) {
        SCOPED_TRACE(c.name);
        const Pair p = at(2, c.azimuth, c.elevation);
        EXPECT_NEAR(p.lr, zero.lr, 1e-3f);
        EXPECT_NEAR(p.li, zero.li, 1e-3f);
        EXPECT_NEAR(p.rr, zero.rr, 1e-3f);
    }
    // Straight up is the same from any azimuth; beyond it the elevation is limited.
    EXPECT_NEAR(at(2, 37, 90).lr, at(2, 211, 90).lr, 1e-5f);
    // An elevation of 120 degrees is held at 90, with an exact match.
    EXPECT_EQ(at(2, 37, 120).lr, at(2, 37, 90).lr);
}

TEST_F(HrtfInterpolatorTest, ASourceOnTheLeftIsLouderAndEarlierThere)
{
    for (const float azimuth : { 60.0f, 90.0f, 120.0f }) {
        SCOPED_TRACE(azimuth);
        const Pair left = at(3, azimuth, 0), right = at(3, -azimuth, 0);
        // At 13500 Hz, a source at a positive azimuth gives the left ear more than twice the right
        // ear's magnitude.
        EXPECT_GT(left.left(), 2 * left.right());
        // Mirror images.
        EXPECT_NEAR(left.left(), right.right(), 1e-4f);
        EXPECT_NEAR(left.right(), right.left(), 1e-4f);
        // The left ear's phase leads by the interaural delay: L·conj(R) turns positive at 50 Hz.
        float energies[2], crossRe, crossIm;
        // The energies and cross term are taken at 50 Hz, and each energy must equal the squared
        // magnitude from the HRTF pair.
        hrtfInterpolatorGetEneAndCross(m_hi, 0, energies, &crossRe, &crossIm, azimuth * kDeg, 0);
        EXPECT_GT(crossIm, 0.0f);
        const Pair p = at(0, azimuth, 0);
        EXPECT_NEAR(energies[0], p.lr * p.lr + p.li * p.li, 1e-5f);
        EXPECT_NEAR(energies[1], p.rr * p.rr + p.ri * p.ri, 1e-5f);
    }
}

TEST(HrtfInterpolator, RefusesAnEmptyFrequencyList)
{
    HrtfInterpolator* hi = nullptr;
    const float f = 100.0f;
    hrtfInterpolatorInit(&hi, 0, &f);
    EXPECT_EQ(hi, nullptr);
    // A null frequency pointer is refused in the same way as a zero count.
    hrtfInterpolatorInit(&hi, 1, nullptr);
    EXPECT_EQ(hi, nullptr);
    hrtfInterpolatorFree(nullptr);
}

} // namespace
