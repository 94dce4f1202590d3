// The engine's form of one eye's drawing surface: where in which render target to draw it and with
// which projection.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/Matrix44.h>

#include <cstdint>

namespace KVR {

struct EyeSurface {
    RenderTargetID renderTarget;
    uint16_t viewportX = 0; // pixels of the target, from its lower left corner
    uint16_t viewportY = 0;
    uint16_t viewportWidth = 0;
    uint16_t viewportHeight = 0;
    uint8_t eyeIndex = 0; // 0 left (or only), 1 right; any other value draws nothing
    Matrix44 projectionMatrix;
    Matrix44 eyeOffsetMatrix; // carried, not read by the rendering manager
};

} // namespace KVR
