// Complex HRTF pairs for any direction at a fixed list of frequencies, interpolated from the compact
// built-in set (left-ear amplitudes on a 4° × 5° grid at 24 frequencies, one interaural time
// difference per direction; the right ear is the mirror image), and a diffuse-field equalisation
// gain per frequency.
#pragma once

struct HrtfInterpolator {
    float* frequencies; // count, Hz
    int count;
    float* amplitudes; // [azimuth][elevation][count]: left-ear amplitude
    float* itds; // [azimuth][elevation]: seconds, times 1.3
    float azimuthStep; // degrees
    float elevationStep;
};

// Builds the tables for count frequencies (count >= 1; non-finite frequencies read as 0). Null
// through out on bad arguments or when memory runs out.
void hrtfInterpolatorInit(HrtfInterpolator** out, int count, const float* frequencies);
// Equalisation gain at each frequency; the interpolator is not read.
void hrtfInterpolatorGetEqualizationGains(
    const HrtfInterpolator* interpolator, int count, const float* frequencies, float* gains);
// The pair at frequency index k (below the count given at init) for a direction in radians.
// Angles that are not finite read as 0; the elevation is limited to ±90°. A source on the left
// makes the left ear lead.
void hrtfInterpolatorGetHrtf(const HrtfInterpolator* interpolator, int k, float* leftRe, float* leftIm,
    float* rightRe, float* rightIm, float azimuth, float elevation);
// |L|², |R|² and L·conj(R) of the same pair.
void hrtfInterpolatorGetEneAndCross(const HrtfInterpolator* interpolator, int k, float* energies,
    float* crossRe, float* crossIm, float azimuth, float elevation);
void hrtfInterpolatorFree(HrtfInterpolator* interpolator);
