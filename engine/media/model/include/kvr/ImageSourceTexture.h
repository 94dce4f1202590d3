// The textures of one image source's current frame, filled by the provider on the render thread
// and read by the scene renderers.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/Matrix44.h>

#include <cstdint>

namespace KVR {

struct ImageSourceTexture {
    enum Format : int32_t {
        None = -1,
        RGB = 1,
        RGBA = 2,
        YUV422 = 3, // packed 4:2:2 in an RGB texture
        YUV420 = 4, // three planes
        NV12 = 5, // luma plane and interleaved chroma plane
    };
    static constexpr int PlaneCount = 7;

    // Source 0, format None, every plane Invalid, sizes 0, an all-zero ST matrix.
    ImageSourceTexture() = default;

    uint8_t sourceId = 0;
    int32_t format = None;
    // Planes by format: RGB, RGBA, YUV422 use plane 0; YUV420 planes 1, 2, 3 (Y, U, V); NV12
    // planes 1 (Y) and 2 (UV). Unused planes are Invalid.
    TextureID planes[PlaneCount] = {};
    uint16_t planeCount = 0; // not read by the renderers
    uint16_t width = 0; // pixels of the frame
    uint16_t height = 0;
    // Texture-coordinate transform applied to (s, t, 0, 1) before sampling.
    Matrix44 stMatrix;
};

} // namespace KVR
