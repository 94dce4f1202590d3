// Automatic gain control of the spatial renderers: per-band gains before synthesis (bass and
// direction-weighted group limiters on top of broadband fast and slow level control) and, on
// the rendered pair, a block peak limiter plus the update of the fast and slow gains. A separate
// stand-alone limiter serves the low-complexity synthesis. Internal modes: 0 and 1 adaptive
// (1 with the user gain), 2 user gain and limiter only, 3 user gain only.
#pragma once

#include <vdsp/vdsp.h>

class FIO_TRACE;

constexpr int kAgcBands = 32;
constexpr int kAgcGroups = 3;
constexpr int kAgcDirections = 18;
constexpr int kAgcLimiterBlock = 256;

struct AgcLimiterData {
    int channels;
    float* peaks; // per channel: largest scaled block peak of the current call
    float gain; // limiter state, 1.0 at creation
    float appliedEnd; // gain applied at the end of the last block
    float appliedStart; // gain applied at its start
};

struct AgcData {
    int fftSize;
    int hop;
    int sampleRate;
    int inputChannels;
    int bands;
    int mode; // internal mode 0..3

    float* bandWeights; // per band
    float** bandPowers; // per input channel, per band
    float* bandGains; // per band: the binaural path's result
    float frameWeightedPower; // W

    int fastStartupFrames;
    float fastMaxGain, fastFall, fastRiseLimit, fastFloor, fastSlope, fastOffset, fastRise, fastMinGain;
    int fastFrames;
    float fastPowerEstimate, fastTarget, fastGain;

    int slowStartupFrames;
    float slowCoefficient, slowRiseLimit, slowFloor, slowSlope, slowOffset, slowRaiseMargin, slowMinGain;
    int slowFrames;
    float slowPowerEstimate, slowTarget, slowGain;

    int bassBands;
    float bassNormalisation, bassThreshold, bassPowerEstimate, bassGain;

    int groups;
    int groupBounds[kAgcGroups + 1]; // first band of each group, then the band count
    float groupNormalisation[kAgcGroups];
    float groupThresholdsDb[kAgcGroups];
    int directionTableLength;
    float directionTables[kAgcGroups][kAgcDirections]; // dB per |azimuth| step of 10 degrees
    float groupPowerEstimates[kAgcGroups];
    float groupGains[kAgcGroups];
    float groupThresholds[kAgcGroups];

    AgcLimiterData* limiter; // for the output channels
};

// Public gain-control mode m (0..3) to the internal mode 3 - m; any other value gives 3 (off).
int agcInternalMode(int publicMode);

// Creates the record in internal mode 3. bands must be 32 and bandEdges (last bin of each band,
// inclusive) strictly increasing within 0..N/2. Null through out on bad arguments or exhaustion.
void initAgc(AgcData** out, int fftSize, int hop, int sampleRate, int inputChannels, int outputChannels,
    int bands, const int* bandEdges, int binaural);
// Selects the parameter table (binaural, or the SPAC table of the mode), derives every parameter
// and resets all state, the limiter included. A mode outside 0..3 is taken as 3.
void InitAgcMode(AgcData* agc, const int* bandEdges, int binaural, int mode);
void freeAgc(AgcData* agc);

// Binaural path: band gains from the input spectra (N/2 + 1 bins each), per-channel direct and
// ambient gains and rotated azimuths (radians); leaves them in agc->bandGains. Same band edges
// as at creation. Audio thread; allocates nothing.
void ProcessAgcBinaural(AgcData* agc, const DSPSplitComplex* spectra, const int* bandEdges,
    const float* directGains, const float* ambientGains, const float* azimuths, float userGain,
    float outputScale);
// SPAC path: band gains from per-channel band powers, per-band factors and per-band rotated
// azimuths (radians), written to gains (one per band).
void ProcessAgc(AgcData* agc, float** bandPowers, const float* bandFactors, const float* azimuths,
    float* gains, float userGain, float outputScale);
// Limits the rendered pair in place (whole blocks of 256 samples; a shorter tail is untouched)
// and, in modes 0 and 1, updates the fast and slow gains for the next frame.
void ProcessAgc2(AgcData* agc, float* left, float* right, int length);

// Stand-alone limiter; the sample rate takes no part.
void initAgcLimiter(AgcLimiterData** out, int sampleRate, int channels);
void freeAgcLimiter(AgcLimiterData* limiter);
// Scales by scale and limits every channel to [-1, 1] in whole blocks of 256 samples.
void ProcessAgcLimiter(AgcLimiterData* limiter, float** channels, int length, float scale);

// Register the gain control's and the limiter's internal signals as trace groups.
void AddAgcTraces(AgcData* agc, FIO_TRACE* trace);
void AddAgcLimiterTraces(AgcLimiterData* limiter, FIO_TRACE* trace);
