// The panorama program: sphere vertices with longitude-latitude coordinates.
#include "PanoramaShader.h"

namespace KVR {

namespace {

const char* const kVertexSource = R"glsl(#version 150
in vec3 aPosition;
in vec2 aTextureCoord;
uniform vec4 uTextureRect;
uniform mat4 uMVP;
out vec2 vTextureCoord;
void main()
{
    vTextureCoord = aTextureCoord * uTextureRect.zw + uTextureRect.xy;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)glsl";

// Rectangle samplers do not wrap, so the wrap across the seam is done here, inside the source
// rectangle (whose x and width the fragment stage reads too).
const char* const kDefineWrap = "#define WRAP_SOURCE_RECT\n";

const char* const kFragmentBody = R"glsl(
VARYING_IN vec2 vTextureCoord;
uniform mat4 uST;
#ifdef WRAP_SOURCE_RECT
uniform vec4 uTextureRect;
#endif
void main()
{
    vec2 c = vTextureCoord;
#ifdef WRAP_SOURCE_RECT
    c.x = uTextureRect.x + mod(c.x - uTextureRect.x, uTextureRect.z);
#endif
#ifdef ENABLE_ST_MATRIX
    c = (uST * vec4(c, 0.0, 1.0)).xy;
#endif
    fragmentColor = vec4(sampleFrame(c), 1.0);
}
)glsl";

} // namespace

bool PanoramaShader::composeSources(
    int32_t format, bool wrapSourceRect, ShaderText& vertex, ShaderText& fragment)
{
    const char* const fragmentParts[] = { kShaderVersion, getFormatDefine(format), kDefineStMatrix,
        kDefineRectangleSampler, wrapSourceRect ? kDefineWrap : "", kFrameSampling, kFragmentBody };
    return composeSource(vertex, &kVertexSource, 1) && composeSource(fragment, fragmentParts, 7);
}

void PanoramaShader::create(int32_t format, bool wrapSourceRect)
{
    ShaderText vertex;
    ShaderText fragment;
    if (!composeSources(format, wrapSourceRect, vertex, fragment))
        return;
    program = createProgram(vertex, fragment, &samplers,
        { { &textureRect, "uTextureRect", ShaderConstantType::Float4 },
            { &mvp, "uMVP", ShaderConstantType::Matrix4 }, { &st, "uST", ShaderConstantType::Matrix4 } });
}

void PanoramaShader::destroy()
{
    destroyProgram(program, &samplers, { &st, &mvp, &textureRect });
}

} // namespace KVR
