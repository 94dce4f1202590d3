// Microphone triplet table over VBAP's microphone-selection mode.
#include <spac/mic_selector.h>

#include <spac/vbap.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// The three largest gains, largest first; a found maximum is zeroed before the next search,
// which starts from -1 (the lowest index wins ties).
void largestThree(float* gains, int count, int32_t* picks, float* pickGains)
{
    // Each round zeroes its winner in the caller's buffer, so that buffer no longer holds the VBAP
    // gains afterwards.
    for (int round = 0; round < 3; ++round) {
        int best = 0;
        float bestGain = -1.0f;
        for (int m = 0; m < count; ++m)
            if (gains[m] > bestGain) {
                bestGain = gains[m];
                best = m;
            }
        picks[round] = best;
        pickGains[round] = bestGain;
        gains[best] = 0.0f;
    }
}

// Reorders the picks by closeness to the direction (x, y, z): the largest dot product first, a
// nearly equal one (within 0.001) giving way to the larger gain.
void orderByCloseness(const float* mx, const float* my, const float* mz, const double* direction,
    int32_t* picks, const float* pickGains)
{
    // Dot products of the three picked microphones with the direction. A taken entry is set to -2,
    // below any real value, which is at least -1.
    double dots[3];
    for (int j = 0; j < 3; ++j)
        dots[j] = mx[picks[j]] * direction[0] + my[picks[j]] * direction[1] + mz[picks[j]] * direction[2];
    int32_t ordered[3];
    for (int round = 0; round < 3; ++round) {
        int pick = -1;
        double best = -3.0;
        for (int j = 0; j < 3; ++j) {
            if (dots[j] <= -2.0)
                continue;
            // The first live entry is always taken. After that a dot must exceed the best by
            // 0.001, or be at least the best with a larger gain. Example: best 0.5 with gain 0.2
            // yields to 0.5005 with gain 0.3, but not to 0.4995 with gain 0.9.
            if (pick < 0 || dots[j] > best + 0.001 || (dots[j] >= best && pickGains[j] > pickGains[pick])) {
                pick = j;
                best = dots[j];
            }
        }
        ordered[round] = picks[pick];
        dots[pick] = -2.0;
    }
    std::copy(ordered, ordered + 3, picks);
}

} // namespace

// Builds a VBAP instance in microphone-selection mode, then fills triplets[a][e] for integer
// azimuth a and elevation e - 90 degrees. *holder stays null on any failure; on success the
// selector owns the VBAP instance.
void micSelectorInit(MicSelector** holder, const float* micAzimuths, const float* micElevations, int count)
{
    *holder = nullptr;
    VBAPData* vbap = nullptr;
    VBAPinitMicSelectMode(&vbap, micAzimuths, micElevations, count);
    if (!vbap)
        return;
    auto* s = static_cast<MicSelector*>(std::calloc(1, sizeof(MicSelector)));
    if (s) {
        s->vbap = vbap;
        s->count = count;
        s->gains = static_cast<float*>(std::calloc(size_t(count), sizeof(float)));
        s->triplets = static_cast<int32_t(*)[kMicSelectorElevations][3]>(
            std::calloc(kMicSelectorAzimuths, sizeof(*s->triplets)));
    }
    // Four blocks of count floats: the VBAP gains first, then the x, y and z of each microphone.
    float* work = static_cast<float*>(std::calloc(size_t(count) * 4, sizeof(float)));
    if (!s || !s->gains || !s->triplets || !work) {
        std::free(work);
        // micSelectorFree also frees vbap, so vbap is freed directly only when no selector was
        // allocated.
        if (s)
            micSelectorFree(s);
        else
            VBAPfree(vbap);
        return;
    }
    float *mx = work + count, *my = mx + count, *mz = my + count;
    for (int m = 0; m < count; ++m) {
        const double a = micAzimuths[m] * kDegToRad, e = micElevations[m] * kDegToRad;
        mx[m] = float(std::cos(a) * std::cos(e));
        my[m] = float(std::sin(a) * std::cos(e));
        mz[m] = float(std::sin(e));
    }
    for (int a = 0; a < kMicSelectorAzimuths; ++a)
        for (int e = 0; e < kMicSelectorElevations; ++e) {
            // Column e stands for elevation e - 90, so column 0 is -90 degrees.
            const double az = a * kDegToRad, el = (e - 90) * kDegToRad;
            const double direction[3]
                = { std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el) };
            VBAPgetAll(vbap, work, float(a), float(e - 90));
            int32_t* picks = s->triplets[a][e];
            float pickGains[3];
            largestThree(work, count, picks, pickGains);
            orderByCloseness(mx, my, mz, direction, picks, pickGains);
        }
    std::free(work);
    *holder = s;
}

// Gains come from VBAP at the exact direction, while the microphones come from the nearest
// precomputed cell. The returned gains are the ones VBAP gives to those chosen microphones.
void micSelectorGetTriplet(MicSelector* s, float* gains, int32_t* indexes, float azimuth, float elevation)
{
    VBAPgetAll(s->vbap, s->gains, azimuth, elevation);
    // Rows wrap from any azimuth (the bare modulo indexed below row 0 under -360°).
    double row = std::isfinite(azimuth) ? std::fmod(double(azimuth) + 360.5, 360.0) : 0.0;
    // Adding 360.5 before the modulo rounds to the nearest degree: -0.7 gives 359.8 and row 359,
    // and 359.6 gives 0.1 and row 0. Non-finite azimuths use row 0.
    if (row < 0.0)
        row += 360.0;
    const int a = std::min(int(row), kMicSelectorAzimuths - 1);
    const float e = std::isnan(elevation) ? 0.0f : std::clamp(elevation, -90.0f, 90.0f);
    // Rounds to the nearest degree after clamping, so 10.4 gives column 100 (elevation +10), -90
    // gives 0 and +90 gives 180.
    const int column = int(e + 90.5f);
    for (int j = 0; j < 3; ++j) {
        indexes[j] = s->triplets[a][column][j];
        gains[j] = s->gains[indexes[j]];
    }
}

void micSelectorFree(MicSelector* s)
{
    if (!s)
        return;
    std::free(s->gains);
    VBAPfree(s->vbap);
    std::free(s->triplets);
    std::free(s);
}
