// Layout of the low-complexity synthesis chain and the nearest-ear microphone selection.
#include <dsp/synthesis_frames.h>

#include <dsp/kernel_alloc.h>

#include <cassert>
#include <cmath>
#include <cstdlib>

using namespace dsp_internal;

namespace {

// Upper bound on both synthesis channels and microphones.
constexpr int kMaxChannels = 32;
constexpr float kLeadMargin = 0.25f; // in y, before the ears move to other microphones
constexpr double kTiltDegrees = 1e-4; // keeps the rotation off its poles

bool supportedFrame(int frameSize)
{
    return frameSize == 256 || frameSize == 512 || frameSize == 1024 || frameSize == 2048;
}

// Replaces NaN and ±infinity with 0, so a bad angle acts as a plain zero rotation or direction.
float finiteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

// *out stays null on an unsupported frame size, a channel count outside 1..32, no bands or null
// limits. bandLimitsHz must hold numBands values, and blocksPerFrame is frameSize /
// kSynthesisBlockSize.
void initCommonSynthesisData(CommonSynthesisData** out, int numChannels, int frameSize, int numBands,
    const float* bandLimitsHz, float sampleRate)
{
    assert(out);
    *out = nullptr;
    if (!supportedFrame(frameSize) || numChannels < 1 || numChannels > kMaxChannels || numBands < 1
        || !bandLimitsHz)
        return;
    auto* c = allocZeroed<CommonSynthesisData>(1);
    if (!c)
        return;
    c->blockSize = kSynthesisBlockSize;
    c->numBins = kSynthesisBins;
    c->frameSize = frameSize;
    c->blocksPerFrame = frameSize / kSynthesisBlockSize;
    c->numChannels = numChannels;
    c->numBands = numBands;
    c->sampleRate = sampleRate;
    c->bandFirstBin = allocZeroed<int32_t>(size_t(numBands));
    c->bandLastBin = allocZeroed<int32_t>(size_t(numBands));
    c->bandCentreHz = allocZeroed<float>(size_t(numBands));
    c->binCentreHz = allocZeroed<float>(kSynthesisBins);
    if (!c->bandFirstBin || !c->bandLastBin || !c->bandCentreHz || !c->binCentreHz) {
        freeCommonSynthesisData(c);
        return;
    }
    // Bin 0 keeps the zeroed 0 Hz. The divisor is 256 whatever the frame size, so at 48000 Hz bin
    // 1 sits at 0.75 × 187.5 = 140.625 Hz and bin 9 at 5 × 187.5 = 937.5 Hz.
    for (int i = 1; i < kSynthesisBins; ++i) {
        // Sub-bins 1..8 sit a quarter of a bin either side of bins 1..4.
        const float v = i <= 8 ? 0.5f * float(i) + 0.25f : float(i - 4);
        c->binCentreHz[i] = v * sampleRate / 256.0f;
    }
    updateCommonSynthesisDataFreqBandLimitsHz(c, bandLimitsHz);
    *out = c;
}

// A band ends at the last bin whose centre lies below its limit and starts one bin after the
// previous band's end. A limit of 0 Hz or less repeats the previous end, and any band whose end
// equals the previous one's has first > last and no bins. The top band is then stretched to the
// last bin. For example, at 48000 Hz a first limit of 200 Hz gives band 0 bins 0..1, since bin 2
// sits at 234.375 Hz.
void updateCommonSynthesisDataFreqBandLimitsHz(CommonSynthesisData* c, const float* limits)
{
    int a = 0;
    for (int i = 0; i < c->numBands; ++i) {
        int last = -1;
        for (int j = 0; j < kSynthesisBins; ++j)
            if (c->binCentreHz[j] < limits[i])
                last = j;
        if (last >= 0)
            a = last;
        c->bandLastBin[i] = a;
        c->bandFirstBin[i] = i == 0 ? 0 : c->bandLastBin[i - 1] + 1;
    }
    c->bandLastBin[c->numBands - 1] = kSynthesisBins - 1;
    c->bandCentreHz[0] = 0.0f;
    // Band 0 is centred at 0 Hz; later centres are midpoints of consecutive limits, so 200 and 400
    // give 300 Hz.
    for (int i = 1; i < c->numBands; ++i)
        c->bandCentreHz[i] = (limits[i] + limits[i - 1]) / 2.0f;
}

void freeCommonSynthesisData(CommonSynthesisData* c)
{
    if (!c)
        return;
    std::free(c->bandFirstBin);
    std::free(c->bandLastBin);
    std::free(c->bandCentreHz);
    std::free(c->binCentreHz);
    std::free(c);
}

// compact keeps only the first two microphones but still requires numMics ≥ 2. Angles are in
// radians, and non-finite ones become 0. micVectors holds each microphone's fixed unit vector,
// three floats apiece, in the unrotated frame.
void initNearestEarSelector(
    NearestEarSelector** out, int numMics, const float* micAzimuths, const float* micElevations, bool compact)
{
    assert(out);
    *out = nullptr;
    const int count = compact ? 2 : numMics;
    if (count < 1 || numMics < count || numMics > kMaxChannels || !micAzimuths || !micElevations)
        return;
    auto* s = allocZeroed<NearestEarSelector>(1);
    if (!s)
        return;
    s->count = count;
    s->leftMic = -1;
    s->rightMic = -1;
    s->micVectors = allocZeroed<float>(size_t(3 * count));
    initSpatialMetaData(&s->micDirections, count);
    if (!s->micVectors || !s->micDirections) {
        freeNearestEarSelector(s);
        return;
    }
    for (int m = 0; m < count; ++m) {
        const float azimuth = finiteOrZero(micAzimuths[m]), elevation = finiteOrZero(micElevations[m]);
        s->micDirections->azimuth[m] = azimuth;
        s->micDirections->elevation[m] = elevation;
        spherical2Cartesian(&s->micVectors[3 * m], &s->micVectors[3 * m + 1], &s->micVectors[3 * m + 2],
            azimuth, elevation, 1.0f);
    }
    *out = s;
}

// Angles arrive in degrees. The left ear goes to the microphone with the largest rotated y, but an
// earlier choice stays until a rival leads it by more than kLeadMargin. The right ear is chosen
// only when the left one changes.
void selectNearestEars(NearestEarSelector* s, float yaw, float pitch, float roll)
{
    float yawRadians = 0.0f;
    rotateDirections(s->micDirections, s->count, &yawRadians, double(finiteOrZero(yaw)),
        double(finiteOrZero(pitch)) + kTiltDegrees, double(finiteOrZero(roll)) + kTiltDegrees);
    const float* y = s->micDirections->y;
    int f = 0;
    for (int m = 1; m < s->count; ++m)
        if (y[m] > y[f])
            f = m;
    // On the first call leftMic is -1, so a choice is always made.
    if (s->leftMic >= 0 && !(y[f] > y[s->leftMic] + kLeadMargin))
        return;
    s->leftMic = f;
    // The right ear takes the microphone facing most away from the left one.
    int right = 0;
    float lowest = 0;
    for (int m = 0; m < s->count; ++m) {
        // Dot products of the unrotated vectors equal those of the rotated ones, because a
        // rotation keeps dot products. With a single microphone, the right ear gets the same one
        // as the left.
        const float* a = &s->micVectors[3 * m];
        const float* b = &s->micVectors[3 * f];
        const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        if (m == 0 || dot < lowest) {
            lowest = dot;
            right = m;
        }
    }
    s->rightMic = right;
}

void freeNearestEarSelector(NearestEarSelector* s)
{
    if (!s)
        return;
    std::free(s->micVectors);
    freeSpatialMetaData(s->micDirections);
    std::free(s);
}
