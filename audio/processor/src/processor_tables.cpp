// Readers of the generated processor tables and the capture-device numbers.
#include <processor/processor_tables.h>

#include <cstring>

namespace {

// The single-precision π widened to double.
constexpr double kPi = double(3.1415927f);

// Copies the first count floats of row `row` from a row-major table whose rows are rowLength long;
// count must not exceed rowLength. For example, row 2 with rowLength 513 starts at element 1026.
void copyRow(float* to, const float* table, int row, int rowLength, int count)
{
    std::memcpy(to, table + size_t(row) * size_t(rowLength), size_t(count) * sizeof(float));
}

} // namespace

// Returns 0 when nothing is asked (a count below 1) and after a full copy. Returns 1, writing
// nothing, when a count exceeds the table. Every output array needs at least `loudspeakers`
// entries, each split spectrum at least `bins`.
int ReadHrtfFilters(DSPSplitComplex* left, DSPSplitComplex* right, int bins, int loudspeakers,
    float* azimuths, float* elevations)
{
    if (loudspeakers < 1 || bins < 1)
        return 0;
    if (loudspeakers > kHrtfLoudspeakers || bins > kHrtfBins)
        return 1;
    for (int i = 0; i < loudspeakers; ++i) {
        // Degrees become radians in double, then narrow to float: 90 gives 90 / 180 × π ≈ 1.5708.
        azimuths[i] = float(double(PROCESSOR_HRTF_AZIMUTH[i]) / 180.0 * kPi);
        elevations[i] = float(double(PROCESSOR_HRTF_ELEVATION[i]) / 180.0 * kPi);
        copyRow(left[i].realp, PROCESSOR_HRTF_LEFT_RE, i, kHrtfBins, bins);
        copyRow(left[i].imagp, PROCESSOR_HRTF_LEFT_IM, i, kHrtfBins, bins);
        copyRow(right[i].realp, PROCESSOR_HRTF_RIGHT_RE, i, kHrtfBins, bins);
        copyRow(right[i].imagp, PROCESSOR_HRTF_RIGHT_IM, i, kHrtfBins, bins);
    }
    return 0;
}

// Uses the same 0/1 rules; each loudspeaker row gets the first `directions` gains of its row of
// the 36-channel table.
int ReadGainTables(float** rows, int loudspeakers, int directions)
{
    if (loudspeakers < 1 || directions < 1)
        return 0;
    if (loudspeakers > kHrtfLoudspeakers || directions > kGainTableDirections)
        return 1;
    for (int i = 0; i < loudspeakers; ++i)
        copyRow(rows[i], PROCESSOR_GAINTABLE_36CH, i, kGainTableDirections, directions);
    return 0;
}

int ReadDecorrFilters(DSPSplitComplex* filters, int bins, int channels)
{
    if (channels < 1 || bins < 1)
        return 0;
    if (channels > kDecorrelators12 || bins > kDecorrelatorBins)
        return 1;
    // Up to kDecorrelators8 channels read the 8-channel tables and larger counts the 12-channel
    // ones. Both are indexed with the same kDecorrelatorBins row length.
    const bool small = channels <= kDecorrelators8;
    const float* re = small ? PROCESSOR_DECORRELATOR_8CH_RE : PROCESSOR_DECORRELATOR_12CH_RE;
    const float* im = small ? PROCESSOR_DECORRELATOR_8CH_IM : PROCESSOR_DECORRELATOR_12CH_IM;
    for (int i = 0; i < channels; ++i) {
        copyRow(filters[i].realp, re, i, kDecorrelatorBins, bins);
        copyRow(filters[i].imagp, im, i, kDecorrelatorBins, bins);
    }
    return 0;
}

// The index of the name in the list: 0, 1 or 2. A null or unlisted name gives 3.
int cDevType2iDevType(const char* name)
{
    if (!name)
        return 3;
    static const char* const names[] = { "trelk0", "trelk1", "trelk1AnalysisMicEq" };
    for (int i = 0; i < 3; ++i)
        if (std::strcmp(name, names[i]) == 0)
            return i;
    return 3;
}
