// Rotation of a first-order SH sound field by the listener's yaw, pitch and roll, crossfading
// linearly from the previous frame's rotation over each frame.
#pragma once

#include <cstdint>

struct SpatialMetaData;

struct RotateShData {
    int32_t numSh; // Q
    int32_t frameSize; // n
    float** outputs; // Q × n: the rotated signals, read after each call
    float** newMatrix; // Q × Q
    float** work; // Q × n
    float** previousMatrix; // Q × Q, the identity at creation
    float* fadeOut; // n
    float* fadeIn; // n
    SpatialMetaData* axes; // +y, +z, +x: the directions of channels 1, 2, 3
};

// Order 0 or 1, frames of n samples; null through out otherwise or on exhaustion.
void initRotateShData(RotateShData** out, int order, int frameSize);
// inputs: Q pointers of n samples; degrees. A plane wave leaves from the direction into which
// rotateDirections turns its own. Order 0 passes W through. Audio thread; allocates nothing.
void processRotateSh(RotateShData* rotation, const float* const* inputs, float yaw, float pitch, float roll);
// Null is accepted.
void freeRotateShData(RotateShData* rotation);
