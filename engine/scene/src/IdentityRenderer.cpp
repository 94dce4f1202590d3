// Flat frames on a screen-aligned quad.
#include "IdentityRenderer.h"

#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>

namespace KVR {

namespace {

// The quad's position multiplies the matrix from the left (a row vector): the model matrix is
// uploaded as it stands and read transposed.
const char* const kVertexSource = R"glsl(#version 150
in vec2 aPosition;
in vec2 aTextureCoord;
uniform vec4 uTextureRect;
uniform mat4 uMVP;
out vec2 vTextureCoord;
void main()
{
    vTextureCoord = aTextureCoord * uTextureRect.zw + uTextureRect.xy;
    gl_Position = vec4(aPosition.xy, 0.0, 1.0) * uMVP;
}
)glsl";

// Formats outside these four get no define, so the fragment body samples no plane and writes
// opaque black.
const char* getIdentityFormatDefine(int32_t format)
{
    switch (format) {
    case ImageSourceTexture::RGB:
        return "#define TEXTURE_RGB\n";
    case ImageSourceTexture::RGBA:
        return "#define TEXTURE_RGBA\n";
    case ImageSourceTexture::YUV420:
        return "#define TEXTURE_YUV\n";
    case ImageSourceTexture::NV12:
        return "#define TEXTURE_NV12\n";
    default:
        return "";
    }
}

// Added only for the Blending program, so the plain program never reads the blend uniforms.
const char* const kDefineBlend = "#define ENABLE_BLEND_COLOR\n";

// Its own plane names: "source" (RGB), "ySource", "uSource" (U, or NV12's interleaved chroma),
// "vSource".
const char* const kFragmentBody = R"glsl(
in vec2 vTextureCoord;
out vec4 fragmentColor;
uniform mat4 uST;
uniform vec3 uBlendColor;
uniform float uBlendFactor;
#ifdef ENABLE_SAMPLER_2D_RECT
#define SAMPLE_PLANE(s, c) texture(s, (c) * vec2(textureSize(s)))
#else
#define SAMPLE_PLANE(s, c) texture(s, c)
#endif
#if defined(TEXTURE_RGB) || defined(TEXTURE_RGBA)
uniform SAMPLER_TYPE source;
#elif defined(TEXTURE_YUV)
uniform SAMPLER_TYPE ySource;
uniform SAMPLER_TYPE uSource;
uniform SAMPLER_TYPE vSource;
#elif defined(TEXTURE_NV12)
uniform SAMPLER_TYPE ySource;
uniform SAMPLER_TYPE uSource;
#endif
void main()
{
    vec2 textureCoord = vTextureCoord;
#ifdef ENABLE_ST_MATRIX
    textureCoord = (uST * vec4(vTextureCoord, 0.0, 1.0)).xy;
#endif
    vec4 colour = vec4(0.0, 0.0, 0.0, 1.0);
#if defined(TEXTURE_RGB) || defined(TEXTURE_RGBA)
    colour = vec4(SAMPLE_PLANE(source, textureCoord).rgb, 1.0);
#elif defined(TEXTURE_YUV) || defined(TEXTURE_NV12)
#ifdef TEXTURE_YUV
    float v = SAMPLE_PLANE(vSource, textureCoord).r - 128.0 / 255.0;
#else
    float v = SAMPLE_PLANE(uSource, textureCoord).g - 128.0 / 255.0;
#endif
    float u = SAMPLE_PLANE(uSource, textureCoord).r - 128.0 / 255.0;
    float y = (SAMPLE_PLANE(ySource, textureCoord).r - 16.0 / 255.0) * 255.0 / (235.0 - 16.0);
    colour = vec4(y + 1.403 * v, y - 0.344 * u - 0.714 * v, y + 1.770 * u, 1.0);
#endif
#ifdef ENABLE_BLEND_COLOR
    colour.rgb = mix(colour.rgb, uBlendColor, uBlendFactor);
#endif
    fragmentColor = colour;
}
)glsl";

} // namespace

bool IdentityRenderer::Shader::composeSources(
    int32_t type, int32_t format, ShaderText& vertex, ShaderText& fragment)
{
    // The version part leads because GLSL needs #version before anything else, and every define
    // comes before the body so its #if tests see it.
    const char* const parts[] = { kShaderVersion, getIdentityFormatDefine(format), kDefineStMatrix,
        kDefineRectangleSampler, type == Blending ? kDefineBlend : "", kFragmentBody };
    // The vertex shader is the single literal, which carries its own #version; false when either
    // text cannot be composed.
    return composeSource(vertex, &kVertexSource, 1) && composeSource(fragment, parts, 6);
}

void IdentityRenderer::Shader::create(int32_t type, int32_t format)
{
    ShaderText vertex;
    ShaderText fragment;
    // On failure the program handle is left as it was.
    if (!composeSources(type, format, vertex, fragment))
        return;
    // The constants are looked up by these names, so they must match the uniform names in
    // kVertexSource and kFragmentBody exactly.
    program = createProgram(vertex, fragment, nullptr,
        { { &source, "source", ShaderConstantType::Sampler2D },
            { &ySource, "ySource", ShaderConstantType::Sampler2D },
            { &uSource, "uSource", ShaderConstantType::Sampler2D },
            { &vSource, "vSource", ShaderConstantType::Sampler2D },
            { &textureRect, "uTextureRect", ShaderConstantType::Float4 },
            { &mvp, "uMVP", ShaderConstantType::Matrix4 }, { &st, "uST", ShaderConstantType::Matrix4 },
            { &blendColor, "uBlendColor", ShaderConstantType::Float3 },
            { &blendFactor, "uBlendFactor", ShaderConstantType::Float } });
}

void IdentityRenderer::Shader::destroy()
{
    // Released in the reverse order of the list given to createProgram.
    destroyProgram(program, nullptr,
        { &blendFactor, &blendColor, &st, &mvp, &textureRect, &vSource, &uSource, &ySource, &source });
}

IdentityRenderer::IdentityRenderer() = default;

IdentityRenderer::~IdentityRenderer()
{
    destroy();
}

void IdentityRenderer::createImpl(const VideoMetadataContainer&)
{
    // Two triangles as (x, y, u, v) covering clip space -1..1 with texture coordinates 0..1, both
    // wound counter-clockwise to match the culling state set in render.
    static const float quad[6][4] = { { -1, -1, 0, 0 }, { 1, -1, 1, 0 }, { 1, 1, 1, 1 }, { -1, -1, 0, 0 },
        { 1, 1, 1, 1 }, { -1, 1, 0, 1 } };
    VertexDeclaration declaration;
    declaration.begin()
        .addAttribute("aPosition", VertexAttributeFormat::Float, 2, false)
        .addAttribute("aTextureCoord", VertexAttributeFormat::Float, 2, false)
        .end();
    m_vertexBuffer = createStaticVertexBuffer(declaration, quad, sizeof(quad));
    m_vertexCount = 6;
    // Both programs are composed again on the next render, from the texture format current at that
    // time.
    m_shaderDirty = true;
}

void IdentityRenderer::destroyImpl()
{
    RenderBackend::destroyVertexBuffer(m_vertexBuffer);
    m_vertexBuffer = VertexBufferID::Invalid;
    m_shader.destroy();
    m_blendShader.destroy();
}

void IdentityRenderer::render(const EyeSurface&)
{
    RenderBackend::pushDebugMarker("IdentityRenderer::render");
    // Both variants are built together, so switching the blend factor between frames needs no
    // rebuild.
    if (m_shaderDirty) {
        m_shaderDirty = false;
        m_shader.create(Shader::Plain, m_texture.format);
        m_blendShader.create(Shader::Blending, m_texture.format);
    }
    const int32_t format = m_texture.format;
    // RGB and RGBA use plane 0; YUV420 binds planes 1 to 3 to units 0 to 2, and NV12 binds luma
    // plane 1 to unit 0 and interleaved chroma plane 2 to unit 1.
    if (format == ImageSourceTexture::RGB || format == ImageSourceTexture::RGBA) {
        RenderBackend::bindTexture(m_texture.planes[0], 0);
    } else if (format == ImageSourceTexture::YUV420) {
        for (uint16_t unit = 0; unit < 3; ++unit)
            RenderBackend::bindTexture(m_texture.planes[unit + 1], unit);
    } else if (format == ImageSourceTexture::NV12) {
        RenderBackend::bindTexture(m_texture.planes[1], 0);
        RenderBackend::bindTexture(m_texture.planes[2], 1);
    }
    // A factor of 0 or below selects the plain program, which has no blend code.
    const bool blending = m_blendFactor > 0.0f;
    const Shader& shader = blending ? m_blendShader : m_shader;
    RenderBackend::bindShader(shader.program);

    // Each sampler uniform gets the unit its plane was bound to above: ySource 0, uSource 1,
    // vSource 2.
    static const int32_t units[3] = { 0, 1, 2 };
    if (format == ImageSourceTexture::RGB || format == ImageSourceTexture::RGBA) {
        RenderBackend::setShaderConstant(shader.program, shader.source, &units[0], 1);
    } else if (format == ImageSourceTexture::YUV420 || format == ImageSourceTexture::NV12) {
        RenderBackend::setShaderConstant(shader.program, shader.ySource, &units[0], 1);
        RenderBackend::setShaderConstant(shader.program, shader.uSource, &units[1], 1);
        if (format == ImageSourceTexture::YUV420)
            RenderBackend::setShaderConstant(shader.program, shader.vSource, &units[2], 1);
    }
    if (blending) {
        const float colour[3] = { m_blendColor.r, m_blendColor.g, m_blendColor.b };
        RenderBackend::setShaderConstant(shader.program, shader.blendColor, colour, 1);
        RenderBackend::setShaderConstant(shader.program, shader.blendFactor, &m_blendFactor, 1);
    }
    // Scale (1, 1) and offset (0, 0), so the vertex shader passes the quad's texture coordinates
    // through unchanged.
    static const float wholeTexture[4] = { 0, 0, 1, 1 };
    RenderBackend::setShaderConstant(shader.program, shader.textureRect, wholeTexture, 1);
    // A diagonal entry, so the transposed read still scales y: a 1920 x 1080 frame gives 0.5625,
    // and the quad spans the full width and about 56% of the height. A zero width leaves the
    // previous value in place.
    if (m_texture.width != 0)
        m_modelMatrix.at(1, 1) = float(m_texture.height) / float(m_texture.width);
    RenderBackend::setShaderConstant(shader.program, shader.mvp, m_modelMatrix.m, 1);
    RenderBackend::setShaderConstant(shader.program, shader.st, m_stMatrix.m, 1);

    // Back faces are culled with counter-clockwise as front, which keeps the quad as long as the
    // model matrix does not mirror it.
    RenderBackend::setRasterizerState(makeRasterizerState(CullMode::Back, FrontFace::CounterClockwise, true));
    RenderBackend::bindVertexBuffer(m_vertexBuffer);
    // Six vertices, two triangles.
    RenderBackend::draw(PrimitiveType::Triangles, 0, size_t(m_vertexCount));
    RenderBackend::popDebugMarker();
}

} // namespace KVR
