// VBAP layout check, set-up of the grid of triplet gains, and look-up.
#include <spac/vbap.h>

#include "vbap_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace vbap_internal;

namespace {

// Both the grid look-up and the layout checks work in degrees and convert with this factor.
constexpr float kDegToRad = 0.017453289f;
constexpr float kPi = 3.1415927f;
constexpr int kAzimuthSteps = 180; // 2° apart from 0
// Elevation rows run from -90° to 90° in 5° steps, so row 18 is the horizon.
constexpr int kElevationSteps = 37; // 5° apart from -90

void unitVector(float azimuth, float elevation, float& x, float& y, float& z)
{
    // Azimuth turns from the x axis towards the y axis; elevation lifts towards z.
    const double a = double(azimuth * kDegToRad), e = double(elevation * kDegToRad);
    x = float(std::cos(a) * std::cos(e));
    y = float(std::sin(a) * std::cos(e));
    z = float(std::sin(e));
}

// An empty record with its grid tables; null on exhaustion.
VBAPData* allocateData(int speakers, int azimuths, int elevations, bool withWeights)
{
    // The tables hold three entries per grid direction, indexed as azimuth × numElevations +
    // elevation.
    auto* d = static_cast<VBAPData*>(std::calloc(1, sizeof(VBAPData)));
    if (!d)
        return nullptr;
    const size_t entries = size_t(azimuths) * size_t(elevations);
    d->numSpeakers = speakers;
    d->numAzimuths = azimuths;
    d->numElevations = elevations;
    d->tripletGains = static_cast<float**>(std::calloc(entries, sizeof(float*)));
    d->tripletSpeakers = static_cast<int**>(std::calloc(entries, sizeof(int*)));
    // One block per table; the entries point into it.
    float* gains = static_cast<float*>(std::calloc(entries * 3, sizeof(float)));
    int* indices = static_cast<int*>(std::calloc(entries * 3, sizeof(int)));
    if (withWeights) {
        d->topWeights = static_cast<float*>(std::calloc(size_t(speakers), sizeof(float)));
        d->bottomWeights = static_cast<float*>(std::calloc(size_t(speakers), sizeof(float)));
    }
    if (!d->tripletGains || !d->tripletSpeakers || !gains || !indices
        || (withWeights && (!d->topWeights || !d->bottomWeights))) {
        std::free(gains);
        std::free(indices);
        std::free(d->tripletGains);
        std::free(d->tripletSpeakers);
        // Both pointer arrays are already freed, so they are nulled to keep VBAPfree from freeing
        // them again.
        d->tripletGains = nullptr;
        d->tripletSpeakers = nullptr;
        VBAPfree(d);
        return nullptr;
    }
    for (size_t e = 0; e < entries; ++e) {
        d->tripletGains[e] = gains + 3 * e;
        d->tripletSpeakers[e] = indices + 3 * e;
    }
    return d;
}

// The top (sign +1) or bottom (-1) virtual loudspeaker's mode and the look-up limit.
void virtualMode(float extreme, float sign, int& mode, float& limit)
{
    const float e = extreme * sign;
    // Below 20° (mode 2), look-ups are clamped to the layout's own extreme elevation and the
    // virtual loudspeaker's gain is dropped. From 20° to under 45° (mode 1), a virtual loudspeaker
    // at the pole is shared out among its neighbours. At 45° or more (mode 0), no virtual
    // loudspeaker is added. A highest loudspeaker at 30° gives mode 1 and a limit of 90°.
    if (e < 20.0f) {
        mode = 2;
        limit = extreme;
    } else if (e < 45.0f) {
        mode = 1;
        limit = 90.0f * sign;
    } else {
        mode = 0;
        limit = 90.0f * sign;
    }
}

// Gains of the best triplet for each grid direction: the one whose smallest gain is largest.
void fillGainTable(VBAPData* d, const Triplet* triplets)
{
    for (int a = 0; a < d->numAzimuths; ++a)
        for (int e = 0; e < d->numElevations; ++e) {
            float x, y, z;
            unitVector(float(2 * a), float(5 * e - 90), x, y, z);
            float best = -1000000.0f;
            float gains[3] = { 0, 0, 0 };
            const Triplet* chosen = nullptr;
            // A direction inside a triplet gives three non-negative gains, so picking the largest
            // minimum picks the triplet that contains the direction, or else the one it is nearest
            // to.
            for (const Triplet* t = triplets; t; t = t->next) {
                float g[3];
                for (int r = 0; r < 3; ++r)
                    g[r] = t->inverse[3 * r] * x + t->inverse[3 * r + 1] * y + t->inverse[3 * r + 2] * z;
                const float smallest = std::min({ g[0], g[1], g[2] });
                if (smallest > best) {
                    best = smallest;
                    std::copy(g, g + 3, gains);
                    chosen = t;
                }
            }
            const size_t entry = size_t(a) * size_t(d->numElevations) + size_t(e);
            // Entries with no chosen triplet keep zero gains and loudspeaker 0.
            if (!chosen)
                continue;
            const float norm = std::sqrt(gains[0] * gains[0] + gains[1] * gains[1] + gains[2] * gains[2]);
            for (int r = 0; r < 3; ++r) {
                // After scaling to unit energy, every gain is floored at 0.0001, so slightly
                // negative gains become a tiny positive value.
                d->tripletGains[entry][r] = std::max(norm > 0.0f ? gains[r] / norm : 0.0f, 0.0001f);
                d->tripletSpeakers[entry][r] = chosen->ls[r];
            }
        }
}

// Shares a virtual loudspeaker out equally among the real ones it forms triplets with.
void fillVirtualWeights(float* weights, int virtualIndex, const Triplet* triplets, int speakers)
{
    std::vector<char> shares(size_t(speakers), 0);
    for (const Triplet* t = triplets; t; t = t->next)
        if (t->ls[0] == virtualIndex || t->ls[1] == virtualIndex || t->ls[2] == virtualIndex)
            for (int m : t->ls)
                if (m < speakers)
                    shares[size_t(m)] = 1;
    const int count = int(std::count(shares.begin(), shares.end(), 1));
    for (int s = 0; s < speakers; ++s)
        weights[s] = shares[size_t(s)] && count ? 1.0f / float(count) : 0.0f;
}

float finiteOrZero(float v)
{
    return std::isnan(v) ? 0.0f : v;
}

} // namespace

int VBAPcheckSetup(const float* az, const float* el, int n)
{
    // Return codes: 2 for too many loudspeakers, 1 for fewer than two, and 7 for two loudspeakers
    // less than about 10° apart (cosine above 0.9849).
    if (n > kVbapMaxSpeakers)
        return 2;
    if (n < 2)
        return 1;
    struct Unit {
        float x, y, z;
    };
    std::vector<Unit> u(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        unitVector(az[i], el[i], u[size_t(i)].x, u[size_t(i)].y, u[size_t(i)].z);
    for (size_t i = 0; i < u.size(); ++i)
        for (size_t j = i + 1; j < u.size(); ++j)
            if (u[i].x * u[j].x + u[i].y * u[j].y + u[i].z * u[j].z > 0.9849f)
                return 7;
    if (n == 2) {
        // A pair must lie on the horizon with the first on the positive (left) side and the second
        // on the negative side (code 6); a pair wider than ±80° gives code 3.
        if (el[0] != 0.0f || el[1] != 0.0f || !(az[0] > 0.0f) || !(az[1] < 0.0f))
            return 6;
        return az[0] > 80.0f || az[1] < -80.0f ? 3 : 0;
    }
    std::vector<float> horizontal;
    for (int i = 0; i < n; ++i)
        if (el[i] == 0.0f)
            horizontal.push_back(az[i]);
    if (horizontal.size() < 3)
        return 3;
    // Each horizontal loudspeaker needs another within 160° in the positive direction: 0°, 120°
    // and 240° pass, but 0°, 90° and 180° fail because 180° reaches 0° only after 180°.
    for (float from : horizontal) {
        bool neighbour = false;
        for (float to : horizontal) {
            // fmod keeps huge angles from looping forever.
            float d = std::fmod(to - from, 360.0f);
            if (d < 0.0f)
                d += 360.0f;
            if (d > 0.0f && d <= 160.0f)
                neighbour = true;
        }
        if (!neighbour)
            return 3;
    }
    // Elevated loudspeakers must be at least 20° above or below the horizon (codes 4 and 5).
    for (int i = 0; i < n; ++i) {
        if (el[i] > 0.0f && el[i] < 20.0f)
            return 4;
        if (el[i] < 0.0f && el[i] > -20.0f)
            return 5;
    }
    return 0;
}

void VBAPinitInternal(
    VBAPData** handle, const float* az, const float* el, int count, int virtualSpeakers, int micSelectMode)
{
    *handle = nullptr;
    if (count < 2)
        return;
    if (count == 2) {
        VBAPinitStereo(handle, az, el);
        return;
    }
    int topMode = 0, bottomMode = 0;
    float maxElevation = 90.0f, minElevation = -90.0f;
    // Virtual loudspeakers are added only for ordinary set-ups, never in microphone-selection
    // mode.
    if (virtualSpeakers && !micSelectMode) {
        virtualMode(*std::max_element(el, el + count), 1.0f, topMode, maxElevation);
        virtualMode(*std::min_element(el, el + count), -1.0f, bottomMode, minElevation);
    }
    // Real loudspeakers, then the zenith and nadir virtual ones.
    std::vector<Speaker> speakers;
    for (int i = 0; i < count; ++i)
        speakers.push_back({ 0, 0, 0, az[i], el[i], 1.0f });
    // Virtual indices follow the real ones, so VBAPgetAll tells them apart because their index is
    // at least the real count.
    int topIndex = 0, bottomIndex = 0;
    if (topMode) {
        topIndex = int(speakers.size());
        speakers.push_back({ 0, 0, 0, 0.0f, 90.0f, 1.0f });
    }
    if (bottomMode) {
        bottomIndex = int(speakers.size());
        speakers.push_back({ 0, 0, 0, 0.0f, -90.0f, 1.0f });
    }
    for (Speaker& s : speakers)
        unitVector(s.azimuth, s.elevation, s.x, s.y, s.z);

    Triplet* triplets = choose_ls_triplets(speakers.data(), int(speakers.size()), micSelectMode);
    if (!triplets)
        return;
    calculate_3x3_matrixes(triplets, speakers.data());
    // The record counts only the real loudspeakers; the pole weights are filled only for mode 1,
    // the only mode in which VBAPgetAll reads them.
    VBAPData* d = allocateData(count, kAzimuthSteps, kElevationSteps, true);
    if (d) {
        d->topMode = topMode;
        d->bottomMode = bottomMode;
        d->topIndex = topIndex;
        d->bottomIndex = bottomIndex;
        d->maxElevation = maxElevation;
        d->minElevation = minElevation;
        fillGainTable(d, triplets);
        if (topMode == 1)
            fillVirtualWeights(d->topWeights, topIndex, triplets, count);
        if (bottomMode == 1)
            fillVirtualWeights(d->bottomWeights, bottomIndex, triplets, count);
    }
    freeTriplets(triplets);
    *handle = d;
}

void VBAPinit(VBAPData** handle, const float* az, const float* el, int count, int virtualSpeakers)
{
    *handle = nullptr;
    if (count < 2 || count > kVbapMaxSpeakers)
        return;
    VBAPinitInternal(handle, az, el, count, virtualSpeakers, 0);
}

void VBAPinitMicSelectMode(VBAPData** handle, const float* az, const float* el, int count)
{
    *handle = nullptr;
    if (count < 2 || count > kVbapMaxSpeakers)
        return;
    VBAPinitInternal(handle, az, el, count, 0, 1);
}

namespace vbap_internal {

void VBAPinitStereo(VBAPData** handle, const float* az, const float* el)
{
    *handle = nullptr;
    if (VBAPcheckSetup(az, el, 2) != 0)
        return;
    VBAPData* d = allocateData(2, kAzimuthSteps, 1, false);
    if (!d)
        return;
    d->twoDimensional = 1;
    d->maxElevation = 0.0f;
    d->minElevation = 0.0f;
    // Uses the single elevation row; index 0 is the left (positive-azimuth) loudspeaker and index
    // 1 the right one.
    const double left = double(az[0] * kDegToRad), right = double(az[1] * kDegToRad);
    for (int a = 0; a < kAzimuthSteps; ++a) {
        double angle = double(float(2 * a) * kDegToRad);
        // Grid angles of 0° to 358° above 180° wrap to negative, and rear directions fold to the
        // front, so 150° behaves as 30° and -150° as -30°.
        if (angle > kPi)
            angle -= 2.0 * kPi;
        // Front-back fold, then clamp between the two loudspeakers.
        if (angle > kPi / 2.0)
            angle = kPi - angle;
        else if (angle < -kPi / 2.0)
            angle = -kPi - angle;
        angle = std::clamp(angle, right, left);
        // Sine-law gains: with loudspeakers at ±30° and a source at 0°, both raw gains are 0.577,
        // which become 0.707 after scaling to unit energy; a source at 30° gives gains 1 and 0.
        const double span = std::sin(right - left);
        double g0 = std::max(std::sin(right - angle) / span, 0.0);
        double g1 = std::max(std::sin(angle - left) / span, 0.0);
        const double norm = std::sqrt(g0 * g0 + g1 * g1);
        if (norm > 0.0) {
            g0 /= norm;
            g1 /= norm;
        }
        d->tripletGains[a][0] = float(g0);
        d->tripletGains[a][1] = float(g1);
        d->tripletSpeakers[a][0] = 0;
        d->tripletSpeakers[a][1] = 1;
    }
    *handle = d;
}

} // namespace vbap_internal

void VBAPgetAll(const VBAPData* d, float* gains, float azimuth, float elevation)
{
    std::fill(gains, gains + d->numSpeakers, 0.0f);
    // Wrapped into [0, 360) first, so any azimuth gives an index inside the table.
    float a = std::fmod(finiteOrZero(azimuth), 360.0f);
    if (!std::isfinite(a))
        a = 0.0f;
    if (a < 0.0f)
        a += 360.0f;
    // Rounds to the nearest 2° column, and 359° wraps to column 0.
    const int ai = int(a * 0.5f + 0.5f) % d->numAzimuths;
    int ei = 0;
    if (!d->twoDimensional) {
        const float e = std::clamp(finiteOrZero(elevation), d->minElevation, d->maxElevation);
        // Row 18 is the horizon, so 42° gives 18 + 8.4 + 0.5, which truncates to row 26 (40°); a
        // stereo record always uses its single row.
        ei = std::clamp(int(float(d->numElevations - 1) * 0.5f + e / 5.0f + 0.5f), 0, d->numElevations - 1);
    }
    const size_t entry = size_t(ai) * size_t(d->numElevations) + size_t(ei);
    const int members = d->twoDimensional ? 2 : 3;
    for (int m = 0; m < members; ++m) {
        const int index = d->tripletSpeakers[entry][m];
        const float g = d->tripletGains[entry][m];
        // Gains add up, so a loudspeaker listed twice in an entry receives both shares. A virtual
        // loudspeaker in mode 1 is spread by its weights; in other modes its gain is dropped.
        if (index < d->numSpeakers) {
            gains[index] += g;
        } else if (index == d->topIndex && d->topMode == 1) {
            for (int j = 0; j < d->numSpeakers; ++j)
                gains[j] += g * d->topWeights[j];
        } else if (index == d->bottomIndex && d->bottomMode == 1) {
            for (int j = 0; j < d->numSpeakers; ++j)
                gains[j] += g * d->bottomWeights[j];
        }
    }
}

void VBAPfree(VBAPData* d)
{
    if (!d)
        return;
    std::free(d->topWeights);
    std::free(d->bottomWeights);
    // Element 0 points at the start of the shared block, so freeing it releases all entries'
    // storage.
    if (d->tripletGains)
        std::free(d->tripletGains[0]);
    if (d->tripletSpeakers)
        std::free(d->tripletSpeakers[0]);
    std::free(d->tripletGains);
    std::free(d->tripletSpeakers);
    std::free(d);
}
