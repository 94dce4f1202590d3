// The parametric chain's records: fresh state, revisions and device types, phase tables, the
// high-band encoding coefficients' telling rows and the limits of the built-in tables.
#include <spac/spac_data.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A freshly made common record starts with both gain weights at 0.5 in every one of the 32 bands,
// zeroed signal buffers and zero yaw.
TEST(SpacData, FreshCommonDataHoldsHalfWeightsAndSilence)
{
    CommonSpacData* c = nullptr;
    // The loops below check only the last speaker row (35 of 36) and the last ambient row (7 of
    // 8), each over their first 512 samples, plus both outputs.
    initCommonSpacData(&c, 8, 36, 1024, 512, 8, 32);
    ASSERT_TRUE(c);
    for (int b = 0; b < 32; ++b) {
        EXPECT_EQ(c->newGainWeight[b], 0.5f);
        EXPECT_EQ(c->oldGainWeight[b], 0.5f);
    }
    for (int k = 0; k < 512; ++k) {
        ASSERT_EQ(c->speakerSignals[35][k], 0.0f);
        ASSERT_EQ(c->ambientSignals[7][k], 0.0f);
        ASSERT_EQ(c->leftOut[k], 0.0f);
        ASSERT_EQ(c->rightOut[k], 0.0f);
    }
    EXPECT_EQ(c->yaw, 0.0f);
    freeCommonSpacData(c);
}

// Device type 0 is the only revision with an azimuth offset (-π/4), a permuted microphone order
// and a first microphone below the horizontal plane; types 1 to 3 share the identity order and
// offset 0.
TEST(SpacData, DeviceTypesChooseTheRevision)
{
    const struct {
        int type;
        float offset;
        int order[8];
        float x0, z0;
    } cases[] = {
        { 0, -0.7853982f, { 5, 1, 4, 0, 7, 3, 6, 2 }, 1, -0.7071f },
        { 1, 0, { 0, 1, 2, 3, 4, 5, 6, 7 }, 1, -1 },
        { 2, 0, { 0, 1, 2, 3, 4, 5, 6, 7 }, 1, -1 },
        { 3, 0, { 0, 1, 2, 3, 4, 5, 6, 7 }, 1, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "device type " << c.type);
        FixedSpacData* f = nullptr;
        initFixedSpatialData(&f, 32, 8, 36, 20, 1024, c.type);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->azimuthOffset, c.offset);
        // The microphone selector stays null until initMicSelectorForSpac is called, so the fixed
        // record alone is not ready for the chain.
        EXPECT_EQ(f->micSelector, nullptr);
        EXPECT_EQ(f->firstDelayBand, 5);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(f->micOrder[i], c.order[i]);
            // Slots are the identity for every type even where micOrder is permuted.
            EXPECT_EQ(f->micSlots[i], i);
        }
        EXPECT_EQ(f->micX[0], c.x0);
        EXPECT_EQ(f->micZ[0], c.z0);
        // Band limits and band frequencies do not depend on the device type.
        EXPECT_EQ(f->bandLimits[0], 1);
        EXPECT_EQ(f->bandLimits[31], 512);
        EXPECT_EQ(f->bandFrequencies[13], 1453.0f);
        EXPECT_EQ(f->bandFrequencies[31], 23953.0f);
        freeFixedSpatialData(f);
    }
}

// Index 4 of the delay tables is the zero shift, so row d holds a shift of d - 4 samples.
TEST(SpacData, PhaseTablesShiftByIndexMinusFour)
{
    FixedSpacData* f = nullptr;
    initFixedSpatialData(&f, 32, 8, 36, 20, 1024, 1);
    ASSERT_TRUE(f);
    // The loop runs to 512 inclusive, covering all 513 bins of the 1024-point transform.
    for (int k = 0; k <= 512; ++k) {
        ASSERT_EQ(f->delayCos[4][k], 1.0f) << k;
        ASSERT_EQ(f->delaySin[4][k], 0.0f) << k;
    }
    // Worked case: d = 5 is +1 sample, and at bin 256 of 1024 the phase is 2π·256/1024 = π/2, so
    // cos 0 and sin 1; d = 6 at bin 1 is 2 samples, giving 2·2π/1024.
    const struct {
        int d, k;
        float cos, sin;
    } cases[] = {
        { 5, 256, 0, 1 }, // a quarter turn: one sample at a quarter of the sampling rate
        { 3, 256, 0, -1 },
        { 0, 128, -1, 0 }, // -4 samples at an eighth: half a turn back
        { 19, 512, -1, 0 }, // 15 samples at Nyquist
        { 6, 1, std::cos(2 * 6.2831855f / 1024), std::sin(2 * 6.2831855f / 1024) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " bin " << c.k);
        EXPECT_NEAR(f->delayCos[c.d][c.k], c.cos, 1e-5);
        EXPECT_NEAR(f->delaySin[c.d][c.k], c.sin, 1e-5);
    }
    setSpeakerAngles(f, 2, 90.0f, -45.0f);
    // Index 36 equals the loudspeaker count passed to initFixedSpatialData, so it lies one past
    // the last valid loudspeaker.
    setSpeakerAngles(f, 36, 1.0f, 1.0f); // outside: ignored
    // Angles are given in degrees and stored in radians.
    EXPECT_FLOAT_EQ(f->speakerAzimuths[2], 3.1415927f / 2);
    EXPECT_FLOAT_EQ(f->speakerElevations[2], -3.1415927f / 4);
    freeFixedSpatialData(f);
}

// Components 1 to 3 carry each microphone's direction with a per-band scale; component 0 the
// omnidirectional part.
TEST(SpacData, EncodingCoefficientsTellingRows)
{
    // Type 0 has larger horizontal than vertical band-0 magnitudes; type 1 has equal ones.
    const struct {
        int type;
        float xy0, z0; // band-0 magnitudes of the unit direction components
    } revisions[] = { { 0, 4.85f, 3.45f }, { 1, 3.45f, 3.45f } };
    for (const auto& r : revisions) {
        AnalysisData* a = nullptr;
        initAnalysisData(&a, 8, 32, 513, 13, 28, r.type, 4);
        ASSERT_TRUE(a);
        FixedSpacData* f = nullptr;
        initFixedSpatialData(&f, 32, 8, 36, 20, 1024, r.type);
        ASSERT_TRUE(f);
        // Coefficients are laid out component-major, then microphone, then band: for c = 1, m = 2,
        // b = 3 the index is (8 + 2)·32 + 3 = 323.
        auto coefficient = [&](int c, int m, int b) { return a->shtCoeffs[(c * 8 + m) * 32 + b]; };
        for (int m = 0; m < 8; ++m) {
            SCOPED_TRACE(testing::Message() << "device type " << r.type << " microphone " << m);
            // The omnidirectional row is 0.0625 in band 0, doubles to 0.125 in bands 1 to 4 and
            // falls to about 0.0004 in band 31.
            EXPECT_NEAR(coefficient(0, m, 0), 0.0625f, 0.002f);
            for (int b = 1; b <= 4; ++b)
                EXPECT_NEAR(coefficient(0, m, b), 0.125f, 0.005f);
            EXPECT_NEAR(coefficient(0, m, 31), 0.0004f, 0.0001f);
            const float direction[3] = { f->micX[m], f->micY[m], f->micZ[m] };
            for (int c = 1; c <= 3; ++c) {
                const float d = direction[c - 1];
                const float band0 = coefficient(c, m, 0);
                // A zero coordinate must give a near-zero coefficient, and the sign checks are
                // skipped because zero has no sign.
                if (d == 0.0f) {
                    EXPECT_NEAR(band0, 0.0f, 1e-3f);
                    continue;
                }
                EXPECT_EQ(band0 > 0, d > 0) << "component " << c;
                EXPECT_NEAR(std::fabs(band0), c == 3 ? r.z0 : r.xy0, 0.05f) << "component " << c;
                // In bands 1 to 3 each direction coefficient is twice its band-0 value, so the
                // sign is kept.
                for (int b = 1; b <= 3; ++b)
                    EXPECT_NEAR(coefficient(c, m, b) / band0, 2.0f, 0.1f)
                        << "component " << c << " band " << b;
                // Band 31 keeps the direction's sign but shrinks to about 0.0005.
                EXPECT_EQ(coefficient(c, m, 31) > 0, d > 0);
                EXPECT_NEAR(std::fabs(coefficient(c, m, 31)), 0.0005f, 0.0002f) << "component " << c;
            }
        }
        freeAnalysisData(a);
        freeFixedSpatialData(f);
    }
}

// Each case exceeds exactly one limit of the built-in tables: 8 microphones, 32 bands, 4
// components or 28 low bins, or passes a negative count.
TEST(SpacData, RequestsBeyondTheTablesGiveNoRecord)
{
    const struct {
        const char* name;
        int mics, bands, components, lowBins;
    } cases[] = {
        { "9 microphones", 9, 32, 4, 28 },
        { "33 bands", 8, 33, 4, 28 },
        { "5 components", 8, 32, 5, 28 },
        { "29 low bins", 8, 32, 4, 29 },
        { "negative count", -1, 32, 4, 28 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisData* a = nullptr;
        initAnalysisData(&a, c.mics, c.bands, 513, 13, c.lowBins, 1, c.components);
        EXPECT_EQ(a, nullptr);
        // Only the microphone and band cases apply to the fixed and common records, which take no
        // component or low-bin count.
        if (c.components == 4 && c.lowBins == 28) {
            FixedSpacData* f = nullptr;
            initFixedSpatialData(&f, c.bands, c.mics, 36, 20, 1024, 0);
            EXPECT_EQ(f, nullptr);
            CommonSpacData* common = nullptr;
            initCommonSpacData(&common, c.mics, 36, 1024, 512, 8, c.bands);
            EXPECT_EQ(common, nullptr);
        }
    }
    // Fewer microphones copy only their share of the 8-entry order.
    FixedSpacData* f = nullptr;
    initFixedSpatialData(&f, 32, 4, 36, 20, 1024, 0);
    ASSERT_TRUE(f);
    // With 4 microphones only the first four order entries of type 0 (5, 1, 4, 0) are copied, so
    // entry 3 reads 0.
    EXPECT_EQ(f->micOrder[3], 0);
    freeFixedSpatialData(f);
    // Each free function accepts null.
    freeFixedSpatialData(nullptr);
    freeAnalysisData(nullptr);
    freeCommonSpacData(nullptr);
}

} // namespace
