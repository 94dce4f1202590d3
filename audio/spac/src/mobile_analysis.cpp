// Compact-device analysis over the encoder: device names, band layout queries and the conversion
// of lags to directions and ratios.
#include <spac/mobile_analysis.h>

#include <spac/spac_encoder.h>

#include <dsp/spatial_metadata.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Device {
    const char* name;
    int type;
};

// Tried in this order; names are compared whole.
constexpr Device kDevices[] = {
    { "brelt", 1 },
    { "quisk", 2 },
    { "plovent", 3 },
    { "tarvik", 4 },
    { "tarvik10", 11 },
    { "zomber", 5 },
    { "glimmet", 6 },
    { "dravun360", 7 },
    { "dravun1", 8 },
    { "fenrup", 9 },
    { "skolvane", 10 },
};

// Sample rate assumed when converting bins to hertz.
constexpr float kSampleRate = 48000.0f;
// Fixed value reported as the top band's upper limit.
constexpr float kLastLimit = 23988.28125f;

// Band start bins for the encoder's tuning; row[k] is the first bin of band k.
const int16_t* bandRow(const SpacEncoder* state)
{
    return spac_band_edge_row(spac_impl_tuning(state)->bandRow);
}

float centreOf(const int16_t* row, int k)
{
    // Midpoint between this band's first bin and the next band's first bin, or half the FFT size
    // for the last band, converted to hertz. For example, edges 4 and 8 give bin 6, that is 6 ·
    // 48000 / kSpacEncoderFftSize Hz.
    const int next = k < kMobileBands - 1 ? row[k + 1] : kSpacEncoderFftSize / 2;
    return (row[k] + next) * 0.5f / kSpacEncoderFftSize * kSampleRate;
}

// Lag steps over the largest lag a pair spacing allows (at least 1).
float lagScale(float spacing)
{
    // Rounds the spacing in samples to a whole step. Dividing a lag by this maps the largest lag
    // onto ±1.
    return std::max(1.0f, std::floor(spacing / kSpacMetresPerSample + 0.5f));
}

// Diffuse-field coherence of two omnidirectional microphones d metres apart at frequency f,
// taken off the measured coherence; 0 where it is undefined (no spacing).
float ratioOf(float coherence, float centre, float d)
{
    // 2π f d / c with c = 340 m/s; the sinc of this value is the diffuse coherence s.
    const float a = float(6.283185308 * double(centre) * double(d) / 340.0);
    if (!(a > 0.0f))
        return 0.0f;
    const float s = float(std::sin(double(a)) / double(a));
    if (!(s < 1.0f))
        return 0.0f;
    // Rescales so that coherence s gives 0 and coherence 1 gives 1: with s = 0.5, a coherence of
    // 0.75 gives 0.5.
    const float ratio = (coherence - s) / (1.0f - s);
    if (!(ratio > 0.0f))
        return 0.0f; // also a NaN coherence
    return std::min(ratio, 1.0f);
}

} // namespace

int mobileDeviceType(const char* name)
{
    // Null or unknown names give type 0; "tarvik10" never matches "tarvik" because names are
    // compared whole.
    if (!name)
        return 0;
    for (const Device& d : kDevices)
        if (std::strcmp(name, d.name) == 0)
            return d.type;
    return 0;
}

int initAnalysisDataMobile(SpacEncoder** out, const char* deviceName)
{
    if (!out)
        return -1;
    // Passes the encoder's init result through; -1 comes from here only when out is null.
    return spac_impl_Init_encoder(out, mobileDeviceType(deviceName));
}

void freeAnalysisDataMobile(SpacEncoder* state)
{
    spac_impl_Close_encoder(state);
}

int getFreqBandLimits(const SpacEncoder* state, float* limits, int bands)
{
    // bands must equal kMobileBands exactly, or nothing is written.
    if (!state || bands != kMobileBands)
        return -1;
    const int16_t* row = bandRow(state);
    for (int k = 0; k < kMobileBands - 1; ++k)
        limits[k] = (row[k + 1] - 0.5f) / kSpacEncoderFftSize * kSampleRate;
    limits[kMobileBands - 1] = kLastLimit;
    return 0;
}

int getBandCenterFrequencies(const SpacEncoder* state, float* centres, int bands)
{
    if (!state || bands != kMobileBands)
        return -1;
    const int16_t* row = bandRow(state);
    for (int k = 0; k < kMobileBands; ++k)
        centres[k] = centreOf(row, k);
    return 0;
}

int getDeviceEqGains(const SpacEncoder* state, float* gains, const float* frequencies, int bands)
{
    if (!state || bands != kMobileBands)
        return -1;
    // Linearly interpolates the tuning's EQ gains over SPAC_EQ_FREQUENCIES. Frequencies at or
    // below the first point take the first gain, and so does NaN; those at or above the last point
    // take the last gain.
    const float* eq = spac_impl_tuning(state)->eqGains;
    const float* grid = SPAC_EQ_FREQUENCIES;
    for (int k = 0; k < kMobileBands; ++k) {
        const float f = frequencies[k];
        if (!(f > grid[0])) {
            gains[k] = eq[0];
            continue;
        }
        if (f >= grid[kSpacEqPoints - 1]) {
            gains[k] = eq[kSpacEqPoints - 1];
            continue;
        }
        int j = 1;
        // This loop ends because f is below the last grid point here; it stops at the first point
        // not below f.
        while (grid[j] < f)
            ++j;
        const float t = (f - grid[j - 1]) / (grid[j] - grid[j - 1]);
        // Example: points at 100 and 200 Hz with gains 1 and 3, and f = 150, give t = 0.5 and a
        // gain of 2.
        gains[k] = (1.0f - t) * eq[j - 1] + t * eq[j];
    }
    return 0;
}

int getMicPositions(const SpacEncoder* state, float* azimuths, float* elevations, float* distances, int count)
{
    if (!state)
        return -1;
    const SpacTuning* t = spac_impl_tuning(state);
    // Asking for more microphones than the tuning has returns -1 and writes nothing.
    if (count > t->numMics)
        return -1;
    for (int i = 0; i < count; ++i) {
        azimuths[i] = t->micAzimuth[i];
        elevations[i] = t->micElevation[i];
        distances[i] = t->micDistance[i];
    }
    return 0;
}

void directionAnalysisMobile(
    SpacEncoder* state, SpatialMetaData* metadata, const float* const* channels, int count)
{
    if (!state || !metadata || !channels || (count != 3 && count != 4))
        return;
    // V starts at zero because only the four-channel analysis fills it. With three channels the
    // vertical lag is therefore zero, and so is the elevation.
    int F[kSpacEncoderBands], L[kSpacEncoderBands], V[kSpacEncoderBands] = {};
    float C[kSpacEncoderBands], quantised[kSpacEncoderBands];
    if (count == 4)
        spac_impl_spac_ana_4chan(
            channels[0], channels[1], channels[2], channels[3], state, F, L, quantised, V, C);
    else
        spac_impl_spac_ana(channels[0], channels[1], channels[2], state, F, L, quantised, C);

    const int16_t* row = bandRow(state);
    const float lateral = lagScale(spac_impl_lateral_spacing(state));
    const float vertical = lagScale(spac_impl_vertical_spacing(state));
    const float spacing = spac_impl_tuning(state)->mainSpacing;
    // Writes no more bands than the metadata holds.
    const int bands = std::min(kMobileBands, metadata->entries);
    for (int k = 0; k < bands; ++k) {
        if (L[k] == kSpacNoLag) {
            metadata->azimuth[k] = metadata->elevation[k] = metadata->ratio[k] = 0.0f;
            continue;
        }
        // A positive vertical lag has the pair's first microphone (the tunings' lower one)
        // hearing first: the source is below.
        const float y = L[k] / lateral, z = -V[k] / vertical;
        // Clamped at 0 when y² + z² exceeds 1.
        const float x = std::sqrt(std::max(0.0f, 1.0f - y * y - z * z));
        float azimuth = std::atan2(y, x);
        // An F of 0 reflects the direction to the back: 0.5 rad becomes π - 0.5, and -0.5 becomes
        // -π + 0.5.
        if (F[k] == 0)
            azimuth = azimuth >= 0.0f ? float(M_PI) - azimuth : -float(M_PI) - azimuth;
        metadata->azimuth[k] = azimuth;
        metadata->elevation[k] = std::atan2(z, std::sqrt(x * x + y * y));
        // Band 0 always gets ratio 0.
        metadata->ratio[k] = k == 0 ? 0.0f : ratioOf(C[k], centreOf(row, k), spacing);
    }
}
