// VBAP: layout checks, triplet gains on and between loudspeakers, virtual loudspeakers, the pair
// table and look-ups at any angle.
#include <spac/vbap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// Azimuth and elevation lists are parallel and in degrees. count() reads only the azimuth list, so
// both must be filled to the same length before they are passed on.
struct Layout {
    std::vector<float> azimuths, elevations;
    int count() const { return int(azimuths.size()); }
};

using VbapPtr = std::unique_ptr<VBAPData, decltype(&VBAPfree)>;

// The handle comes back through VBAPinit's out-parameter and is wrapped with VBAPfree as its
// deleter. It starts null, so the tests read an empty pointer as a refused layout.
VbapPtr init(const Layout& l, int virtualSpeakers)
{
    VBAPData* d = nullptr;
    VBAPinit(&d, l.azimuths.data(), l.elevations.data(), l.count(), virtualSpeakers);
    return VbapPtr(d, VBAPfree);
}

// Same wrapping for the mic-select initializer, which takes no virtual-loudspeaker argument.
VbapPtr initMicSelect(const Layout& l)
{
    VBAPData* d = nullptr;
    VBAPinitMicSelectMode(&d, l.azimuths.data(), l.elevations.data(), l.count());
    return VbapPtr(d, VBAPfree);
}

std::vector<float> gainsAt(const VBAPData* d, float azimuth, float elevation)
{
    // The buffer is sized from the handle's numSpeakers and prefilled with -1. Any entry
    // VBAPgetAll left unwritten would then fail the non-negative checks below.
    std::vector<float> g(size_t(d->numSpeakers), -1.0f);
    VBAPgetAll(d, g.data(), azimuth, elevation);
    return g;
}

// Eight horizontal loudspeakers, four above at 45° and four below at -45°.
Layout cubeLayout()
{
    Layout l;
    for (int i = 0; i < 8; ++i) {
        // Indices above 4 take off 360, so the ring reads 0..180 and then -135..-45. For example,
        // i = 5 gives 225 - 360 = -135.
        l.azimuths.push_back(float(45 * i) - (i > 4 ? 360.0f : 0.0f));
        l.elevations.push_back(0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        // The upper four sit at 45, 135, 225 and 315, and the lower four at 0, 90, 180 and 270.
        // The two rings are therefore 45° apart in azimuth.
        l.azimuths.push_back(float(45 + 90 * i));
        l.elevations.push_back(45.0f);
        l.azimuths.push_back(float(90 * i));
        l.elevations.push_back(-45.0f);
    }
    return l;
}

// Each case pairs a layout with the code VBAPcheckSetup must return. The 0°/5° pair expects 7
// rather than a pair-rule code, so the closeness check runs before the pair rules.
TEST(VbapCheckSetup, CodesInRuleOrder)
{
    struct Case {
        const char* label;
        Layout layout;
        int code;
    };
    Layout many;
    // 27 loudspeakers at 1° steps. They expect code 2 rather than the too-close code 7 that their
    // spacing would also draw, so the count is checked first.
    for (int i = 0; i < 27; ++i) {
        many.azimuths.push_back(float(i));
        many.elevations.push_back(0.0f);
    }
    const Case cases[] = {
        { "pair left then right", { { 30, -30 }, { 0, 0 } }, 0 },
        { "pair right then left", { { -30, 30 }, { 0, 0 } }, 6 },
        { "pair elevated", { { 30, -30 }, { 0, 30 } }, 6 },
        { "pair too wide", { { 90, -30 }, { 0, 0 } }, 3 },
        { "one loudspeaker", { { 0 }, { 0 } }, 1 },
        { "triangle", { { 0, 120, -120 }, { 0, 0, 0 } }, 0 },
        { "half ring gap", { { 0, 90, 180 }, { 0, 0, 0 } }, 3 },
        { "two horizontal", { { 0, 120, 60 }, { 0, 0, 45 } }, 3 },
        { "low elevated", { { 0, 120, -120, 60 }, { 0, 0, 0, 10 } }, 4 },
        { "high lowered", { { 0, 120, -120, 60 }, { 0, 0, 0, -10 } }, 5 },
        { "too close before pair rules", { { 0, 5 }, { 0, 0 } }, 7 },
        { "27 loudspeakers", many, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            VBAPcheckSetup(c.layout.azimuths.data(), c.layout.elevations.data(), c.layout.count()), c.code);
    }
}

TEST(VbapCheckSetup, HugeAnglesEndTheGapTest)
{
    // A 1e30 azimuth must not stop the gap check from finishing. It must return 3, the same code
    // as the half-ring gap case.
    const float az[] = { 1e30f, 120, -120 }, el[] = { 0, 0, 0 };
    EXPECT_EQ(VBAPcheckSetup(az, el, 3), 3);
}

TEST(Vbap, RefusedLayoutsLeaveNoHandle)
{
    const Layout one { { 0 }, { 0 } };
    const Layout flatPair { { -30, 30 }, { 0, 0 } };
    const Layout ring { { 0, 90, 180, -90 }, { 0, 0, 0, 0 } };
    EXPECT_FALSE(init(one, 1));
    EXPECT_FALSE(init(flatPair, 1));
    // Horizontal only: every triplet is flat unless virtual loudspeakers close it.
    EXPECT_FALSE(init(ring, 0));
    EXPECT_TRUE(init(ring, 1));
    Layout many;
    // 27 loudspeakers at 13° steps from -180°, alternating ±30°. Both initializers must refuse
    // them, so the count limit also binds mic-select mode.
    for (int i = 0; i < 27; ++i) {
        many.azimuths.push_back(float(13 * i) - 180.0f);
        many.elevations.push_back(i % 2 ? 30.0f : -30.0f);
    }
    EXPECT_FALSE(init(many, 1));
    EXPECT_FALSE(initMicSelect(many));
}

TEST(Vbap, LoudspeakerDirectionGivesItAllTheGain)
{
    const Layout l = cubeLayout();
    auto d = initMicSelect(l);
    ASSERT_TRUE(d);
    for (int s = 0; s < l.count(); ++s) {
        // int(-135) % 2 is -1, which is also non-zero. So negative odd azimuths are skipped as
        // well, leaving only 0, ±90 and 180.
        if (int(l.azimuths[size_t(s)]) % 2) // not on the 2° grid
            continue;
        SCOPED_TRACE(s);
        const std::vector<float> g = gainsAt(d.get(), l.azimuths[size_t(s)], l.elevations[size_t(s)]);
        EXPECT_NEAR(g[size_t(s)], 1.0f, 1e-4f);
        // Besides the full gain on s, exactly two other members must hold 0.0001, and every
        // remaining one must be exactly zero.
        int small = 0;
        for (int k = 0; k < l.count(); ++k)
            if (k != s && g[size_t(k)] != 0.0f) {
                EXPECT_NEAR(g[size_t(k)], 0.0001f, 1e-6f);
                ++small;
            }
        EXPECT_EQ(small, 2);
    }
}

TEST(Vbap, EveryGridDirectionHasUnitEnergyOnAtMostThree)
{
    auto d = initMicSelect(cubeLayout());
    ASSERT_TRUE(d);
    // 37 elevations by 180 azimuths. At each point the gains must be non-negative, their squares
    // must sum to 1 within 1e-3, and no more than three may be non-zero.
    for (int e = -90; e <= 90; e += 5)
        for (int a = 0; a < 360; a += 2) {
            const std::vector<float> g = gainsAt(d.get(), float(a), float(e));
            double energy = 0.0;
            int nonZero = 0;
            for (float v : g) {
                ASSERT_GE(v, 0.0f);
                energy += double(v) * v;
                nonZero += v > 0.0f;
            }
            ASSERT_NEAR(energy, 1.0, 1e-3) << a << " " << e;
            ASSERT_LE(nonZero, 3);
        }
    // Between two horizontal loudspeakers the pair shares equally.
    const std::vector<float> mid = gainsAt(d.get(), 22.0f, 0.0f);
    // 22° lies almost halfway between loudspeaker 0 at 0° and loudspeaker 1 at 45°, so the two
    // gains must agree within 0.05.
    EXPECT_NEAR(mid[0], mid[1], 0.05f);
}

TEST(Vbap, TopModeTwoLooksUpAtTheHighestLoudspeaker)
{
    // A horizontal ring with one loudspeaker at 10°: both virtual loudspeakers are dropped.
    const Layout l { { 0, 60, 120, 180, -120, -60 }, { 0, 0, 0, 0, 0, 0 } };
    auto d = init(l, 1);
    ASSERT_TRUE(d);
    // With one virtual loudspeaker requested, both ends use mode 2. The two virtual loudspeakers
    // take indices 6 and 7, right after the six real ones.
    EXPECT_EQ(d->topMode, 2);
    EXPECT_EQ(d->bottomMode, 2);
    EXPECT_EQ(d->topIndex, 6);
    EXPECT_EQ(d->bottomIndex, 7);
    // In mode 2, a source at 70° must give exactly the gains of the same azimuth at 0°.
    for (float a : { 0.0f, 30.0f, 100.0f })
        EXPECT_EQ(gainsAt(d.get(), a, 70.0f), gainsAt(d.get(), a, 0.0f));
}

TEST(Vbap, TopModeOneSharesTheVirtualGain)
{
    // Highest loudspeaker at 30°: a zenith source spreads over the elevated ring.
    Layout l;
    for (int i = 0; i < 6; ++i) {
        // Indices 4 and 5 wrap to -120 and -60.
        l.azimuths.push_back(float(60 * i) - (i > 3 ? 360.0f : 0.0f));
        l.elevations.push_back(0.0f);
    }
    for (int i = 0; i < 4; ++i) {
        // Indices 2 and 3 wrap: 225 - 360 = -135 and 315 - 360 = -45.
        l.azimuths.push_back(float(45 + 90 * i) - (i > 1 ? 360.0f : 0.0f));
        l.elevations.push_back(30.0f);
    }
    auto d = init(l, 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->topMode, 1);
    EXPECT_EQ(d->bottomMode, 2);
    const std::vector<float> g = gainsAt(d.get(), 0.0f, 90.0f);
    for (int s = 6; s < 10; ++s)
        EXPECT_NEAR(g[size_t(s)], g[6], 2e-4f); // the 0.0001 floor of other members
    // The zenith gain must be spread over the ring, with each member above 0.2 rather than near
    // zero.
    EXPECT_GT(g[6], 0.2f);
}

TEST(Vbap, VirtualLoudspeakersFitBesideTwentySixRealOnes)
{
    // 18 horizontal and 8 at 30°: the search holds 28 loudspeakers with the two virtual ones.
    Layout l;
    for (int i = 0; i < 18; ++i) {
        // 18 horizontal loudspeakers at 20° steps from -180 to 160, then 8 at 45° steps from -180
        // to 135.
        l.azimuths.push_back(float(20 * i) - 180.0f);
        l.elevations.push_back(0.0f);
    }
    for (int i = 0; i < 8; ++i) {
        l.azimuths.push_back(float(45 * i) - 180.0f);
        l.elevations.push_back(30.0f);
    }
    auto d = init(l, 1);
    ASSERT_TRUE(d);
    // The virtual loudspeakers follow the 26 real ones, at indices 26 and 27.
    EXPECT_EQ(d->topIndex, 26);
    EXPECT_EQ(d->bottomIndex, 27);
    double energy = 0.0;
    for (float v : gainsAt(d.get(), 10.0f, 60.0f))
        energy += double(v) * v;
    // The source is at 60°, above the highest real loudspeaker at 30°. It must still reach the
    // loudspeakers with energy over 0.3.
    EXPECT_GT(energy, 0.3);
}

TEST(Vbap, PairTableFoldsFrontAndBack)
{
    const Layout l { { 30, -30 }, { 0, 0 } };
    auto d = init(l, 1);
    ASSERT_TRUE(d);
    // A two-loudspeaker layout builds a two-dimensional table with a single elevation row.
    EXPECT_EQ(d->twoDimensional, 1);
    EXPECT_EQ(d->numElevations, 1);
    const std::vector<float> front = gainsAt(d.get(), 0.0f, 0.0f), back = gainsAt(d.get(), 180.0f, 0.0f);
    // At 0°, midway between ±30°, the pair shares equally. Each gets sqrt(0.5), so the squares sum
    // to 1.
    EXPECT_NEAR(front[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(back[0], front[0], 1e-5f);
    EXPECT_NEAR(back[1], front[1], 1e-5f);
    const std::vector<float> left = gainsAt(d.get(), 20.0f, 0.0f),
                             leftBehind = gainsAt(d.get(), 160.0f, 0.0f);
    // 160° = 180 - 20 must read like 20°, and 180° like 0°. Directions behind are mirrored onto
    // the front.
    EXPECT_NEAR(leftBehind[0], left[0], 1e-5f);
    EXPECT_GT(left[0], left[1]);
    // 60° lies beyond the left loudspeaker at 30°, so it takes all the gain even at 40° elevation.
    // Likewise -70° gives loudspeaker 1 all of it.
    const std::vector<float> beyond = gainsAt(d.get(), 60.0f, 40.0f);
    EXPECT_FLOAT_EQ(beyond[0], 1.0f);
    EXPECT_FLOAT_EQ(beyond[1], 0.0f);
    EXPECT_FLOAT_EQ(gainsAt(d.get(), -70.0f, 0.0f)[1], 1.0f);
}

TEST(Vbap, AnyAzimuthIsWrappedAndNaNReadsAsZero)
{
    auto d = initMicSelect(cubeLayout());
    ASSERT_TRUE(d);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float azimuth, elevation, sameAzimuth, sameElevation;
    };
    // Each direction must give exactly the gains of its listed equivalent: -370 wraps to -10 and
    // 725 to 5, NaN and infinity read as 0, and elevation 500 is clamped to 90.
    const Case cases[] = {
        { -370.0f, 10.0f, -10.0f, 10.0f },
        { -1e6f, 0.0f, 80.0f, 0.0f }, // -1e6 = -2778·360 + 80
        { 725.0f, -20.0f, 5.0f, -20.0f },
        { nan, 30.0f, 0.0f, 30.0f },
        { 40.0f, nan, 40.0f, 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f },
        { 50.0f, 500.0f, 50.0f, 90.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.azimuth);
        EXPECT_EQ(gainsAt(d.get(), c.azimuth, c.elevation), gainsAt(d.get(), c.sameAzimuth, c.sameElevation));
    }
}

// Random layouts, hostile angles among them: set-up never crashes or hangs, and whatever it builds
// gives finite, non-negative gains anywhere.
TEST(Vbap, RandomLayoutsGiveFiniteGains)
{
    // A fixed seed makes the 40 layouts the same on every run.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> azimuth(-180.0f, 180.0f), elevation(-90.0f, 90.0f);
    const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        1e30f, -1e30f, 720.0f };
    int built = 0;
    for (int layout = 0; layout < 40; ++layout) {
        Layout l;
        // Layouts have 3 to 14 loudspeakers, and every third one (i % 3 == 0) stays horizontal.
        const int count = 3 + layout % 12;
        for (int i = 0; i < count; ++i) {
            l.azimuths.push_back(azimuth(rng));
            l.elevations.push_back(i % 3 ? elevation(rng) : 0.0f);
        }
        // Every fifth layout (4, 9, ...) has one azimuth replaced. For example, layout 4 has 7
        // loudspeakers, and index 4 gets NaN.
        if (layout % 5 == 4)
            l.azimuths[size_t(layout) % l.azimuths.size()] = odd[size_t(layout / 5) % 5];
        SCOPED_TRACE(layout);
        // The result is ignored: the call only has to return.
        VBAPcheckSetup(l.azimuths.data(), l.elevations.data(), l.count());
        for (int mode = 0; mode < 2; ++mode) {
            auto d = mode ? initMicSelect(l) : init(l, 1);
            if (!d)
                continue;
            ++built;
            for (float a = -360.0f; a <= 360.0f; a += 37.0f)
                for (float e = -90.0f; e <= 90.0f; e += 15.0f)
                    for (float g : gainsAt(d.get(), a, e))
                        ASSERT_TRUE(std::isfinite(g) && g >= 0.0f) << a << " " << e;
        }
    }
    // Of the 80 init attempts, more than 40 must produce a handle, so the gain checks run on most
    // layouts.
    EXPECT_GT(built, 40);
}

TEST(Vbap, FreeAcceptsNull)
{
    // Freeing a null handle must return without fault.
    VBAPfree(nullptr);
}

} // namespace
