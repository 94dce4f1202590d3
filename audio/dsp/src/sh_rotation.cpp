// Rotation of a first-order SH field: the rotated coordinate axes give the matrix for Y, Z, X;
// W is unchanged. Each frame crossfades from the previous matrix to the new one.
#include <dsp/sh_rotation.h>

#include <dsp/kernel_alloc.h>
#include <dsp/spatial_metadata.h>

#include "sh_common.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

using namespace dsp_internal;

// Only order 0 or 1 is accepted; otherwise, or on allocation failure, *out stays null.
// previousMatrix starts as the identity, so the first frame fades in from no rotation.
void initRotateShData(RotateShData** out, int order, int frameSize)
{
    assert(out);
    *out = nullptr;
    if (order < 0 || order > 1 || frameSize < 1)
        return;
    auto* r = allocZeroed<RotateShData>(1);
    if (!r)
        return;
    const int q = shChannelCount(order);
    r->numSh = q;
    r->frameSize = frameSize;
    r->outputs = allocChannels(q, size_t(frameSize));
    r->newMatrix = allocChannels(q, size_t(q));
    r->work = allocChannels(q, size_t(frameSize));
    r->previousMatrix = allocChannels(q, size_t(q));
    r->fadeOut = allocZeroed<float>(size_t(frameSize));
    r->fadeIn = allocZeroed<float>(size_t(frameSize));
    // Three directions, one per first-order axis, which rotateDirections turns on each frame.
    initSpatialMetaData(&r->axes, 3);
    if (!r->outputs || !r->newMatrix || !r->work || !r->previousMatrix || !r->fadeOut || !r->fadeIn
        || !r->axes) {
        freeRotateShData(r);
        return;
    }
    for (int i = 0; i < q; ++i)
        r->previousMatrix[i][i] = 1.0f;
    fillRamps(r->fadeIn, r->fadeOut, frameSize);
    setChannelPosition(r->axes, 0, 90.0f, 0.0f, 1.0f); // +y: channel 1
    setChannelPosition(r->axes, 1, 0.0f, 90.0f, 1.0f); // +z: channel 2
    setChannelPosition(r->axes, 2, 0.0f, 0.0f, 1.0f); // +x: channel 3
    *out = r;
}

// Results go to r->outputs, numSh rows of frameSize samples each. W in row 0 is copied unchanged,
// and with order 0 nothing else is done.
void processRotateSh(RotateShData* r, const float* const* inputs, float yaw, float pitch, float roll)
{
    const int n = r->frameSize, q = r->numSh;
    std::memcpy(r->outputs[0], inputs[0], size_t(n) * sizeof(float));
    if (q < 4)
        return;
    float yawRadians = 0.0f;
    SpatialMetaData* axes = r->axes;
    rotateDirections(axes, 3, &yawRadians, yaw, pitch, roll);
    // Row 1 holds the y components of the rotated axes, row 2 the z, row 3 the x.
    for (int b = 1; b < 4; ++b) {
        // Column b is input channel b, whose axis is direction b − 1 (y, z, x), so each output
        // sums the inputs by where their axes now point. Row 0 and column 0 stay zero.
        r->newMatrix[1][b] = axes->y[b - 1];
        r->newMatrix[2][b] = axes->z[b - 1];
        r->newMatrix[3][b] = axes->x[b - 1];
    }
    const float* __restrict fadeIn = r->fadeIn;
    const float* __restrict fadeOut = r->fadeOut;
    for (int row = 1; row < q; ++row) {
        float* __restrict work = r->work[row];
        float* __restrict out = r->outputs[row];
        const float* p = r->previousMatrix[row];
        const float* m = r->newMatrix[row];
        const float* __restrict y = inputs[1];
        const float* __restrict z = inputs[2];
        const float* __restrict x = inputs[3];
        // The ramp blends the previous and the new matrix; with a frameSize of 4, the new matrix's
        // share is 0.25, 0.5, 0.75 and 1.
        for (int k = 0; k < n; ++k) {
            work[k] = y[k] * p[1] + z[k] * p[2] + x[k] * p[3];
            out[k] = y[k] * m[1] + z[k] * m[2] + x[k] * m[3];
            out[k] = out[k] * fadeIn[k] + work[k] * fadeOut[k];
        }
    }
    // Keeping this frame's matrix makes the next frame start where this one ended.
    for (int row = 1; row < q; ++row)
        std::memcpy(r->previousMatrix[row], r->newMatrix[row], size_t(q) * sizeof(float));
}

void freeRotateShData(RotateShData* r)
{
    if (!r)
        return;
    freeChannels(r->outputs, r->numSh);
    freeChannels(r->newMatrix, r->numSh);
    freeChannels(r->work, r->numSh);
    freeChannels(r->previousMatrix, r->numSh);
    std::free(r->fadeOut);
    std::free(r->fadeIn);
    freeSpatialMetaData(r->axes);
    std::free(r);
}
