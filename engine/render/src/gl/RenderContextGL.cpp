// OpenGL render context: lifecycle, frame bracketing, resource creation and destruction.
#include "gl/RenderContextGL.h"

#include <kvr/GLContext.h>

#include "gl/ExtensionRegistry.h"
#include "gl/GLMappings.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace KVR {

namespace {

uint16_t toU16(GLint value)
{
    // Clamps to [0, 65535]. For example, 70000 gives 65535 and a negative value gives 0.
    return static_cast<uint16_t>(std::min<GLint>(std::max<GLint>(value, 0), 65535));
}

} // namespace

RenderContextGL::RenderContextGL(RendererType::Enum type, RenderBackendParameters& parameters)
    : IRenderContext(type, parameters)
{
    // getCapabilities returns these placeholders until create fills in the real values.
    m_capabilities.rendererType = 0xFFFFFFFFu;
    m_capabilities.maxDrawBuffers = 0;
}

RenderContextGL::~RenderContextGL() = default;

template <typename T, size_t N> T* RenderContextGL::slot(T (&objects)[N], GenericHandle handle)
{
    // A handle outside the pool trips the assert in debug builds; in release builds it yields
    // null. Every slot is null while m_slotsAddressable is false.
    const uint32_t index = handle.getIndex();
    assert(index < N && "handle index outside its pool");
    return m_slotsAddressable && index < N ? &objects[index] : nullptr;
}

VertexBufferGL* RenderContextGL::vertexBuffer(GenericHandle handle)
{
    return slot(m_vertexBuffers, handle);
}

IndexBufferGL* RenderContextGL::indexBuffer(GenericHandle handle)
{
    return slot(m_indexBuffers, handle);
}

ShaderGL* RenderContextGL::shader(GenericHandle handle)
{
    return slot(m_shaders, handle);
}

ShaderConstantGL* RenderContextGL::shaderConstant(GenericHandle handle)
{
    return slot(m_shaderConstants, handle);
}

TextureGL* RenderContextGL::texture(GenericHandle handle)
{
    return slot(m_texturesGL, handle);
}

RenderTargetGL* RenderContextGL::renderTarget(GenericHandle handle)
{
    return slot(m_renderTargets, handle);
}

bool RenderContextGL::create()
{
    // If this fails, the slots stay unaddressable, so every lookup returns null and destroy,
    // activate, deactivate and resetDefaults make no OpenGL calls.
    if (!GLContext::functionsLoaded())
        return false;
    // This is set before resetDefaults runs, which only issues its OpenGL calls when the flag is
    // set.
    m_slotsAddressable = true;
    ExtensionRegistry::load();

    m_capabilities.rendererType = getRendererType();
    m_capabilities.version = getStringGL(GL_VERSION);
    m_capabilities.shadingLanguageVersion = getStringGL(GL_SHADING_LANGUAGE_VERSION);
    m_capabilities.vendor = getStringGL(GL_VENDOR);
    m_capabilities.renderer = getStringGL(GL_RENDERER);
    m_capabilities.maxTextureUnits = toU16(getIntegerGL(GL_MAX_TEXTURE_IMAGE_UNITS));
    m_capabilities.maxTextureSize = toU16(getIntegerGL(GL_MAX_TEXTURE_SIZE));
    m_capabilities.max3DTextureSize = toU16(getIntegerGL(GL_MAX_3D_TEXTURE_SIZE));
    m_capabilities.maxCubeMapSize = toU16(getIntegerGL(GL_MAX_CUBE_MAP_TEXTURE_SIZE));
    // The count is capped at 32 before being narrowed to 16 bits.
    m_capabilities.maxDrawBuffers = toU16(std::min<GLint>(getIntegerGL(GL_MAX_DRAW_BUFFERS), 32));

    // The driver writes the whole list, so the buffer takes the count it reports.
    const GLint compressedCount = getIntegerGL(GL_NUM_COMPRESSED_TEXTURE_FORMATS);
    // A format counts as supported when its internal format appears in the driver's compressed
    // list. With a count of zero or less, the list is not read.
    if (compressedCount > 0) {
        std::vector<GLint> compressed(size_t(compressedCount), 0);
        gl.GetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, compressed.data());
        for (uint32_t f = 0; f < TextureFormat::Count; ++f) {
            const GLint internal = GLint(getTextureFormatGL(TextureFormat::Enum(f)).internalFormat);
            if (std::find(compressed.begin(), compressed.end(), internal) != compressed.end())
                m_capabilities.textureFormats[f] = true;
        }
    }
    // Uncompressed formats are probed with a 1x1 upload. Flags are only ever set, so a format
    // marked by either loop stays marked.
    for (uint32_t f = 0; f < TextureFormat::Count; ++f) {
        const auto format = TextureFormat::Enum(f);
        if (!TextureFormat::isCompressed(format) && supportsTextureFormatGL(format))
            m_capabilities.textureFormats[f] = true;
    }

    // The context owns a single vertex array for its lifetime, and activate rebinds it.
    gl.GenVertexArrays(1, &m_vertexArray);
    gl.BindVertexArray(m_vertexArray);
    // resetDefaults ends by binding vertex array 0.
    resetDefaults();
    return true;
}

void RenderContextGL::destroy()
{
    // Only the first destroy after a successful create does work. Clearing the flag at the end
    // makes later slot lookups return null.
    if (!m_slotsAddressable)
        return;
    gl.BindVertexArray(0);
    gl.DeleteVertexArrays(1, &m_vertexArray);
    m_vertexArray = 0;
    for (VertexBufferGL& object : m_vertexBuffers)
        object.destroy();
    for (IndexBufferGL& object : m_indexBuffers)
        object.destroy();
    for (ShaderGL& object : m_shaders)
        object.destroy();
    for (ShaderConstantGL& object : m_shaderConstants)
        object.destroy();
    for (TextureGL& object : m_texturesGL)
        object.destroy();
    for (RenderTargetGL& object : m_renderTargets)
        object.destroy();
    m_slotsAddressable = false;
}

uint16_t RenderContextGL::cachedTextureUnits() const
{
    // This is the number of units whose bindings are cached and restored: the smaller of the
    // driver's limit and MaxTextureUnits.
    return std::min<uint16_t>(m_capabilities.maxTextureUnits, MaxTextureUnits);
}

void RenderContextGL::bindDefaultFramebuffer()
{
    uint16_t width = 0;
    uint16_t height = 0;
    // The viewport is forced to cover the whole default frame buffer, using the size
    // bindDefaultFBO reports.
    RenderTargetGL::bindDefaultFBO(width, height);
    setViewport(Viewport { 0, 0, width, height }, true);
}

void RenderContextGL::activate()
{
    if (!m_slotsAddressable)
        return;
    // The vertex array is bound first so that the element array binding below is stored in it.
    // Every cached state is then forced (force = true) so OpenGL matches the cache.
    gl.BindVertexArray(m_vertexArray);
    setBlendState(m_blendState, true);
    setDepthStencilState(m_depthStencilState, true);
    setRasterizerState(m_rasterizerState, true);
    setViewport(m_viewport, true);
    setScissors(m_scissors, true);
    applyClearColor(m_clearColor);
    gl.ClearDepth(m_clearDepth);
    gl.ClearStencil(m_clearStencil);

    // A handle that is Invalid, or whose slot lookup fails, binds 0 instead.
    VertexBufferGL* vb = m_vertexBuffer != GenericHandle::Invalid ? vertexBuffer(m_vertexBuffer) : nullptr;
    vb ? vb->bind() : gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    IndexBufferGL* ib = m_indexBuffer != GenericHandle::Invalid ? indexBuffer(m_indexBuffer) : nullptr;
    ib ? ib->bind() : gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    ShaderGL* program = m_shader != GenericHandle::Invalid ? shader(m_shader) : nullptr;
    program ? program->bind() : gl.UseProgram(0);

    // An empty unit has all three texture targets cleared, because the cache keeps no target for a
    // unit without a texture.
    for (uint16_t unit = 0; unit < cachedTextureUnits(); ++unit) {
        TextureGL* t = m_textures[unit] != GenericHandle::Invalid ? texture(m_textures[unit]) : nullptr;
        if (t) {
            t->bind(unit);
        } else {
            gl.ActiveTexture(GL_TEXTURE0 + unit);
            gl.BindTexture(GL_TEXTURE_2D, 0);
            gl.BindTexture(GL_TEXTURE_3D, 0);
            gl.BindTexture(GL_TEXTURE_CUBE_MAP, 0);
        }
    }

    // Unlike bindDefaultFramebuffer, this path leaves the viewport alone; the cached viewport was
    // already applied above.
    RenderTargetGL* target
        = m_renderTarget != GenericHandle::Invalid ? renderTarget(m_renderTarget) : nullptr;
    if (target) {
        target->bind();
    } else {
        uint16_t width = 0;
        uint16_t height = 0;
        RenderTargetGL::bindDefaultFBO(width, height);
    }
}

void RenderContextGL::deactivate()
{
    if (!m_slotsAddressable)
        return;
    // The element array is unbound while the context's vertex array is still bound, which clears
    // that array's binding. Cached handles are left as they are, so activate can restore them.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    bindDefaultFramebuffer();
    for (uint16_t unit = 0; unit < cachedTextureUnits(); ++unit) {
        if (m_textures[unit] == GenericHandle::Invalid)
            continue;
        // Only units holding a cached handle are unbound.
        if (TextureGL* t = texture(m_textures[unit]))
            t->unbind(unit);
    }
    gl.BindVertexArray(0);
}

void RenderContextGL::getCapabilities(RendererCapabilities& capabilities) const
{
    capabilities = m_capabilities;
}

void RenderContextGL::resetDefaults()
{
    // The base class resets the cached values first. The OpenGL side is then forced only when the
    // slots are addressable.
    IRenderContext::resetDefaults();
    if (!m_slotsAddressable)
        return;
    setBlendState(m_blendState, true);
    setDepthStencilState(m_depthStencilState, true);
    setRasterizerState(m_rasterizerState, true);
    bindDefaultFramebuffer();
    gl.BindVertexArray(0);
}

bool RenderContextGL::createVertexBuffer(GenericHandle handle, const VertexBufferDesc& desc)
{
    // Each create call returns false without any OpenGL call when the slot is null.
    VertexBufferGL* object = vertexBuffer(handle);
    return object && object->create(desc.declaration, desc.access, desc.data, desc.size);
}

bool RenderContextGL::createIndexBuffer(GenericHandle handle, const IndexBufferDesc& desc)
{
    IndexBufferGL* object = indexBuffer(handle);
    return object && object->create(desc.access, desc.data, desc.size);
}

bool RenderContextGL::createShader(GenericHandle handle, const char* vertexSource, const char* fragmentSource)
{
    ShaderGL* object = shader(handle);
    return object && object->create(vertexSource, fragmentSource);
}

bool RenderContextGL::createShaderConstant(
    GenericHandle handle, const char* name, ShaderConstantType::Enum type)
{
    ShaderConstantGL* object = shaderConstant(handle);
    return object && object->create(name, type);
}

bool RenderContextGL::createTexture2D(GenericHandle handle, const TextureDesc& desc)
{
    TextureGL* object = texture(handle);
    return object
        && object->create(TextureType::Texture2D, desc.width, desc.height, desc.mipLevels,
            desc.generateMipmaps, desc.format, desc.addressU, desc.addressV, desc.addressW, desc.filter,
            desc.data, desc.size);
}

bool RenderContextGL::createNativeTexture2D(GenericHandle handle, const NativeTextureDesc& desc)
{
    TextureGL* object = texture(handle);
    return object && object->createNative(desc.type, desc.width, desc.height, desc.format, desc.native);
}

bool RenderContextGL::createRenderTarget(GenericHandle handle, TextureFormat::Enum colorFormat,
    TextureFormat::Enum depthFormat, uint16_t width, uint16_t height, uint8_t unused, uint16_t discardFlags)
{
    RenderTargetGL* object = renderTarget(handle);
    return object && object->create(colorFormat, depthFormat, width, height, unused, discardFlags);
}

bool RenderContextGL::createRenderTarget(
    GenericHandle handle, const GenericHandle* textures, uint8_t count, uint16_t discardFlags)
{
    RenderTargetGL* object = renderTarget(handle);
    // The count must be 1..MaxAttachments, and every handle must resolve to a texture slot. Any
    // failure returns false before the render target is touched.
    if (!object || !textures || count == 0 || count > RenderTargetGL::MaxAttachments)
        return false;
    TextureGL* objects[RenderTargetGL::MaxAttachments];
    for (uint8_t i = 0; i < count; ++i) {
        objects[i] = texture(textures[i]);
        if (!objects[i])
            return false;
    }
    return object->create(objects, count, discardFlags);
}

bool RenderContextGL::createNativeRenderTarget(GenericHandle handle, const NativeRenderTargetDesc& desc)
{
    RenderTargetGL* object = renderTarget(handle);
    return object && object->createNative(desc.width, desc.height, desc.native);
}

void RenderContextGL::destroyVertexBuffer(GenericHandle handle)
{
    // The cached binding is cleared even when the slot lookup fails, so activate never rebinds a
    // destroyed object.
    if (VertexBufferGL* object = vertexBuffer(handle))
        object->destroy();
    if (m_vertexBuffer == handle)
        m_vertexBuffer = GenericHandle::Invalid;
}

void RenderContextGL::destroyIndexBuffer(GenericHandle handle)
{
    if (IndexBufferGL* object = indexBuffer(handle))
        object->destroy();
    if (m_indexBuffer == handle)
        m_indexBuffer = GenericHandle::Invalid;
}

void RenderContextGL::destroyShader(GenericHandle handle)
{
    if (ShaderGL* object = shader(handle))
        object->destroy();
    if (m_shader == handle)
        m_shader = GenericHandle::Invalid;
}

void RenderContextGL::destroyShaderConstant(GenericHandle handle)
{
    // Constants are not part of the bound-state cache, so there is no binding to clear.
    if (ShaderConstantGL* object = shaderConstant(handle))
        object->destroy();
}

void RenderContextGL::destroyTexture(GenericHandle handle)
{
    if (TextureGL* object = texture(handle))
        object->destroy();
    // One texture may be cached on several units, and every one of them is cleared.
    for (GenericHandle& bound : m_textures) {
        if (bound == handle)
            bound = GenericHandle::Invalid;
    }
}

void RenderContextGL::destroyRenderTarget(GenericHandle handle)
{
    if (RenderTargetGL* object = renderTarget(handle))
        object->destroy();
    if (m_renderTarget == handle)
        m_renderTarget = GenericHandle::Invalid;
}

unsigned int RenderContextGL::getNativeRenderTargetHandle(GenericHandle handle)
{
    RenderTargetGL* object = renderTarget(handle);
    // Returns 0 when the slot is not addressable.
    return object ? object->getHandle() : 0;
}

} // namespace KVR
