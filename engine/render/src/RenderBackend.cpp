// The render backend: handle pools and the one active context.
#include <kvr/RenderBackend.h>

#include <kvr/MemorySystem.h>
#include <kvr/RenderContextNull.h>

#include "HandlePool.h"
#include "gl/RenderContextGL.h"

#include <algorithm>
#include <new>

namespace KVR {

namespace {

// Built at program start (constant-initialised), independent of create and destroy.
HandlePool<RenderBackend::MaxVertexBuffers> s_vertexBuffers;
HandlePool<RenderBackend::MaxIndexBuffers> s_indexBuffers;
HandlePool<RenderBackend::MaxShaders> s_shaders;
HandlePool<RenderBackend::MaxShaderConstants> s_shaderConstants;
HandlePool<RenderBackend::MaxTextures> s_textures;
HandlePool<RenderBackend::MaxRenderTargets> s_renderTargets;

// Set by create and cleared together with the context, so a context is always freed through the
// allocator that placed it.
MemoryAllocator* s_allocator = nullptr;
// The one active context. It is non-null only between a successful create and destroy. Every
// forwarding method below does nothing while it is null, and createResource and destroyResource
// return without touching a pool.
IRenderContext* s_context = nullptr;
// Filled from the context only after its create succeeds, and reset by freeContext; it holds
// default values whenever no context exists.
RendererCapabilities s_capabilities;

template <typename Context>
IRenderContext* placeContext(RendererType::Enum type, RenderBackendParameters& parameters)
{
    static_assert(alignof(Context) <= 8, "contexts are placed with alignment 8");
    // A null block means allocation failed, so no constructor runs and the caller sees null.
    void* block = s_allocator->Allocate(sizeof(Context), 8);
    return block ? new (block) Context(type, parameters) : nullptr;
}

// Also forgets the capabilities: their texts belong to the context's driver.
void freeContext()
{
    s_capabilities = RendererCapabilities();
    // The object was built with placement new, so its destructor must be called explicitly before
    // the raw block goes back to the allocator.
    s_context->~IRenderContext();
    s_allocator->Free(s_context);
    s_context = nullptr;
    s_allocator = nullptr;
}

// Takes a slot, lets the context fill it and gives the slot back when the context refuses.
template <typename Id, typename Pool, typename Make> Id createResource(Pool& pool, Make make)
{
    // Without a context no pool slot is taken.
    if (!s_context)
        return Id::Invalid;
    const GenericHandle handle = pool.allocate();
    // When the pool is full, allocate returns Invalid; returning here keeps that handle from ever
    // reaching the context.
    if (!pool.isCurrent(handle))
        return Id::Invalid;
    if (make(handle))
        return Id(handle);
    // When the context refuses, releasing the slot moves it to its next generation. The handle
    // just passed to the context therefore stops being current, and the slot can be handed out
    // again.
    pool.release(handle);
    return Id::Invalid;
}

template <typename Pool, typename Destroy>
void destroyResource(Pool& pool, GenericHandle handle, Destroy destroy)
{
    // A stale handle is ignored here, and so is a handle already destroyed, because release
    // advanced its slot's generation. A second destroy is therefore a no-op.
    if (!s_context || !pool.isCurrent(handle))
        return;
    // The context frees its object before the slot is released, so the slot cannot be reallocated
    // while the context still holds the old resource.
    destroy(handle);
    pool.release(handle);
}

uint32_t toByte(float component)
{
    // Scales a 0..1 component to a byte, clamps it and truncates. For example, 0.5 gives 127.5 and
    // becomes 127; 1.2 clamps to 255; -0.1 clamps to 0.
    return static_cast<uint32_t>(std::min(std::max(component * 255.0f, 0.0f), 255.0f));
}

} // namespace

bool RenderBackend::create(RendererType::Enum type, RenderBackendParameters& parameters)
{
    // Only one context can exist at a time; a second create fails and leaves the first context
    // untouched.
    if (s_context)
        return false;
    s_allocator = MemorySystem::DefaultHeapAllocator();
    if (!s_allocator)
        return false;
    // A type that is not listed leaves s_context null, and create fails below.
    switch (type) {
    case RendererType::Null:
        s_context = placeContext<RenderContextNull>(type, parameters);
        break;
    case RendererType::OpenGLES:
    case RendererType::OpenGL:
        s_context = placeContext<RenderContextGL>(type, parameters);
        break;
    default:
        break;
    }
    if (!s_context) {
        // No context was placed, so freeContext cannot run; clearing the allocator by hand
        // restores the state of before the call.
        s_allocator = nullptr;
        return false;
    }
    // A context whose own create fails is still asked to destroy whatever it set up. It is then
    // freed, which also resets the capabilities.
    if (!s_context->create()) {
        s_context->destroy();
        freeContext();
        return false;
    }
    // Capabilities are read only once the context has been created successfully.
    s_context->getCapabilities(s_capabilities);
    return true;
}

void RenderBackend::destroy()
{
    if (!s_context)
        return;
    // The context tears down its own objects before its memory is released. freeContext then
    // clears the capabilities, the allocator and the context pointer.
    s_context->destroy();
    freeContext();
}

bool RenderBackend::isCreated()
{
    return s_context != nullptr;
}

const RendererCapabilities& RenderBackend::getCapabilities()
{
    return s_capabilities;
}

void RenderBackend::activate()
{
    if (s_context)
        s_context->activate();
}

void RenderBackend::deactivate()
{
    if (s_context)
        s_context->deactivate();
}

void RenderBackend::setRasterizerState(const RasterizerState& state)
{
    if (s_context)
        s_context->setRasterizerState(state, false);
}

void RenderBackend::setBlendState(const BlendState& state)
{
    if (s_context)
        s_context->setBlendState(state, false);
}

void RenderBackend::setDepthStencilState(const DepthStencilState& state)
{
    if (s_context)
        s_context->setDepthStencilState(state, false);
}

void RenderBackend::setScissors(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    if (s_context)
        s_context->setScissors(Scissors { x, y, width, height }, false);
}

void RenderBackend::setViewport(uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    if (s_context)
        s_context->setViewport(Viewport { x, y, width, height }, false);
}

void RenderBackend::clearColor(float red, float green, float blue, float alpha)
{
    // Packs the colour as 0xRRGGBBAA with red in the top byte. For example, (1, 0, 0, 1) gives
    // 0xFF0000FF, and (0, 0.5, 0, 0) gives 0x007F0000.
    if (s_context)
        s_context->clearColor(toByte(red) << 24 | toByte(green) << 16 | toByte(blue) << 8 | toByte(alpha));
}

void RenderBackend::clearStencil(int stencil)
{
    if (s_context)
        s_context->clearStencil(stencil);
}

void RenderBackend::bindVertexBuffer(VertexBufferID handle)
{
    if (s_context)
        s_context->bindVertexBuffer(handle);
}

void RenderBackend::bindIndexBuffer(IndexBufferID handle)
{
    if (s_context)
        s_context->bindIndexBuffer(handle);
}

void RenderBackend::bindShader(ShaderID handle)
{
    if (s_context)
        s_context->bindShader(handle);
}

void RenderBackend::bindTexture(TextureID handle, uint16_t unit)
{
    if (s_context)
        s_context->bindTexture(handle, unit);
}

void RenderBackend::bindRenderTarget(RenderTargetID handle)
{
    if (s_context)
        s_context->bindRenderTarget(handle);
}

void RenderBackend::unbindRenderTarget()
{
    // Binding Invalid is how the context is told to return to no engine render target.
    if (s_context)
        s_context->bindRenderTarget(RenderTargetID::Invalid);
}

void RenderBackend::setShaderConstant(
    ShaderID shader, ShaderConstantID constant, const void* data, uint32_t count)
{
    if (s_context)
        s_context->setShaderConstant(shader, constant, data, count);
}

void RenderBackend::setSamplerState(TextureID texture, const SamplerState& state)
{
    if (s_context)
        s_context->setSamplerState(texture, state);
}

void RenderBackend::draw(PrimitiveType::Enum type, size_t first, size_t count)
{
    if (s_context)
        s_context->draw(type, first, count);
}

void RenderBackend::drawIndexed(PrimitiveType::Enum type, size_t offset, size_t count)
{
    if (s_context)
        s_context->drawIndexed(type, offset, count);
}

VertexBufferID RenderBackend::createVertexBuffer(const VertexBufferDesc& desc)
{
    return createResource<VertexBufferID>(
        s_vertexBuffers, [&](GenericHandle h) { return s_context->createVertexBuffer(h, desc); });
}

IndexBufferID RenderBackend::createIndexBuffer(const IndexBufferDesc& desc)
{
    return createResource<IndexBufferID>(
        s_indexBuffers, [&](GenericHandle h) { return s_context->createIndexBuffer(h, desc); });
}

ShaderID RenderBackend::createShader(const char* vertexSource, const char* fragmentSource)
{
    return createResource<ShaderID>(
        s_shaders, [&](GenericHandle h) { return s_context->createShader(h, vertexSource, fragmentSource); });
}

ShaderConstantID RenderBackend::createShaderConstant(const char* name, ShaderConstantType::Enum type)
{
    return createResource<ShaderConstantID>(
        s_shaderConstants, [&](GenericHandle h) { return s_context->createShaderConstant(h, name, type); });
}

TextureID RenderBackend::createTexture2D(const TextureDesc& desc)
{
    return createResource<TextureID>(
        s_textures, [&](GenericHandle h) { return s_context->createTexture2D(h, desc); });
}

TextureID RenderBackend::createNativeTexture2D(const NativeTextureDesc& desc)
{
    return createResource<TextureID>(
        s_textures, [&](GenericHandle h) { return s_context->createNativeTexture2D(h, desc); });
}

RenderTargetID RenderBackend::createRenderTarget(
    TextureFormat::Enum colorFormat, TextureFormat::Enum depthFormat, uint16_t width, uint16_t height)
{
    return createResource<RenderTargetID>(s_renderTargets, [&](GenericHandle h) {
        return s_context->createRenderTarget(h, colorFormat, depthFormat, width, height, 0, 0);
    });
}

RenderTargetID RenderBackend::createRenderTarget(const TextureID* textures, uint8_t count)
{
    // Texture IDs are copied into plain handles for the context. Null, empty or over-32 input
    // fails before any render-target slot is taken. The lambda captures the array by reference,
    // which is valid because createResource calls it before this function returns.
    GenericHandle handles[32];
    if (!textures || count == 0 || count > 32)
        return RenderTargetID::Invalid;
    for (uint8_t i = 0; i < count; ++i)
        handles[i] = textures[i];
    return createResource<RenderTargetID>(s_renderTargets,
        [&](GenericHandle h) { return s_context->createRenderTarget(h, handles, count, 0); });
}

RenderTargetID RenderBackend::createNativeRenderTarget(const NativeRenderTargetDesc& desc)
{
    return createResource<RenderTargetID>(
        s_renderTargets, [&](GenericHandle h) { return s_context->createNativeRenderTarget(h, desc); });
}

void RenderBackend::destroyVertexBuffer(VertexBufferID handle)
{
    // The destroy lambdas capture nothing; they reach the context through s_context, which
    // destroyResource has already checked is non-null.
    destroyResource(s_vertexBuffers, handle, [](GenericHandle h) { s_context->destroyVertexBuffer(h); });
}

void RenderBackend::destroyIndexBuffer(IndexBufferID handle)
{
    destroyResource(s_indexBuffers, handle, [](GenericHandle h) { s_context->destroyIndexBuffer(h); });
}

void RenderBackend::destroyShader(ShaderID handle)
{
    destroyResource(s_shaders, handle, [](GenericHandle h) { s_context->destroyShader(h); });
}

void RenderBackend::destroyShaderConstant(ShaderConstantID handle)
{
    destroyResource(s_shaderConstants, handle, [](GenericHandle h) { s_context->destroyShaderConstant(h); });
}

void RenderBackend::destroyTexture(TextureID handle)
{
    destroyResource(s_textures, handle, [](GenericHandle h) { s_context->destroyTexture(h); });
}

void RenderBackend::destroyRenderTarget(RenderTargetID handle)
{
    destroyResource(s_renderTargets, handle, [](GenericHandle h) { s_context->destroyRenderTarget(h); });
}

void RenderBackend::pushDebugMarker(const char* name)
{
    if (s_context)
        s_context->pushDebugMarker(name);
}

void RenderBackend::popDebugMarker()
{
    if (s_context)
        s_context->popDebugMarker();
}

unsigned int RenderBackend::getNativeRenderTargetHandle(RenderTargetID handle)
{
    // Without a context the result is 0.
    return s_context ? s_context->getNativeRenderTargetHandle(handle) : 0;
}

} // namespace KVR
