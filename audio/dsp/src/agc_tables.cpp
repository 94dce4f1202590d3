// Parameter tables of the gain control, assembled from their common parts and per-table columns.
#include "agc_tables.h"

#include <cstring>

namespace dsp_internal {

namespace {

constexpr int kColumnFirst = kTabStartupFrames;
constexpr int kColumnCount = kTabDirections - kTabStartupFrames;

// Indices 32 to 52 of each table.
constexpr float kColumns[kAgcTableCount][kColumnCount] = {
    { 1, 20, 1.2f, 4, 11.3f, -40, -24, 0.7f, 1.5f, -24, -38, 10, -45, 4, -23, 19, 24, 31, -11, -4.3f, 1.5f },
    { 1, 0, 0.6f, 2, -9, -9.1f, -24, 0.7f, 1.5f, -32.9f, -49.8f, 10, 0, 4, -23, 19, 24, 31, -11, -4.3f,
        1.5f },
    { 1, 0, 0.6f, 2, -7, -7.1f, -24, 0.7f, 1.5f, -32.9f, -49.8f, 10, 0, 4, -24, 19, 24, 31, -9.5f, -3.3f, 2 },
};
static_assert(sizeof(kColumns) / sizeof(kColumns[0]) == kAgcTableCount, "one column set per table");

// Indices 53 to 106: per group, dB by |azimuth| in steps of about 10 degrees.
constexpr float kDirections[3][18] = {
    { 0, 0, 0, 0.5f, 0.5f, 1, 1.5f, 1.5f, 2, 2, 2, 1.5f, 1, 0.5f, 0.25f, 0, 0, 0 },
    { 0, 0, 0, 1, 1.5f, 2, 3, 3.5f, 4, 4, 4, 3.5f, 3, 2, 1, 0, 0, 0 },
    { 0, 0, 0, 1, 1.5f, 2, 3, 4, 5, 5, 5, 4, 3, 2, 1.5f, 0.5f, 0, 0 },
};
static_assert(kTabDirections + sizeof(kDirections) / sizeof(float) == kAgcTableSize, "table size");

} // namespace

void loadAgcTable(AgcTableId id, float* table)
{
    // Band weighting in dB: the lowest bands count least.
    for (int b = 0; b < 32; ++b)
        table[b] = b < 4 ? -15.0f : (b < 10 ? -3.0f : 0.0f);
    std::memcpy(table + kColumnFirst, kColumns[id], sizeof(kColumns[id]));
    std::memcpy(table + kTabDirections, kDirections, sizeof(kDirections));
}

} // namespace dsp_internal
