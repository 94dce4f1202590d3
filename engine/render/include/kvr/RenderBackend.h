// The static front through which the engine draws: it owns the one render context and the pools
// of typed handles naming every GPU resource. Render thread only; nothing is locked.
//
// Pools live for the whole process, so generations keep counting across create/destroy. Without a
// context (before create, after destroy, or after a failed create) every operation does nothing
// and returns Invalid, 0 or false.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/IRenderContext.h>
#include <kvr/RenderStates.h>
#include <kvr/RenderTypes.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class RenderBackend {
public:
    // Pool sizes: slots per resource kind.
    static constexpr uint32_t MaxVertexBuffers = 4096;
    static constexpr uint32_t MaxIndexBuffers = 4096;
    static constexpr uint32_t MaxShaders = 512;
    static constexpr uint32_t MaxShaderConstants = 1024;
    static constexpr uint32_t MaxTextures = 4096;
    static constexpr uint32_t MaxRenderTargets = 512;

    // Null, OpenGLES and OpenGL have contexts (the OpenGL kinds need GLContext's entry points and
    // default frame buffer first). False for other types, when a context exists already, when
    // memory runs out or when the device cannot be used; no context exists then.
    static bool create(RendererType::Enum type, RenderBackendParameters& parameters);
    static void destroy();
    static bool isCreated();
    // The context's capabilities as taken by create (renderer type all bits set when none reported).
    static const RendererCapabilities& getCapabilities();

    static void activate();
    static void deactivate();

    static void setRasterizerState(const RasterizerState& state);
    static void setBlendState(const BlendState& state);
    static void setDepthStencilState(const DepthStencilState& state);
    static void setScissors(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    static void setViewport(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    // Components 0..1, clamped; also clears the colour buffer.
    static void clearColor(float red, float green, float blue, float alpha);
    static void clearStencil(int stencil);

    static void bindVertexBuffer(VertexBufferID handle);
    static void bindIndexBuffer(IndexBufferID handle);
    static void bindShader(ShaderID handle);
    static void bindTexture(TextureID handle, uint16_t unit);
    static void bindRenderTarget(RenderTargetID handle);
    // Binds the host's default frame buffer and sets the viewport to its size.
    static void unbindRenderTarget();

    // Acts on the given shader, which must be bound (uniform uploads go to the program in use).
    static void setShaderConstant(
        ShaderID shader, ShaderConstantID constant, const void* data, uint32_t count);
    static void setSamplerState(TextureID texture, const SamplerState& state);

    // count DrawAll: every vertex (index) of the bound buffer; offset in bytes into the index buffer.
    static void draw(PrimitiveType::Enum type, size_t first, size_t count);
    static void drawIndexed(PrimitiveType::Enum type, size_t offset, size_t count);

    // Each returns Invalid when the pool is full or the context refuses.
    static VertexBufferID createVertexBuffer(const VertexBufferDesc& desc);
    static IndexBufferID createIndexBuffer(const IndexBufferDesc& desc);
    static ShaderID createShader(const char* vertexSource, const char* fragmentSource);
    static ShaderConstantID createShaderConstant(const char* name, ShaderConstantType::Enum type);
    static TextureID createTexture2D(const TextureDesc& desc);
    // Wraps a texture that the caller made and keeps; destroyTexture leaves it alive.
    static TextureID createNativeTexture2D(const NativeTextureDesc& desc);
    // An off-screen target with a colour texture and a depth/stencil renderbuffer (either
    // TextureFormat::None for none) that it owns.
    static RenderTargetID createRenderTarget(
        TextureFormat::Enum colorFormat, TextureFormat::Enum depthFormat, uint16_t width, uint16_t height);
    // A target drawing into count textures (at most 32) that keep their own handles.
    static RenderTargetID createRenderTarget(const TextureID* textures, uint8_t count);
    // Wraps a frame buffer that the caller made and keeps.
    static RenderTargetID createNativeRenderTarget(const NativeRenderTargetDesc& desc);

    // Stale and Invalid handles are ignored, so destroying twice is harmless.
    static void destroyVertexBuffer(VertexBufferID handle);
    static void destroyIndexBuffer(IndexBufferID handle);
    static void destroyShader(ShaderID handle);
    static void destroyShaderConstant(ShaderConstantID handle);
    static void destroyTexture(TextureID handle);
    static void destroyRenderTarget(RenderTargetID handle);

    static void pushDebugMarker(const char* name);
    static void popDebugMarker();

    // The native frame-buffer name of the target (0 with the null context).
    static unsigned int getNativeRenderTargetHandle(RenderTargetID handle);

    RenderBackend() = delete;
};

} // namespace KVR
