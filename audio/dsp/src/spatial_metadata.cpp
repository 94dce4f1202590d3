// Spatial metadata records, default loudspeaker layouts and listener rotation of directions.
#include <dsp/spatial_metadata.h>

#include <dsp/kernel_alloc.h>

#include <vdsp/vdsp.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
// Count of per-entry arrays in analysisMicEnergy. initSpatialMetaData allocates them and
// freeSpatialMetaData frees them with this same count, so both take it from here.
constexpr int kMicEnergyArrays = 8;

// A default loudspeaker layout gives count directions in degrees. A null elevations pointer means
// every elevation is 0.
struct Layout {
    int count;
    const float* azimuths;
    const float* elevations;
};

constexpr float kAz2[] = { 30, -30 };
constexpr float kAz4[] = { 45, -45, 135, -135 };
constexpr float kAz5[] = { 30, -30, 0, 110, -110 };
constexpr float kAz7[] = { 30, 0, -30, 90, -90, 150, -150 };
constexpr float kAz8[] = { 0, -45, -90, -135, 180, 135, 90, 45 };
constexpr float kAz10[] = { 30, -30, 90, -90, 150, -150, 45, -45, 135, -135 };
constexpr float kEl10[] = { 0, 0, 0, 0, 0, 0, 30, 30, 30, 30 };
constexpr float kAz13[] = { 30, 0, -30, 90, -90, 150, -150, 30, 0, -30, 110, -110, 0 };
constexpr float kEl13[] = { 0, 0, 0, 0, 0, 0, 0, 30, 30, 30, 30, 30, 90 };
constexpr float kAz14[] = { 30, -30, 90, -90, 150, -150, 45, -45, 135, -135, 45, -45, 135, -135 };
constexpr float kEl14[] = { 0, 0, 0, 0, 0, 0, 30, 30, 30, 30, -25, -25, -25, -25 };

// Searched by exact loudspeaker count, so only counts 2, 4, 5, 7, 8, 10, 13 and 14 get positions;
// any other count gets all zeros.
constexpr Layout kLayouts[] = {
    { 2, kAz2, nullptr },
    { 4, kAz4, nullptr },
    { 5, kAz5, nullptr },
    { 7, kAz7, nullptr },
    { 8, kAz8, nullptr },
    { 10, kAz10, kEl10 },
    { 13, kAz13, kEl13 },
    { 14, kAz14, kEl14 },
};

float degreesToRadians(float degrees)
{
    return degrees * kPi / 180.0f;
}

// Divides by the same float kPi that degreesToRadians multiplies by, so 30 degrees converted there
// and back returns 30 up to float rounding.
double radiansToDegrees(float radians)
{
    return static_cast<double>(radians) * 180.0 / static_cast<double>(kPi);
}

// False for a null record as well as for an index outside 0..entries-1.
bool validIndex(const SpatialMetaData* metadata, int index)
{
    return metadata && index >= 0 && index < metadata->entries;
}

// Turns the direction (a, e) by yaw ψ, then pitch θ in the x-z plane, then roll φ in the y-z
// plane; every intermediate is a float, the trigonometry runs in double.
void rotateOne(float a, float e, float psi, float theta, float phi, float* x, float* y, float* z)
{
    // Builds the unit vector with the yaw already applied: subtracting psi from the azimuth turns
    // it by -psi about z. For example, a = psi = π/2 and e = 0 give (1, 0, 0).
    const float ce = static_cast<float>(std::cos(double(e)));
    const float turned = a - psi;
    const float x0 = static_cast<float>(std::cos(double(turned))) * ce;
    const float y0 = static_cast<float>(std::sin(double(turned))) * ce;
    const float z0 = static_cast<float>(std::sin(double(e)));

    // Pitch keeps y and turns the x-z projection by -theta; that projection's length l is sqrt(1 -
    // y²) for a unit vector.
    const float pitchAngle = static_cast<float>(std::atan2(double(z0), double(x0)));
    const float l = static_cast<float>(std::sqrt(double(1.0f - y0 * y0)));
    const float pitched = pitchAngle - theta;
    const float x1 = l * static_cast<float>(std::cos(double(pitched)));
    const float z1 = l * static_cast<float>(std::sin(double(pitched)));
    const float y1 = y0;

    // Roll keeps x and turns the y-z projection, of length sqrt(1 - x²), by +phi.
    const float rollAngle = static_cast<float>(std::atan2(double(z1), double(y1)));
    const float m = static_cast<float>(std::sqrt(double(1.0f - x1 * x1)));
    const float rolled = rollAngle + phi;
    *y = m * static_cast<float>(std::cos(double(rolled)));
    *z = m * static_cast<float>(std::sin(double(rolled)));
    *x = x1;
}

} // namespace

// Both outputs must hold count floats, and the first layout with that count is converted to
// radians. For example, count 5 gives azimuths 30, -30, 0, 110, -110 degrees as 0.5236, -0.5236,
// 0, 1.9199, -1.9199.
void computeDefaultLoudspeakerPositions(float* azimuths, float* elevations, int count)
{
    if (count <= 0)
        return;
    for (const Layout& layout : kLayouts) {
        if (layout.count != count)
            continue;
        for (int c = 0; c < count; ++c) {
            azimuths[c] = degreesToRadians(layout.azimuths[c]);
            elevations[c] = layout.elevations ? degreesToRadians(layout.elevations[c]) : 0.0f;
        }
        return;
    }
    for (int c = 0; c < count; ++c)
        azimuths[c] = elevations[c] = 0.0f;
}

// *out stays null on a negative n or on any failed allocation; a partly built record is handed to
// freeSpatialMetaData.
void initSpatialMetaData(SpatialMetaData** out, int n)
{
    assert(out);
    *out = nullptr;
    if (n < 0)
        return;
    auto* m = allocZeroed<SpatialMetaData>(1);
    if (!m)
        return;
    const size_t count = size_t(n);
    m->entries = n;
    float** floats[] = { &m->azimuth, &m->elevation, &m->rotatedAzimuth, &m->rotatedElevation, &m->x, &m->y,
        &m->z, &m->ratio, &m->distance, &m->analysisEnergy };
    bool ok = true;
    // The allocation sits to the left of && so that it still runs for every field after an earlier
    // one has failed.
    for (float** field : floats)
        ok = (*field = allocZeroed<float>(count)) != nullptr && ok;
    m->analysisMicEnergy = allocChannels(kMicEnergyArrays, count);
    m->shiftIndex1 = allocZeroed<int32_t>(count);
    m->shiftIndex2 = allocZeroed<int32_t>(count);
    if (!ok || !m->analysisMicEnergy || !m->shiftIndex1 || !m->shiftIndex2) {
        freeSpatialMetaData(m);
        return;
    }
    // Fills positions, ratio and distance before the record is returned through *out.
    computeFixedSpatialMetaData(m, n);
    *out = m;
}

void freeSpatialMetaData(SpatialMetaData* m)
{
    if (!m)
        return;
    float* floats[] = { m->azimuth, m->elevation, m->rotatedAzimuth, m->rotatedElevation, m->x, m->y, m->z,
        m->ratio, m->distance, m->analysisEnergy };
    for (float* field : floats)
        std::free(field);
    freeChannels(m->analysisMicEnergy, kMicEnergyArrays);
    std::free(m->shiftIndex1);
    std::free(m->shiftIndex2);
    std::free(m);
}

// Clamps n to entries. The first n entries get the default layout for n, ratio 0.83 and distance
// 1; later entries keep their values.
void computeFixedSpatialMetaData(SpatialMetaData* m, int n)
{
    n = std::min(n, m->entries);
    if (n <= 0)
        return;
    computeDefaultLoudspeakerPositions(m->azimuth, m->elevation, n);
    for (int k = 0; k < n; ++k) {
        m->ratio[k] = 0.83f;
        m->distance[k] = 1.0f;
    }
}

// Reports degrees converted from the stored radians. All three outputs are always written, as
// zeros for an invalid index.
void getChannelPosition(
    const SpatialMetaData* m, int index, float* azimuth, float* elevation, float* distance)
{
    if (!validIndex(m, index)) {
        *azimuth = *elevation = *distance = 0.0f;
        return;
    }
    *azimuth = static_cast<float>(radiansToDegrees(m->azimuth[index]));
    *elevation = static_cast<float>(radiansToDegrees(m->elevation[index]));
    *distance = m->distance[index];
}

// Takes degrees and stores radians, and ignores an invalid index. The Cartesian and rotated fields
// keep their old values until rotateDirections or passThroughDirections runs.
void setChannelPosition(SpatialMetaData* m, int index, float azimuth, float elevation, float distance)
{
    if (!validIndex(m, index))
        return;
    m->azimuth[index] = degreesToRadians(azimuth);
    m->elevation[index] = degreesToRadians(elevation);
    m->distance[index] = distance;
}

// Angles arrive in degrees, and yawOut gets the yaw in radians. For the first min(n, entries)
// entries this writes the rotated unit vector and its azimuth and elevation; for example, yaw 90
// on azimuth 90, elevation 0 gives x = 1 and rotated azimuth 0.
void rotateDirections(SpatialMetaData* m, int n, float* yawOut, double yaw, double pitch, double roll)
{
    const double radiansPerDegree = static_cast<double>(kPi) / 180.0;
    const float psi = static_cast<float>(yaw * radiansPerDegree);
    const float theta = static_cast<float>(pitch * radiansPerDegree);
    const float phi = static_cast<float>(roll * radiansPerDegree);
    *yawOut = psi;
    n = std::min(n, m->entries);
    for (int k = 0; k < n; ++k) {
        float x, y, z;
        rotateOne(m->azimuth[k], m->elevation[k], psi, theta, phi, &x, &y, &z);
        m->x[k] = x;
        m->y[k] = y;
        m->z[k] = z;
        m->rotatedAzimuth[k] = static_cast<float>(std::atan2(double(y), double(x)));
        // Measuring elevation against the horizontal length keeps it within ±π/2, since that
        // length is never negative.
        const float horizontal = static_cast<float>(std::sqrt(double(x * x + y * y)));
        m->rotatedElevation[k] = static_cast<float>(std::atan2(double(z), double(horizontal)));
    }
}

// Copies the stored directions as the rotated ones for the first min(n, entries) entries, and
// leaves x, y and z as they are.
void passThroughDirections(SpatialMetaData* m, int n)
{
    n = std::min(n, m->entries);
    for (int k = 0; k < n; ++k) {
        m->rotatedAzimuth[k] = m->azimuth[k];
        m->rotatedElevation[k] = m->elevation[k];
    }
}

// Angles are in radians; the products are formed in double and rounded once to float.
void spherical2Cartesian(float* x, float* y, float* z, float azimuth, float elevation, float radius)
{
    const double ce = std::cos(double(elevation));
    *x = static_cast<float>(double(radius) * std::cos(double(azimuth)) * ce);
    *y = static_cast<float>(double(radius) * std::sin(double(azimuth)) * ce);
    *z = static_cast<float>(double(radius) * std::sin(double(elevation)));
}

// Element-wise complex product c = a·b of n split-complex values. The last argument 1 asks
// vDSP_zvmul for plain, not conjugated, multiplication; the const_casts only fit the read-only
// inputs into DSPSplitComplex.
void vexo_sigv_cpxmulvectors(const float* aReal, const float* aImag, const float* bReal, const float* bImag,
    float* cReal, float* cImag, int n)
{
    if (n <= 0)
        return;
    const DSPSplitComplex a { const_cast<float*>(aReal), const_cast<float*>(aImag) };
    const DSPSplitComplex b { const_cast<float*>(bReal), const_cast<float*>(bImag) };
    const DSPSplitComplex c { cReal, cImag };
    vDSP_zvmul(&a, 1, &b, 1, &c, 1, vDSP_Length(n), 1);
}
