// Creation of the compact-device encoder, its framing and the two analysis entry points.
#include "spac_encoder_state.h"

#include <spac/spac_fft.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using dsp_internal::allocZeroed;

namespace {

// Row count of the subband shift table less one: lags 0..40 each get a row, so the table has 41
// rows.
constexpr int kShiftLags = 40;
// Bins 1..99 get entries, column k - 1, so the stride is 99; bin 0 is skipped since its phase
// would be 0 at every lag.
constexpr int kShiftBins = 100;

// ramp samples of a sine rise, after pad zeros and before pad ones: the first half of the window.
void fbank_sine_window(float* buffer, int ramp, int pad)
{
    // One running index across the three segments, so the buffer must hold ramp + 2·pad entries:
    // 960 + 64 = 1024 for the filterbank window.
    int n = 0;
    for (int i = 0; i < pad; ++i)
        buffer[n++] = 0.0f;
    for (int i = 0; i < ramp; ++i)
        buffer[n++] = float(std::sin((i + 0.5) * M_PI / (2.0 * ramp)));
    for (int i = 0; i < pad; ++i)
        buffer[n++] = 1.0f;
}

void spac_init_filterbank_window(float* window)
{
    fbank_sine_window(window, 960, 32);
    // Mirrors the first kSpacEncoderHop entries onto the tail, so the window is symmetric and
    // falls as it rose; this relies on fbank_sine_window having filled that many entries.
    for (int n = 0; n < kSpacEncoderHop; ++n)
        window[kSpacEncoderFftSize - 1 - n] = window[n];
}

bool spac_init_subband_shift(SpacSubbandShift* shift, int lags, int bins, int fftSize, float lagStep)
{
    shift->lags = lags;
    shift->stride = bins - 1;
    // With the module's 41 lags and 100 bins this allocates 4100 floats per table; the fill loop
    // writes indices up to 40·99 + 98.
    const size_t size = size_t(bins) * size_t(lags + 1);
    shift->sinTable = allocZeroed<float>(size);
    shift->cosTable = allocZeroed<float>(size);
    // A failure can leave one table allocated; the encoder's close path frees both pointers.
    if (!shift->sinTable || !shift->cosTable)
        return false;
    for (int i = 0; i <= lags; ++i)
        for (int k = 1; k < bins; ++k) {
            const double a = -2.0 * M_PI * lagStep * i * k / fftSize;
            shift->sinTable[i * shift->stride + k - 1] = float(std::sin(a));
            shift->cosTable[i * shift->stride + k - 1] = float(std::cos(a));
        }
    return true;
}

void spac_close_subband_shift(SpacSubbandShift* shift)
{
    if (!shift)
        return;
    std::free(shift->sinTable);
    std::free(shift->cosTable);
    // Nulled so that a repeated close frees nothing twice.
    shift->sinTable = shift->cosTable = nullptr;
}

void fillFractionalDelays(SpacEncoder* e)
{
    // Only rows up to frontBackRange + 15 are filled, capped at the array's 45 rows; for range 24
    // that is 39 rows, and the rest stay zero from the zeroed allocation.
    const int rows = std::min(e->tuning.frontBackRange + 15, kSpacFractionalRows);
    for (int j = 1; j <= rows; ++j)
        for (int k = 0; k < kSpacFractionalBins; ++k) {
            // Row j is a delay of j quarter samples: j = 4 turns bin k by -2π·k/2048, one whole
            // sample.
            const double a = -2.0 * M_PI * 0.25 * j * k / kSpacEncoderFftSize;
            e->fractionalSin[j - 1][k] = float(std::sin(a));
            e->fractionalCos[j - 1][k] = float(std::cos(a));
        }
}

} // namespace

// Returns 0 and sets *out on success; on any failure returns -1 with *out left null. The zeroed
// allocation makes every history start silent, so the first frame's older half is zeros.
int spac_impl_Init_encoder(SpacEncoder** out, int type)
{
    if (!out)
        return -1;
    *out = nullptr;
    auto* e = allocZeroed<SpacEncoder>(1);
    if (!e) {
        std::fputs("Unable to create SPAC encoder data\n", stderr);
        return -1;
    }
    // Must come before fillFractionalDelays and the shift table, which read frontBackRange and
    // lagStep. A type outside 1..11 leaves the tuning all zero.
    init_ap_tunings(type, &e->tuning);
    spac_init_filterbank_window(e->window);
    e->windowPointer = e->window;
    for (int c = 0; c < kSpacEncoderMaxChannels; ++c)
        e->historyPointers[c] = e->history[c];
    fillFractionalDelays(e);
    const SpacTuning& t = e->tuning;
    e->bandRow = int16_t(t.bandRow);
    // Half-sample tunings double the spacings so maxLagOf counts half-sample steps: type 7's 0.06
    // becomes 0.12.
    const float doubling = t.lagStep == 0.5f ? 2.0f : 1.0f;
    e->lateralSpacing = t.mainSpacing * doubling;
    // Three-microphone tunings get a vertical spacing of 0, so their vertical lag limit is 0.
    e->verticalSpacing = t.numMics == 4 ? t.verticalSpacing * doubling : 0.0f;
    e->fft = spac_impl_init_fft(kSpacEncoderFftSize, 1);
    if (!e->fft
        || !spac_init_subband_shift(&e->shift, kShiftLags, kShiftBins, kSpacEncoderFftSize, t.lagStep)) {
        // Close copes with a partly built encoder: a null fft and unallocated tables are both
        // tolerated.
        spac_impl_Close_encoder(e);
        std::fputs("Unable to create SPAC encoder data\n", stderr);
        return -1;
    }
    *out = e;
    return 0;
}

void spac_impl_Close_encoder(SpacEncoder* e)
{
    if (!e)
        return;
    spac_close_subband_shift(&e->shift);
    spac_impl_close_fft(e->fft);
    std::free(e);
}

// These accessors accept a null encoder and return null or 0.
const SpacTuning* spac_impl_tuning(const SpacEncoder* e)
{
    return e ? &e->tuning : nullptr;
}

float spac_impl_lateral_spacing(const SpacEncoder* e)
{
    return e ? e->lateralSpacing : 0.0f;
}

float spac_impl_vertical_spacing(const SpacEncoder* e)
{
    return e ? e->verticalSpacing : 0.0f;
}

// Each channel's frame is the window times [previous hop, current hop], so frames overlap by half.
// The history is overwritten only after the sample was used, within the same loop; each input must
// hold kSpacEncoderHop samples, and channels must not exceed kSpacEncoderMaxChannels.
void spac_analysis_fft(SpacEncoder* e, const float* const* inputs, int channels)
{
    for (int c = 0; c < channels; ++c) {
        float* history = e->historyPointers[c];
        for (int n = 0; n < kSpacEncoderHop; ++n) {
            e->frame[n] = e->window[n] * history[n];
            e->frame[kSpacEncoderHop + n] = e->window[kSpacEncoderHop + n] * inputs[c][n];
            history[n] = inputs[c][n];
        }
        spac_impl_real_fft(e->fft, e->frame, e->spectraRe[c], e->spectraIm[c]);
    }
}

void spac_impl_spac_ana(const float* ch0, const float* ch1, const float* ch2, SpacEncoder* e, int* F, int* L,
    float* quantised, float* C)
{
    const float* inputs[] = { ch0, ch1, ch2 };
    spac_analysis_fft(e, inputs, 3);
    // Alignment must run first: it fills L and the mid signal that the front/back analysis reads.
    spac_impl_align_enc(e, L, C, quantised);
    spac_impl_dir_ana(e, L, F);
}

void spac_impl_spac_ana_4chan(const float* ch0, const float* ch1, const float* ch2, const float* ch3,
    SpacEncoder* e, int* F, int* L, float* quantised, int* V, float* C)
{
    const float* inputs[] = { ch0, ch1, ch2, ch3 };
    spac_analysis_fft(e, inputs, 4);
    spac_impl_align_enc(e, L, C, quantised);
    // Elevation reads channel 3 and the spectra only, so it may sit between the other two stages.
    spac_impl_ele_ana(e, V);
    spac_impl_dir_ana(e, L, F);
}
