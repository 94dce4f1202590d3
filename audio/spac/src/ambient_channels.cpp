// Ambient channel selection and microphone matching of the parametric chain.
#include <spac/ambient_channels.h>

#include <spac/mic_selector.h>
#include <spac/spac_data.h>
#include <spac/spatial_synthesis.h>

#include <dsp/decorrelation.h>
#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

using namespace dsp_internal;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// A ring choice is held until the yaw has moved more than this from the yaw at which that choice
// was last made, so small head movements near a boundary do not flip channels back and forth.
constexpr float kSwitchAngle = 0.1745329f; // 10°
// Start value of the switch yaws. wrapOnce takes 2π off it only once, so its distance to any yaw
// stays far above 10° and the first selection of every group is never held back.
constexpr float kNeverSwitched = 100.0f;
constexpr int kVirtualSpeakers = 36;
// Loudspeaker index offsets of the two rings among the 36 virtual loudspeakers. initAmbChData
// allows at most 36 - 24 = 12 ring positions, so ring 2 ends at index 35 or below.
constexpr int kRing1First = 3;
constexpr int kRing2First = 24;
constexpr float kAmbientElevation = 35.2644f; // a cube corner's elevation
constexpr int kReferenceCount = 12;
// Target directions in degrees for matchMicLsForAmbient, of which only the first numAmbient
// entries are used: six horizontal ones 60° apart, then six at 30° up.
constexpr float kReferenceAzimuths[kReferenceCount]
    = { 30, 90, 150, -150, -90, -30, 0, 60, 120, 180, -120, -60 };
constexpr float kReferenceElevations[kReferenceCount] = { 0, 0, 0, 0, 0, 0, 30, 30, 30, 30, 30, 30 };

// Brought once into -π..π.
float wrapOnce(float a)
{
    // One step is enough for the difference of two angles already in -π..π, because that
    // difference lies in -2π..2π.
    if (a > kPi)
        a -= kTwoPi;
    else if (a < -kPi)
        a += kTwoPi;
    return a;
}

float toRadians(float degrees)
{
    // Only values above π are folded, and by one turn: 247.5° gives 4.32 rad and then -1.96 rad
    // (-112.5°). The callers pass non-negative degrees.
    float r = degrees / 180.0f * kPi;
    return r > kPi ? r - kTwoPi : r;
}

// Ring position nearest to `direction` (radians), the lowest position winning ties.
int nearestRingPosition(const float* ring, int size, float direction)
{
    // This start value is above any wrapped distance (at most π), so some position is always
    // chosen. The strict comparison keeps the lowest index on ties.
    float best = 10.0f;
    int choice = 0;
    for (int e = 0; e < size; ++e) {
        const float distance = std::fabs(wrapOnce(direction - ring[e]));
        if (distance < best) {
            best = distance;
            choice = e;
        }
    }
    return choice;
}

// Hysteresis for one group direction on one ring; changed is cleared on every call. Within 10° of
// switchYaw the old choice stands. Otherwise the ring position nearest the group direction turned
// against the yaw is taken. switchYaw moves only when the choice really changes: with switchYaw 0,
// a yaw of 0.15 rad (8.6°) is held and 0.2 rad is evaluated.
void selectOne(const AmbChData* d, const float* ring, float group, float& switchYaw, int32_t& choice,
    uint8_t& changed, float yaw)
{
    changed = 0;
    if (std::fabs(wrapOnce(switchYaw - yaw)) <= kSwitchAngle)
        return;
    const int e = nearestRingPosition(ring, d->ringSize, group - yaw);
    if (e == choice)
        return;
    choice = e;
    changed = 1;
    switchYaw = yaw;
}

// Microphone directions in degrees from the fixed data's direction vectors.
void micDirections(const FixedSpacData* f, std::vector<float>& azimuths, std::vector<float>& elevations)
{
    azimuths.resize(size_t(f->numMics));
    elevations.resize(size_t(f->numMics));
    for (int m = 0; m < f->numMics; ++m) {
        const double x = f->micX[m], y = f->micY[m], z = f->micZ[m];
        // The direction vectors need not be unit length, since atan2 uses only their ratios. The
        // results are in degrees, the unit that matchMicLs and micSelectorInit receive here.
        azimuths[size_t(m)] = float(std::atan2(y, x) * 180.0 / M_PI);
        elevations[size_t(m)] = float(std::atan2(z, std::sqrt(x * x + y * y)) * 180.0 / M_PI);
    }
}

} // namespace

void initAmbChData(AmbChData** out, int numPerGroup, int ringSize, int deviceType)
{
    assert(out);
    *out = nullptr;
    // Every failure leaves *out null. A ringSize above 12 would push ring 2 past the 36 virtual
    // loudspeakers.
    if (numPerGroup < 1 || ringSize < 1 || ringSize > kVirtualSpeakers - kRing2First)
        return;
    // The record comes zeroed, so freeAmbChData can release it when only some of its arrays were
    // allocated.
    auto* d = allocZeroed<AmbChData>(1);
    if (!d)
        return;
    d->numPerGroup = numPerGroup;
    d->ringSize = ringSize;
    d->deviceType = deviceType;
    const size_t n = size_t(numPerGroup);
    d->ringAzimuths1 = allocZeroed<float>(size_t(ringSize));
    d->ringAzimuths2 = allocZeroed<float>(size_t(ringSize));
    d->groupAzimuths1 = allocZeroed<float>(n);
    d->groupAzimuths2 = allocZeroed<float>(n);
    d->switchYaw1 = allocZeroed<float>(n);
    d->switchYaw2 = allocZeroed<float>(n);
    d->ringChoice1 = allocZeroed<int32_t>(n);
    d->ringChoice2 = allocZeroed<int32_t>(n);
    if (!d->ringAzimuths1 || !d->ringAzimuths2 || !d->groupAzimuths1 || !d->groupAzimuths2 || !d->switchYaw1
        || !d->switchYaw2 || !d->ringChoice1 || !d->ringChoice2) {
        freeAmbChData(d);
        return;
    }
    // Every group is therefore evaluated on the first selectAmbientCh. Ring choices start at
    // position 0, so a first nearest position of 0 reports no change.
    std::fill(d->switchYaw1, d->switchYaw1 + n, kNeverSwitched);
    std::fill(d->switchYaw2, d->switchYaw2 + n, kNeverSwitched);
    *out = d;
}

void freeAmbChData(AmbChData* d)
{
    if (!d)
        return;
    float* floats[] = { d->ringAzimuths1, d->ringAzimuths2, d->groupAzimuths1, d->groupAzimuths2,
        d->switchYaw1, d->switchYaw2 };
    for (float* a : floats)
        std::free(a);
    std::free(d->ringChoice1);
    std::free(d->ringChoice2);
    std::free(d);
}

void computeFixedAmbChData(AmbChData* d, const float* speakerAzimuths)
{
    // speakerAzimuths must hold at least 24 + ringSize entries, in radians, because selectOne
    // compares them with the radian group directions.
    for (int e = 0; e < d->ringSize; ++e) {
        d->ringAzimuths1[e] = speakerAzimuths[kRing1First + e];
        d->ringAzimuths2[e] = speakerAzimuths[kRing2First + e];
    }
    for (int i = 0; i < d->numPerGroup; ++i) {
        // With three per group, ring 1 lies at 0°, 120° and -120°, and ring 2 is offset by 60°
        // (60°, 180°, -60°). Otherwise the steps are 90°: ring 1 starts at 67.5° (67.5°, 157.5°,
        // -112.5°, -22.5° for four) and ring 2 at 22.5°.
        const bool thirds = d->numPerGroup == 3;
        d->groupAzimuths1[i] = toRadians(thirds ? 120.0f * float(i) : 67.5f + 90.0f * float(i));
        d->groupAzimuths2[i] = toRadians(thirds ? 60.0f + 120.0f * float(i) : 22.5f + 90.0f * float(i));
    }
}

void selectAmbientCh(
    AmbChData* d, int32_t* targetMap, int32_t* previousTargetMap, uint8_t* changed, float yaw)
{
    // changed, targetMap and previousTargetMap each hold 2·numPerGroup entries, with the ring 1
    // groups first and then ring 2.
    const int n = d->numPerGroup;
    for (int i = 0; i < n; ++i) {
        selectOne(
            d, d->ringAzimuths1, d->groupAzimuths1[i], d->switchYaw1[i], d->ringChoice1[i], changed[i], yaw);
        selectOne(d, d->ringAzimuths2, d->groupAzimuths2[i], d->switchYaw2[i], d->ringChoice2[i],
            changed[n + i], yaw);
    }
    for (int i = 0; i < n; ++i) {
        // The old entry is copied before it is overwritten, so the caller gets both this frame's
        // and last frame's loudspeaker per channel. A ring position becomes a loudspeaker index by
        // adding that ring's first index.
        previousTargetMap[i] = targetMap[i];
        targetMap[i] = d->ringChoice1[i] + kRing1First;
        previousTargetMap[n + i] = targetMap[n + i];
        targetMap[n + i] = d->ringChoice2[i] + kRing2First;
    }
}

void selectMicsForAmbientInBinaural(AmbChData* d, const FixedSpacData* f, SynthesisData* synth)
{
    std::vector<float> micAzimuths, micElevations;
    micDirections(f, micAzimuths, micElevations);
    // The targets are the group directions back in degrees: ring 1 groups below the horizon at the
    // cube-corner elevation, ring 2 groups above it. With fewer ambient channels than
    // 2·numPerGroup, only the first targets are offered.
    const int n = d->numPerGroup, channels = std::min(2 * n, synth->numAmbient);
    std::vector<float> azimuths(static_cast<size_t>(2 * n)), elevations(static_cast<size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        azimuths[size_t(i)] = d->groupAzimuths1[i] / kPi * 180.0f;
        elevations[size_t(i)] = -kAmbientElevation;
        azimuths[size_t(n + i)] = d->groupAzimuths2[i] / kPi * 180.0f;
        elevations[size_t(n + i)] = kAmbientElevation;
    }
    std::vector<int32_t> micOut(static_cast<size_t>(channels)), targetOut(static_cast<size_t>(channels));
    const int pairs = matchMicLs(micAzimuths.data(), micElevations.data(), f->numMics, azimuths.data(),
        elevations.data(), channels, micOut.data(), targetOut.data(), channels);
    // targetOut indexes the target list, which is also the ambient channel index. Channels without
    // a match keep the microphone they had.
    for (int p = 0; p < pairs; ++p)
        synth->ambientMic[targetOut[size_t(p)]] = micOut[size_t(p)];
}

void matchMicLsForAmbient(const FixedSpacData* f, DecorrData* decorr, SynthesisData* synth)
{
    const int ambient = synth->numAmbient, speakers = f->numSpeakers, mics = f->numMics;
    std::vector<int32_t> candidates;
    // With fewer ambient channels than loudspeakers and microphones (and at most 12), the
    // reference directions pick a subset of loudspeakers, sorted by index; otherwise every
    // loudspeaker is a candidate. Example: 4 channels with 8 loudspeakers and 8 microphones offer
    // the loudspeakers matched to 30°, 90°, 150° and -150° on the horizon.
    if (ambient < speakers && ambient < mics && ambient <= kReferenceCount) {
        std::vector<float> refAzimuths(kReferenceAzimuths, kReferenceAzimuths + ambient);
        std::vector<float> refElevations(kReferenceElevations, kReferenceElevations + ambient);
        std::vector<float> lsAzimuths(static_cast<size_t>(speakers)),
            lsElevations(static_cast<size_t>(speakers));
        for (int s = 0; s < speakers; ++s) {
            // The fixed data's angles are radians, while the matching runs in degrees.
            lsAzimuths[size_t(s)] = f->speakerAzimuths[s] / kPi * 180.0f;
            lsElevations[size_t(s)] = f->speakerElevations[s] / kPi * 180.0f;
        }
        std::vector<int32_t> refOut(static_cast<size_t>(ambient)), lsOut(static_cast<size_t>(ambient));
        const int pairs = matchMicLs(refAzimuths.data(), refElevations.data(), ambient, lsAzimuths.data(),
            lsElevations.data(), speakers, refOut.data(), lsOut.data(), ambient);
        candidates.assign(lsOut.begin(), lsOut.begin() + pairs);
        std::sort(candidates.begin(), candidates.end());
    } else {
        for (int s = 0; s < speakers; ++s)
            candidates.push_back(s);
    }
    std::vector<float> micAzimuths, micElevations;
    micDirections(f, micAzimuths, micElevations);
    const int count = int(candidates.size());
    std::vector<float> azimuths(static_cast<size_t>(count)), elevations(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        azimuths[size_t(c)] = f->speakerAzimuths[candidates[size_t(c)]] / kPi * 180.0f;
        elevations[size_t(c)] = f->speakerElevations[candidates[size_t(c)]] / kPi * 180.0f;
    }
    // At most one pair per decorrelator is wanted; the max keeps the vector sizes valid for a
    // negative count.
    const int wanted = std::min(ambient, decorr->decorrelators);
    std::vector<int32_t> micOut(size_t(std::max(wanted, 0))), candidateOut(size_t(std::max(wanted, 0)));
    const int pairs = matchMicLs(micAzimuths.data(), micElevations.data(), mics, azimuths.data(),
        elevations.data(), count, micOut.data(), candidateOut.data(), wanted);
    std::vector<int32_t> order(static_cast<size_t>(pairs));
    // The pairs are taken in the sorter's order over the matched candidate positions. Ambient
    // channel i then gets that pair's microphone, and its decorrelator target gets the loudspeaker
    // index looked up through the candidate list.
    getIntSorter(candidateOut.data(), order.data(), pairs);
    for (int i = 0; i < pairs; ++i) {
        const int p = order[size_t(i)];
        synth->ambientMic[i] = micOut[size_t(p)];
        decorr->targetMap[i] = candidates[size_t(candidateOut[size_t(p)])];
    }
}

int initMicSelectorForSpac(FixedSpacData* f)
{
    // Returns -1 for a null record or a selector that could not be built, and 0 otherwise.
    if (!f)
        return -1;
    unInitMicSelectorForSpac(f); // a rebuild replaces the old selector
    std::vector<float> azimuths, elevations;
    micDirections(f, azimuths, elevations);
    micSelectorInit(&f->micSelector, azimuths.data(), elevations.data(), f->numMics);
    return f->micSelector ? 0 : -1;
}

void unInitMicSelectorForSpac(FixedSpacData* f)
{
    if (!f || !f->micSelector)
        return;
    micSelectorFree(f->micSelector);
    f->micSelector = nullptr;
}
