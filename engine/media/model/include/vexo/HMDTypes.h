// The player facade's records of the head pose and of one eye surface, as the application and the
// headset device fill them.
#pragma once

#include <cstdint>

namespace VEXO {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

struct HMDHeadTransform {
    Quaternion orientation; // the only field read
};

struct HMDEyeSurface {
    uint32_t renderTarget = 0; // as returned by createNativeRenderTarget
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    int32_t eye = 0; // 0 the left or only eye, any other value the right one
    float projectionMatrix[16] = {}; // column-major
    float eyeOffsetMatrix[16] = {};
};

} // namespace VEXO
