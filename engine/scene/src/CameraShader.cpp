// The fisheye camera program: per pixel, the angle from the camera axis through the lens mapping
// to a point of the image circle.
#include "CameraRenderer.h"

namespace KVR {

namespace {

// Passes the untransformed sphere position on, so the fragment stage finds the ray direction per
// pixel instead of interpolating texture coordinates.
const char* const kVertexSource = R"glsl(#version 150
in vec3 aVertexCoord;
uniform mat4 uMVPMatrix;
out vec3 vVertexCoord;
void main()
{
    vVertexCoord = aVertexCoord;
    gl_Position = uMVPMatrix * vec4(aVertexCoord, 1.0);
}
)glsl";

// NV12 from cameras takes the three-plane formula. The axis pixel has no direction in the image
// plane, and smoothstep wants its edges in rising order: the fade is written as 1 - smoothstep.
const char* const kCameraPrelude = "#define NV12_AS_YUV_420\n";
// phi is the angle from -z, the camera axis in object space: straight ahead gives -pos.z = 1 and
// phi = 0. map returns a radius in image-circle units, so 0.5 * radius * d + 0.5 puts radius 1 on
// the edge of the unit square before the texture rect and ST matrix move it into the frame. Colour
// and alpha are both scaled by the fade and opacity.
const char* const kFragmentBody = R"glsl(
VARYING_IN vec3 vVertexCoord;
uniform mat4 uSTMatrix;
uniform vec4 uTextureRect;
uniform float uLensFovHalf;
uniform float uFocalLength;
uniform float uOpacity;
uniform sampler2D uMappingSource;
uniform vec3 uBlendColor;
uniform float uBlendFactor;
float map(float phi)
{
#if defined(LENSMAP_EQUIDISTANT)
    return phi * uFocalLength;
#elif defined(LENSMAP_STEREOGRAPHIC)
    return 2.0 * uFocalLength * tan(phi * 0.5);
#elif defined(LENSMAP_EQUISOLID)
    return 2.0 * uFocalLength * sin(phi * 0.5);
#elif defined(LENSMAP_TEXTURE)
    return texture(uMappingSource, vec2(phi / uLensFovHalf, 0.5)).r;
#endif
}
void main()
{
    vec3 pos = normalize(vVertexCoord);
    float phi = acos(clamp(-pos.z, -1.0, 1.0));
    float radius = map(phi);
    float planar = length(pos.xy);
    vec2 d = planar > 0.0 ? pos.xy / planar : vec2(0.0);
    vec2 t = 0.5 * radius * d + 0.5;
    t = t * uTextureRect.zw + uTextureRect.xy;
    t = (uSTMatrix * vec4(t, 0.0, 1.0)).xy;
    vec3 colour = mix(sampleFrame(t), uBlendColor, uBlendFactor);
    float fade = (1.0 - smoothstep(0.98 * uLensFovHalf, uLensFovHalf, phi)) * uOpacity;
    fragmentColor = vec4(colour, 1.0) * fade;
}
)glsl";

// Yields the one define that selects map's branch for the given mapping; any other value adds no
// define.
const char* getLensDefine(int32_t mapping)
{
    switch (mapping) {
    case LensMappingType::Texture:
        return "#define LENSMAP_TEXTURE\n";
    case LensMappingType::Stereographic:
        return "#define LENSMAP_STEREOGRAPHIC\n";
    case LensMappingType::Equidistant:
        return "#define LENSMAP_EQUIDISTANT\n";
    case LensMappingType::Equisolid:
        return "#define LENSMAP_EQUISOLID\n";
    default:
        return "";
    }
}

} // namespace

bool CameraRenderer::Shader::composeSources(
    int32_t format, int32_t mapping, ShaderText& vertex, ShaderText& fragment)
{
    // Version first, then the format and lens defines, the rectangle-sampler define and the NV12
    // prelude, so every define precedes the shared sampling text and the body that test it.
    const char* const parts[] = { kShaderVersion, getFormatDefine(format), getLensDefine(mapping),
        kDefineRectangleSampler, kCameraPrelude, kFrameSampling, kFragmentBody };
    // The fragment is composed only when the vertex source composes; a false from either leaves
    // create returning without a program.
    return composeSource(vertex, &kVertexSource, 1) && composeSource(fragment, parts, 7);
}

void CameraRenderer::Shader::create(int32_t format, int32_t mapping)
{
    ShaderText vertex;
    ShaderText fragment;
    if (!composeSources(format, mapping, vertex, fragment))
        return;
    // Pairs each constant ID with its uniform name and type; destroy hands back the same nine IDs.
    program = createProgram(vertex, fragment, &samplers,
        { { &mvp, "uMVPMatrix", ShaderConstantType::Matrix4 },
            { &st, "uSTMatrix", ShaderConstantType::Matrix4 },
            { &textureRect, "uTextureRect", ShaderConstantType::Float4 },
            { &lensFovHalf, "uLensFovHalf", ShaderConstantType::Float },
            { &focalLength, "uFocalLength", ShaderConstantType::Float },
            { &opacity, "uOpacity", ShaderConstantType::Float },
            { &mappingSource, "uMappingSource", ShaderConstantType::Sampler2D },
            { &blendColor, "uBlendColor", ShaderConstantType::Float3 },
            { &blendFactor, "uBlendFactor", ShaderConstantType::Float } });
}

void CameraRenderer::Shader::destroy()
{
    destroyProgram(program, &samplers,
        { &mvp, &st, &textureRect, &lensFovHalf, &focalLength, &opacity, &mappingSource, &blendColor,
            &blendFactor });
}

} // namespace KVR
