// y[n] = b0·x[n] + Σ_k (b_k·x[n-k] - a_k·y[n-k]), histories shared position across channels.
#include <spac/mic_eq_iir.h>

#include <dsp/kernel_alloc.h>

#include <algorithm>
#include <cstdlib>

using namespace dsp_internal;

// Numerator taps b[0..order]. micEqIIRcreate copies exactly order + 1 of them into each filter, so
// this array's length must follow micEqIIR_order.
const float micEqIIR_TRELK1_B[micEqIIR_order + 1]
    = { 0.53332293f, 0.168895841f, 0.122714311f, -0.285022259f, -0.384741664f, -0.134748563f, -0.124966472f,
          0.135288537f, -0.0152889043f, 0.057817515f, -0.00451780017f };
// Denominator taps with a[0] equal to 1, which lets process skip any division by a[0]; its loop
// reads only a[1..order].
const float micEqIIR_TRELK1_A[micEqIIR_order + 1] = { 1.0f, -0.109683074f, 0.0833363011f, -0.622193635f,
    -0.544547439f, 0.0467108376f, -0.145707101f, 0.37136662f, -0.10669113f, 0.133171186f, -0.0426621474f };

// On bad arguments or any failed allocation *out is left as it was, so callers should clear it
// beforehand to detect failure.
void micEqIIRcreate(MicEqIIR** out, int numChannels, int frameLength)
{
    if (!out || numChannels <= 0 || frameLength <= 0)
        return;
    // Zeroed memory means pos starts at 0 and both histories start as silence.
    auto* eq = allocZeroed<MicEqIIR>(1);
    if (!eq)
        return;
    eq->numChannels = numChannels;
    eq->frameLength = frameLength;
    eq->order = micEqIIR_order;
    // The histories need order + 1 entries even for frames shorter than that.
    const size_t history = size_t(std::max(frameLength, micEqIIR_order + 1));
    eq->outputHistory = allocChannels(numChannels, history);
    eq->inputHistory = allocChannels(numChannels, history);
    eq->a = allocZeroed<float>(micEqIIR_order + 1);
    eq->b = allocZeroed<float>(micEqIIR_order + 1);
    // micEqIIRfree is handed the half-built record; members not yet allocated are still null from
    // the zeroed allocation.
    if (!eq->outputHistory || !eq->inputHistory || !eq->a || !eq->b) {
        micEqIIRfree(eq);
        return;
    }
    std::copy(micEqIIR_TRELK1_A, micEqIIR_TRELK1_A + micEqIIR_order + 1, eq->a);
    std::copy(micEqIIR_TRELK1_B, micEqIIR_TRELK1_B + micEqIIR_order + 1, eq->b);
    *out = eq;
}

// Each sample is stored at pos. Because pos steps down by one per sample, modulo order + 1, slot
// (pos + k) % entries holds the sample from k steps earlier. Example with order 10: at pos 3, k =
// 1 reads slot 4, which was written on the previous sample.
void micEqIIRprocess(MicEqIIR* eq, const float* const* inputs, float* const* outputs)
{
    const int entries = eq->order + 1;
    for (int n = 0; n < eq->frameLength; ++n) {
        // pos is read once per sample, so every channel uses the same slot; it moves only after
        // all channels are done.
        const int pos = eq->pos;
        for (int c = 0; c < eq->numChannels; ++c) {
            float* in = eq->inputHistory[c];
            float* out = eq->outputHistory[c];
            const float x = inputs[c][n];
            in[pos] = x;
            float y = eq->b[0] * x;
            for (int k = 1; k <= eq->order; ++k) {
                const int i = (pos + k) % entries;
                y -= eq->a[k] * out[i];
                y += eq->b[k] * in[i];
            }
            out[pos] = y;
            outputs[c][n] = y;
        }
        // Wraps from 0 to order, keeping pos in [0, order].
        eq->pos = pos == 0 ? eq->order : pos - 1;
    }
}

void micEqIIRfree(MicEqIIR* eq)
{
    if (!eq)
        return;
    freeChannels(eq->outputHistory, eq->numChannels);
    freeChannels(eq->inputHistory, eq->numChannels);
    std::free(eq->a);
    std::free(eq->b);
    std::free(eq);
}
