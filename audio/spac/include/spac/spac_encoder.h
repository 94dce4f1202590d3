// Time-difference analysis of compact capture devices (three or four microphones) on 2048-point
// spectra of 1024-sample hops at 48 kHz: per band the lag and coherence of the main (lateral)
// pair, a front/back decision against the third microphone and, with four, the lag of a vertical
// pair. Device differences live in a tuning record chosen by device type (1 to 11). Each encoder
// state is independent: states may run on different threads at once.
#pragma once

#include <cstdint>

constexpr int kSpacEncoderBands = 32;
constexpr int kSpacEncoderHop = 1024;
constexpr int kSpacEncoderFftSize = 2048;
constexpr int kSpacEncoderMaxChannels = 4;
constexpr int kSpacEqPoints = 24;
constexpr int kSpacBandRows = 16;
constexpr int kSpacNoLag = 100; // a band without estimate
// Distance sound travels in one sample at 48 kHz (343 m/s).
constexpr float kSpacMetresPerSample = 0.007145833f;

// The per-device tuning, copied whole into the encoder state.
struct SpacTuning {
    int32_t frontBackRange; // R: half-width of the front/back lag search, quarter samples
    int32_t numMics; // 3 or 4
    float mainSpacing; // metres
    float verticalSpacing; // metres
    // Front/back offsets (quarter samples): lag >= 0 below band 29 / from 29; lag <= -6 below
    // band 26 / from 26; lag -5..-1 below band 26 / from 26.
    int32_t frontBackOffsets[6];
    int32_t frontBackPolarity; // 1: front when the band's lag <= 0; 0: when >= 0
    int32_t spectralWeighting; // 0 in every tuning: the weighting tables are never used
    int32_t alignEnabled; // 1 in every tuning
    float broadbandPrior;
    float frontBackPrior;
    float unusedFloat;
    int32_t alignedBands;
    int32_t unusedInt;
    float lagStep; // samples: 1.0 or 0.5
    int32_t verticalSource; // 0: the vertical pair is (channel 3, selected channel)
    int32_t verticalSelector; // 1: channel 2, 2: channel 1, else channel 0
    int32_t broadbandLow; // bins of the broadband correlations, low inclusive
    int32_t broadbandHigh; // high exclusive
    int32_t bandRow; // row of the band edge table
    float micAzimuth[4]; // radians
    float micElevation[4]; // radians
    float micDistance[4]; // metres from the device centre
    const float* weightingTables[4]; // no tuning enables them: null
    float eqGains[kSpacEqPoints]; // one per SPAC_EQ_FREQUENCIES entry
};

// Row 0 to 15 of the band edge table (row 0 for any other number): band k covers bins row[k] up
// to, not including, row[k + 1] of a 2048-point transform; 33 entries.
const int16_t* spac_band_edge_row(int row);
// Hz of the tuning's equaliser gains.
extern const float SPAC_EQ_FREQUENCIES[kSpacEqPoints];

// Fills the record for device types 1 to 11; any other type leaves it untouched.
void init_ap_tunings(int type, SpacTuning* tuning);

struct SpacEncoder;

// Creates a state for the device type (other types get an all-zero tuning); 0 and the state
// through out, or -1 with null through out and a message on stderr when memory runs out.
int spac_impl_Init_encoder(SpacEncoder** out, int type);
// Null is accepted.
void spac_impl_Close_encoder(SpacEncoder* encoder);
// The tuning the state was made with.
const SpacTuning* spac_impl_tuning(const SpacEncoder* encoder);
// Main-pair and vertical spacings in metres, doubled for a lag step of 0.5 (0 vertical for three
// microphones): the spacings the lag scales refer to.
float spac_impl_lateral_spacing(const SpacEncoder* encoder);
float spac_impl_vertical_spacing(const SpacEncoder* encoder);

// One hop: 1024 new samples of each channel (in the encoder's order: front/back reference,
// main-pair second, main-pair first[, vertical partner]). Per band (32 entries each): front flag
// F (1 front), lateral lag L (lag steps, kSpacNoLag for none), quantised ratios (zeros), main-pair
// coherence C and, with four channels, the vertical lag V (0 for none). Audio thread; allocates
// nothing.
void spac_impl_spac_ana(const float* ch0, const float* ch1, const float* ch2, SpacEncoder* encoder, int* F,
    int* L, float* quantised, float* C);
void spac_impl_spac_ana_4chan(const float* ch0, const float* ch1, const float* ch2, const float* ch3,
    SpacEncoder* encoder, int* F, int* L, float* quantised, int* V, float* C);
