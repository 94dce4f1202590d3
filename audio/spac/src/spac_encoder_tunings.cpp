// The compact devices' tunings and band layouts.
#include <spac/spac_encoder.h>

#include <cstring>

namespace {

// Band k covers bins [row[k], row[k + 1]); the 33 edges give 32 bands, and the last edge matches
// the 1000 bins the mid signal keeps.
constexpr int16_t kReferenceRow[kSpacEncoderBands + 1] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20,
    23, 26, 29, 33, 37, 44, 51, 61, 80, 98, 115, 130, 196, 280, 350, 550, 750, 1000 };

// Sets the edge at index to value in a copy of the reference row.
struct EdgeChange {
    int index;
    int16_t value;
};

// Each row empties one band or moves one edge of the reference row.
struct RowChanges {
    // Up to five edits per row, of which the first count are applied.
    EdgeChange changes[5];
    int count;
};

// Row 0 sets edge 15 to 20, equal to edge 14, so band 14 becomes the empty range [20, 20). Row 1
// sets edges 16..20 to 27, 27, 40, 40, 40, leaving bands 16, 18 and 19 empty and band 20 spanning
// [40, 51).
constexpr RowChanges kRowChanges[kSpacBandRows] = {
    { { { 15, 20 } }, 1 },
    { { { 16, 27 }, { 17, 27 }, { 18, 40 }, { 19, 40 }, { 20, 40 } }, 5 },
    { { { 16, 23 } }, 1 },
    { { { 17, 26 } }, 1 },
    { { { 18, 29 } }, 1 },
    { { { 20, 47 } }, 1 },
    { { { 19, 33 } }, 1 },
    { { { 20, 37 } }, 1 },
    { { { 21, 44 } }, 1 },
    { { { 22, 51 } }, 1 },
    { { { 23, 61 } }, 1 },
    { { { 24, 80 } }, 1 },
    { { { 25, 98 } }, 1 },
    { { { 26, 115 } }, 1 },
    { { { 27, 160 } }, 1 },
    { { { 28, 260 } }, 1 },
};

struct BandEdges {
    int16_t rows[kSpacBandRows][kSpacEncoderBands + 1];
};

// Copies the reference into every row and then applies that row's edits; it runs at compile time,
// so kBandEdges is a constant table.
constexpr BandEdges buildBandEdges()
{
    BandEdges edges {};
    for (int r = 0; r < kSpacBandRows; ++r) {
        for (int k = 0; k <= kSpacEncoderBands; ++k)
            edges.rows[r][k] = kReferenceRow[k];
        for (int c = 0; c < kRowChanges[r].count; ++c)
            edges.rows[r][kRowChanges[r].changes[c].index] = kRowChanges[r].changes[c].value;
    }
    return edges;
}

constexpr BandEdges kBandEdges = buildBandEdges();

// Flat gives gain 1 at every point, Sloped takes kSlopedEq.
enum EqCurve { Flat, Sloped };

// A straight line of about 0.0583 per point, from 1.8417 at the first frequency to 0.5 at the
// last.
constexpr float kSlopedEq[kSpacEqPoints] = { 1.8417f, 1.7833f, 1.725f, 1.6667f, 1.6083f, 1.55f, 1.4917f,
    1.4333f, 1.375f, 1.3167f, 1.2583f, 1.2f, 1.1417f, 1.0833f, 1.025f, 0.9667f, 0.9083f, 0.85f, 0.7917f,
    0.7333f, 0.675f, 0.6167f, 0.5583f, 0.5f };

// Field order matches the aggregate initialisers below and init_ap_tunings' copies; unusedFloat
// still feeds SpacTuning::unusedFloat.
struct DeviceTuning {
    int range;
    int mics;
    float spacing;
    float vertical;
    int offsets[6];
    int polarity;
    float broadbandPrior;
    float frontBackPrior;
    float unusedFloat;
    float lagStep;
    int low, high;
    int bandRow;
    EqCurve eq;
    float azimuths[4];
    float elevations[4];
    float distances[4];
};

// Device types 1 to 11.
const DeviceTuning kTunings[] = {
    { 24, 3, 0.155f, 0.021f, { 8, 4, -3, 1, -2, -2 }, 1, 0.2f, 0.4f, 0.0f, 1.0f, 20, 260, 5, Flat,
        { 1.56f, -1.57f, 1.5f, 1.5f }, { 0, 0, 0, 0 }, { 0.078f, 0.078f, 0.078f, 0.078f } },
    { 24, 3, 0.165f, 0.021f, { 4, 3, 2, 2, 2, 2 }, 0, 0.2f, 0.4f, 0.0f, 1.0f, 40, 260, 5, Flat,
        { 1.16f, -1.16f, 1.97f, -1.97f }, { 0, 0, 0, 0 }, { 0.081f, 0.081f, 0.081f, 0.081f } },
    { 24, 3, 0.165f, 0.0f, { 0, 0, 0, 0, 0, 0 }, 0, 0.1054f, 0.253f, 0.2f, 1.0f, 20, 100, 1, Flat,
        { 1.5f, -1.5f, 1.63f, -1.63f }, { 0, 0, 0, 0 }, { 0.08f, 0.08f, 0.08f, 0.08f } },
    { 24, 4, 0.13f, 0.021f, { -2, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 1.0f, 20, 260, 4, Sloped,
        { 1.5f, -1.5f, 1.63f, -1.63f }, { 0.14f, -0.29f, 0, 0 }, { 0.07f, 0.07f, 0.07f, 0.07f } },
    { 24, 3, 0.136f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.05f, 0.0f, 1.0f, 20, 260, 5, Flat,
        { 1.5f, -1.5f, 1.64f, -1.64f }, { 0, 0, 0, 0 }, { 0.035f, 0.035f, 0.035f, 0.035f } },
    { 24, 4, 0.143f, 0.0f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.1f, 0.0f, 1.0f, 20, 260, 5, Flat,
        { 1.5f, -1.5f, 1.63f, -1.63f }, { 0, 0, 0, 0 }, { 0.073f, 0.073f, 0.073f, 0.073f } },
    { 30, 3, 0.06f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 0.5f, 20, 260, 4, Flat,
        { 1.02f, -1.02f, 2.12f, 2.12f }, { 0, 0, 0, -1.11f }, { 0.033f, 0.033f, 0.033f, 0.064f } },
    { 25, 3, 0.075f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 1.0f, 20, 260, 15, Flat,
        { 1.16f, -1.16f, 1.97f, -1.97f }, { 0, 0, 0, 0 }, { 0.035f, 0.035f, 0.035f, 0.035f } },
    { 30, 3, 0.075f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 1.0f, 20, 260, 14, Flat,
        { 1.36f, -1.36f, 1.78f, -1.78f }, { -0.19f, 0.19f, -0.19f, 0.19f },
        { 0.035f, 0.035f, 0.035f, 0.035f } },
    { 30, 4, 0.042f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 0.5f, 20, 260, 14, Flat,
        { 1.29f, -1.29f, 1.85f, 1.29f }, { 0, 0, 0, -0.82f }, { 0.019f, 0.019f, 0.019f, 0.029f } },
    { 24, 3, 0.145f, 0.021f, { 0, 0, 0, 0, 0, 0 }, 0, 0.2f, 0.4f, 0.0f, 1.0f, 20, 260, 4, Sloped,
        { 1.51f, -1.57f, 1.63f, 1.63f }, { 0, 0, 0, 0 }, { 0.06f, 0.066f, 0.066f, 0.066f } },
};
// Type t reads kTunings[t - 1], so the valid types are 1..kTypes.
constexpr int kTypes = int(sizeof kTunings / sizeof kTunings[0]);
static_assert(kTypes == 11, "device types 1 to 11");

} // namespace

// A row outside 0..kSpacBandRows - 1 falls back to row 0 instead of reading past the table.
const int16_t* spac_band_edge_row(int row)
{
    return kBandEdges.rows[row >= 0 && row < kSpacBandRows ? row : 0];
}

// Paired index for index with the tuning's eqGains.
const float SPAC_EQ_FREQUENCIES[kSpacEqPoints] = { 60, 150, 250, 350, 450, 570, 700, 840, 1000, 1170, 1370,
    1600, 1850, 2150, 2500, 2900, 3400, 4000, 4800, 5800, 7000, 8500, 10500, 13500 };

void init_ap_tunings(int type, SpacTuning* t)
{
    // A null tuning or an unknown type returns without writing anything, leaving *t as it was.
    if (!t || type < 1 || type > kTypes)
        return;
    const DeviceTuning& d = kTunings[type - 1];
    t->frontBackRange = d.range;
    t->numMics = d.mics;
    t->mainSpacing = d.spacing;
    t->verticalSpacing = d.vertical;
    // The byte count comes from the source array, so the tuning's array must be at least six ints
    // long; the later copies work the same way.
    std::memcpy(t->frontBackOffsets, d.offsets, sizeof d.offsets);
    t->frontBackPolarity = d.polarity;
    t->spectralWeighting = 0;
    t->alignEnabled = 1;
    t->broadbandPrior = d.broadbandPrior;
    t->frontBackPrior = d.frontBackPrior;
    t->unusedFloat = d.unusedFloat;
    // Fields absent from the device table get the same fixed values for every type: 22 aligned
    // bands, alignment on, vertical selector 1.
    t->alignedBands = 22;
    t->unusedInt = 0;
    t->lagStep = d.lagStep;
    t->verticalSource = 0;
    t->verticalSelector = 1;
    t->broadbandLow = d.low;
    t->broadbandHigh = d.high;
    t->bandRow = d.bandRow;
    std::memcpy(t->micAzimuth, d.azimuths, sizeof d.azimuths);
    std::memcpy(t->micElevation, d.elevations, sizeof d.elevations);
    std::memcpy(t->micDistance, d.distances, sizeof d.distances);
    // Binding by reference clears each pointer in the array itself.
    for (const float*& table : t->weightingTables)
        table = nullptr;
    for (int i = 0; i < kSpacEqPoints; ++i)
        t->eqGains[i] = d.eq == Sloped ? kSlopedEq[i] : 1.0f;
}
