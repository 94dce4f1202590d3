// Shader text shared by the scene renderers.
#include "ShaderSource.h"

#include <kvr/RenderBackend.h>

namespace KVR {

// composeSources puts this first among the fragment parts; the vertex source carries its own
// version line.
const char* const kShaderVersion = "#version 150\n";
const char* const kDefineStMatrix = "#define ENABLE_ST_MATRIX\n";
// Both defines make the shared sampling code use rectangle samplers, which take texel coordinates.
const char* const kDefineRectangleSampler = "#define ENABLE_SAMPLER_2D_RECT\n"
                                            "#define SAMPLER_TYPE sampler2DRect\n";

// For example, format 4 adds TEXTURE_YUV_420, which makes sampleFrame read uSourceY, uSourceU and
// uSourceV and convert them through yuvToRgb.
const char* getFormatDefine(int32_t format)
{
    // The define picks the planes and the conversion that sampleFrame uses; an unknown format gets
    // no define, so sampleFrame returns black.
    switch (format) {
    case 1:
        return "#define TEXTURE_RGB\n";
    case 2:
        return "#define TEXTURE_RGBA\n";
    case 3:
        return "#define TEXTURE_RGB_422_APPLE\n";
    case 4:
        return "#define TEXTURE_YUV_420\n";
    case 5:
        return "#define TEXTURE_NV12\n";
    default:
        return "";
    }
}

// Rectangle samplers take texel coordinates: the normalised coordinate is scaled by each plane's
// own size, so half-size chroma planes line up with their luma.
const char* const kFrameSampling = R"glsl(
#ifdef GL_ES
precision highp float;
#endif
#if __VERSION__ >= 130
#define VARYING_IN in
out vec4 fragmentColor;
#else
#define VARYING_IN varying
#define fragmentColor gl_FragColor
#ifdef ENABLE_SAMPLER_2D_RECT
#define texture texture2DRect
#else
#define texture texture2D
#endif
#endif
#ifdef ENABLE_SAMPLER_2D_RECT
#define SAMPLE_FRAME(s, c) texture(s, (c) * vec2(textureSize(s)))
#else
#define SAMPLE_FRAME(s, c) texture(s, c)
#endif
#if defined(TEXTURE_RGB) || defined(TEXTURE_RGBA) || defined(TEXTURE_RGB_422_APPLE)
uniform SAMPLER_TYPE uSource;
#elif defined(TEXTURE_YUV_420)
uniform SAMPLER_TYPE uSourceY;
uniform SAMPLER_TYPE uSourceU;
uniform SAMPLER_TYPE uSourceV;
#elif defined(TEXTURE_NV12)
uniform SAMPLER_TYPE uSourceY;
uniform SAMPLER_TYPE uSourceUV;
#endif
vec3 yuvToRgb(float Y, float U, float V)
{
    float y = (Y - 16.0 / 255.0) * 255.0 / (235.0 - 16.0);
    float u = U - 128.0 / 255.0;
    float v = V - 128.0 / 255.0;
    return vec3(y + 1.403 * v, y - 0.344 * u - 0.714 * v, y + 1.770 * u);
}
vec3 sampleFrame(vec2 c)
{
#if defined(TEXTURE_RGB) || defined(TEXTURE_RGBA)
    return SAMPLE_FRAME(uSource, c).rgb;
#elif defined(TEXTURE_RGB_422_APPLE)
    vec3 s = SAMPLE_FRAME(uSource, c).rgb;
    return vec3(-0.87075, 0.52975, -1.08175) + 1.164 * s.g + vec3(0.0, -0.391, 2.018) * s.b
        + vec3(1.596, -0.813, 0.0) * s.r;
#elif defined(TEXTURE_YUV_420)
    return yuvToRgb(SAMPLE_FRAME(uSourceY, c).r, SAMPLE_FRAME(uSourceU, c).r, SAMPLE_FRAME(uSourceV, c).r);
#elif defined(TEXTURE_NV12) && defined(NV12_AS_YUV_420)
    vec2 uv = SAMPLE_FRAME(uSourceUV, c).rg;
    return yuvToRgb(SAMPLE_FRAME(uSourceY, c).r, uv.r, uv.g);
#elif defined(TEXTURE_NV12)
    float y = SAMPLE_FRAME(uSourceY, c).r - 16.0 / 255.0;
    vec2 uv = SAMPLE_FRAME(uSourceUV, c).rg - 0.5;
    return vec3(1.164 * y + 1.596 * uv.g, 1.164 * y - 0.392 * uv.r - 0.813 * uv.g, 1.164 * y + 2.017 * uv.r);
#else
    return vec3(0.0);
#endif
}
)glsl";

bool composeSource(ShaderText& out, const char* const* parts, int count)
{
    // out is reset first, so earlier text never stays in front of the new parts.
    out = "";
    // The append is evaluated before fits, so every part is still appended after one fails; the
    // result is false if any part did not fit.
    bool fits = true;
    for (int i = 0; i < count; ++i)
        fits = out.append(parts[i]) && fits;
    return fits;
}

ShaderID createProgram(const ShaderText& vertex, const ShaderText& fragment, PlaneSamplers* frameSamplers,
    std::initializer_list<ConstantSlot> constants)
{
    const ShaderID program = RenderBackend::createShader(vertex.getData(), fragment.getData());
    // destroyProgram frees nothing of an Invalid program, and a renderer rebuilds its program on
    // every metadata change: constants made here would drain the constant pool.
    if (program == ShaderID::Invalid) {
        // A failed build resets the samplers and each constant to Invalid, so the caller's handles
        // never keep values from an earlier program.
        if (frameSamplers)
            *frameSamplers = PlaneSamplers();
        for (const ConstantSlot& slot : constants)
            *slot.handle = ShaderConstantID::Invalid;
        return program;
    }
    // All five sampler constants are made whatever the frame's format, matching the five that
    // destroyProgram releases.
    if (frameSamplers) {
        frameSamplers->source = RenderBackend::createShaderConstant("uSource", ShaderConstantType::Sampler2D);
        frameSamplers->y = RenderBackend::createShaderConstant("uSourceY", ShaderConstantType::Sampler2D);
        frameSamplers->u = RenderBackend::createShaderConstant("uSourceU", ShaderConstantType::Sampler2D);
        frameSamplers->v = RenderBackend::createShaderConstant("uSourceV", ShaderConstantType::Sampler2D);
        frameSamplers->uv = RenderBackend::createShaderConstant("uSourceUV", ShaderConstantType::Sampler2D);
    }
    for (const ConstantSlot& slot : constants)
        *slot.handle = RenderBackend::createShaderConstant(slot.name, slot.type);
    return program;
}

void destroyProgram(
    ShaderID& program, PlaneSamplers* frameSamplers, std::initializer_list<ShaderConstantID*> constants)
{
    // An Invalid program has no constants to release, so nothing is touched; after a release every
    // handle is Invalid, so a second call also returns here.
    if (program == ShaderID::Invalid)
        return;
    // Each handle is destroyed and then set to Invalid, so the owner's fields never refer to a
    // freed constant.
    auto release = [](ShaderConstantID& c) {
        RenderBackend::destroyShaderConstant(c);
        c = ShaderConstantID::Invalid;
    };
    for (ShaderConstantID* c : constants)
        release(*c);
    if (frameSamplers) {
        for (ShaderConstantID* c : { &frameSamplers->y, &frameSamplers->u, &frameSamplers->v,
                 &frameSamplers->uv, &frameSamplers->source })
            release(*c);
    }
    // The shader is released last, after the constants that were made for it.
    RenderBackend::destroyShader(program);
    program = ShaderID::Invalid;
}

} // namespace KVR
