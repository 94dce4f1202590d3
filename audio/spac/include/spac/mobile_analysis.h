// The compact capture devices' analysis front: creates the encoder from a device name, answers
// the device's band layout, equaliser and microphone geometry, and turns the encoder's per-band
// lags into azimuth, elevation and direct-to-total ratio. 0 for success, -1 for a refused request.
#pragma once

struct SpacEncoder;
struct SpatialMetaData;

constexpr int kMobileBands = 32;
constexpr int kMobileHop = 1024; // new samples per channel and call

// The encoder's device type for a name (exact, case-sensitive), 0 for a name outside the table.
int mobileDeviceType(const char* name);
// The encoder state for the device name; null through out and -1 on failure. A name outside the
// table gets a state with an all-zero tuning.
int initAnalysisDataMobile(SpacEncoder** out, const char* deviceName);
// Null is accepted.
void freeAnalysisDataMobile(SpacEncoder* state);
// Upper band limits (Hz) of the device's 32 bands; -1 for a null state or bands != 32.
int getFreqBandLimits(const SpacEncoder* state, float* limits, int bands);
// Band centre frequencies (Hz); -1 as above.
int getBandCenterFrequencies(const SpacEncoder* state, float* centres, int bands);
// The device's equaliser, interpolated linearly at each of the 32 frequencies; -1 as above.
int getDeviceEqGains(const SpacEncoder* state, float* gains, const float* frequencies, int bands);
// The first count microphones' azimuths, elevations (radians) and distances (metres); -1, with
// nothing written, for a null state or a count above the device's microphones.
int getMicPositions(
    const SpacEncoder* state, float* azimuths, float* elevations, float* distances, int count);
// One analysis of 1024 new samples per channel (3 or 4 channels, in the encoder's order) into the
// metadata's first 32 azimuths, elevations and ratios. Every value written is finite. Audio
// thread; allocates nothing.
void directionAnalysisMobile(
    SpacEncoder* state, SpatialMetaData* metadata, const float* const* channels, int count);
