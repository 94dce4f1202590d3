// The watermark picture and its quads.
#include "WaterMarkRenderer.h"

#include <kvr/RenderBackend.h>

#include <stb_image.h>

extern const unsigned char kWaterMarkPng[];
extern const unsigned long kWaterMarkPngSize;

namespace KVR {

namespace {

const char* const kVertexSource = R"glsl(#version 150
in vec3 aPosition;
in vec2 aTextureCoord;
uniform mat4 uMVP;
out vec2 vTextureCoord;
void main()
{
    vTextureCoord = aTextureCoord;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)glsl";

const char* const kFragmentSource = R"glsl(#version 150
in vec2 vTextureCoord;
uniform sampler2D source;
out vec4 fragmentColor;
void main()
{
    fragmentColor = texture(source, vTextureCoord);
}
)glsl";

} // namespace

bool WaterMarkRenderer::composeSources(ShaderText& vertex, ShaderText& fragment)
{
    // Each source is a single part, so this fails only when a text exceeds ShaderText's capacity.
    return composeSource(vertex, &kVertexSource, 1) && composeSource(fragment, &kFragmentSource, 1);
}

WaterMarkRenderer::WaterMarkRenderer() = default;

WaterMarkRenderer::~WaterMarkRenderer()
{
    // destroy is called here because during ~VideoRenderer the dynamic type is the base class,
    // where destroyImpl is pure.
    destroy();
}

void WaterMarkRenderer::createImpl(const VideoMetadataContainer&)
{
    // Only the size now: the texture comes with the first draw, since a software rasteriser takes
    // some hundred milliseconds over its first mipmaps, and the rendering manager never draws it.
    int width = 0, height = 0, channels = 0;
    // Reads only the header, so no pixels are decoded. Sizes from 1 to 65535 are kept because
    // TextureDesc takes uint16_t; otherwise m_width and m_height keep their previous values.
    if (stbi_info_from_memory(kWaterMarkPng, int(kWaterMarkPngSize), &width, &height, &channels) && width > 0
        && height > 0 && width <= 0xFFFF && height <= 0xFFFF) {
        m_width = uint16_t(width);
        m_height = uint16_t(height);
    }
    // Reset so the first render after each create makes a single texture attempt.
    m_textureTried = false;
    // All three placements are built up front, so render can switch between them without
    // rebuilding.
    for (int32_t position = 0; position < 3; ++position)
        m_meshes[position].create(position);
    m_shaderDirty = true;
}

void WaterMarkRenderer::createTexture()
{
    // Marked before decoding so a failed decode is not retried every frame.
    m_textureTried = true;
    int width = 0, height = 0, channels = 0;
    // The final 4 forces RGBA output whatever the file holds; channels receives the file's own
    // count. Example: 64 x 32 gives 8192 bytes.
    stbi_uc* pixels
        = stbi_load_from_memory(kWaterMarkPng, int(kWaterMarkPngSize), &width, &height, &channels, 4);
    // The decoded size must match the one createImpl recorded, otherwise no texture is made.
    if (pixels && width == m_width && height == m_height) {
        TextureDesc desc;
        desc.width = uint16_t(width);
        desc.height = uint16_t(height);
        desc.mipLevels = 0;
        desc.generateMipmaps = true;
        desc.format = TextureFormat::RGBA8;
        desc.filter = TextureFilterMode::Linear;
        desc.data = pixels;
        desc.size = size_t(width) * size_t(height) * 4;
        m_texture = RenderBackend::createTexture2D(desc);
    }
    // Freed on every path, including when no texture was created.
    stbi_image_free(pixels);
}

void WaterMarkRenderer::destroyImpl()
{
    for (WaterMarkMesh& mesh : m_meshes)
        mesh.destroy();
    RenderBackend::destroyTexture(m_texture);
    m_texture = TextureID::Invalid;
    m_width = 0;
    m_height = 0;
    // No frame samplers here; m_source and m_mvp are freed, then the program, and all of it only
    // when the program is valid.
    destroyProgram(m_program, nullptr, { &m_source, &m_mvp });
}

void WaterMarkRenderer::render(const EyeSurface&)
{
    // The texture is checked before the program, so no program is ever built while there is no
    // picture.
    if (!m_textureTried)
        createTexture();
    // A picture that did not decode draws nothing rather than an untextured quad.
    if (m_texture == TextureID::Invalid)
        return;
    RenderBackend::pushDebugMarker("WaterMarkRenderer::render");
    if (m_shaderDirty) {
        // Cleared before building, so a failed build is not retried every frame and m_program
        // stays as it was.
        m_shaderDirty = false;
        ShaderText vertex;
        ShaderText fragment;
        if (composeSources(vertex, fragment)) {
            m_program = createProgram(vertex, fragment, nullptr,
                { { &m_source, "source", ShaderConstantType::Sampler2D },
                    { &m_mvp, "uMVP", ShaderConstantType::Matrix4 } });
        }
    }
    RenderBackend::bindTexture(m_texture, 0);
    RenderBackend::bindShader(m_program);
    const int32_t unit = 0;
    // Unit 0 matches the bindTexture call above.
    RenderBackend::setShaderConstant(m_program, m_source, &unit, 1);
    const Matrix44 mvp = getModelViewProjection();
    RenderBackend::setShaderConstant(m_program, m_mvp, mvp.m, 1);

    RenderBackend::setRasterizerState(
        makeRasterizerState(CullMode::None, FrontFace::CounterClockwise, false));
    BlendState blend;
    blend.blendEnabled = true;
    // Source times one plus destination times (1 - source alpha) on every channel: blending for
    // colours already multiplied by alpha.
    blend.srcColor = blend.srcAlpha = BlendFunction::One;
    blend.dstColor = blend.dstAlpha = BlendFunction::OneMinusSrcAlpha;
    blend.colorEquation = blend.alphaEquation = BlendEquation::Add;
    blend.writeMask = 0xF;
    RenderBackend::setBlendState(blend);
    DepthStencilState depthStencil;
    // Depth test and depth writes are off, so the watermark draws over whatever is already there
    // and leaves the depth buffer unchanged.
    depthStencil.depthTestEnabled = false;
    depthStencil.depthWrite = 0;
    depthStencil.depthFunction = CompareFunction::Always;
    depthStencil.stencilTestEnabled = false;
    depthStencil.front
        = { CompareFunction::Always, StencilOperation::Keep, StencilOperation::Keep, StencilOperation::Keep };
    depthStencil.back = depthStencil.front;
    RenderBackend::setDepthStencilState(depthStencil);

    // A position outside 0 to 2 falls back to mesh 1, the mirrored pair.
    const WaterMarkMesh& mesh = m_meshes[m_position >= 0 && m_position < 3 ? m_position : 1];
    mesh.bind();
    // Draws exactly the vertices that build wrote for this placement, 6 or 12.
    RenderBackend::draw(PrimitiveType::Triangles, 0, mesh.getVertexCount());
    RenderBackend::popDebugMarker();
}

} // namespace KVR
