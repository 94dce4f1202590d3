// Fixed tenth-order IIR equaliser of the eight-microphone array's analysis path (48 kHz): a slight
// lift below 100 Hz, 0 dB near 1 kHz, down to -8 dB at the top. Direct form over circular
// histories that carry across frames.
#pragma once

#include <cstdint>

constexpr int micEqIIR_order = 10;
extern const float micEqIIR_TRELK1_B[micEqIIR_order + 1];
extern const float micEqIIR_TRELK1_A[micEqIIR_order + 1];

struct MicEqIIR {
    int32_t numChannels;
    int32_t frameLength; // samples per call
    float** outputHistory; // per channel, circular over order + 1 entries
    float** inputHistory;
    float* a; // order + 1 (a[0] = 1 is not used)
    float* b;
    int32_t order;
    int32_t pos; // history entry of the current sample; moves backward
};

// Stores the equaliser through out, or leaves *out unwritten when the counts are not positive or
// memory runs out.
void micEqIIRcreate(MicEqIIR** out, int numChannels, int frameLength);
// Filters frameLength samples of every channel from inputs into outputs (may be the same buffers).
// Audio thread; allocates nothing.
void micEqIIRprocess(MicEqIIR* eq, const float* const* inputs, float* const* outputs);
// Null is accepted.
void micEqIIRfree(MicEqIIR* eq);
