// The program of the panorama renderers (equirectangular and Lambert): a longitude-latitude frame
// sampled through the source rectangle and the ST matrix.
#pragma once

#include "ShaderSource.h"
#include "VideoRenderer.h"

#include <kvr/GenericHandle.h>

namespace KVR {

struct PanoramaShader {
    // wrapSourceRect: coordinates beyond the source rectangle's right edge wrap back to its left
    // (for meshes whose seam triangles reach past u = 1).
    static bool composeSources(int32_t format, bool wrapSourceRect, ShaderText& vertex, ShaderText& fragment);

    // Builds the program and looks up its constants; a failed build leaves the program Invalid.
    void create(int32_t format, bool wrapSourceRect);
    // Frees the constants and the program when the program exists.
    void destroy();

    ShaderID program;
    PlaneSamplers samplers; // uSource, uSourceY, uSourceU, uSourceV, uSourceUV
    ShaderConstantID textureRect;
    ShaderConstantID mvp;
    ShaderConstantID st;
};

} // namespace KVR
