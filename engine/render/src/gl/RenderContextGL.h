// The render context on OpenGL 3.2 core profile: one array of resource objects per handle kind,
// indexed by slot, and a cache of state and bindings so unchanged state costs no OpenGL call.
// Renders into the host's frame buffer (GLContext) or frame buffers wrapped as render targets.
// Needs GLContext's entry points; render thread only.
#pragma once

#include <kvr/IRenderContext.h>
#include <kvr/RenderBackend.h>

#include "gl/IndexBufferGL.h"
#include "gl/RenderTargetGL.h"
#include "gl/ShaderConstantGL.h"
#include "gl/ShaderGL.h"
#include "gl/TextureGL.h"
#include "gl/VertexBufferGL.h"
#include <kvr/GLFunctions.h>

namespace KVR {

class RenderContextGL final : public IRenderContext {
public:
    RenderContextGL(RendererType::Enum type, RenderBackendParameters& parameters);
    ~RenderContextGL() override;

    // False when the entry points were not loaded.
    bool create() override;
    void destroy() override;
    void activate() override;
    void deactivate() override;
    void getCapabilities(RendererCapabilities& capabilities) const override;
    void resetDefaults() override;
    // Always false: format support is reported through the capabilities.
    bool supportsTextureFormat(TextureFormat::Enum) override { return false; }
    bool supportsRenderTargetFormat(TextureFormat::Enum) override { return false; }

    void setRasterizerState(const RasterizerState& state, bool force) override;
    void setBlendState(const BlendState& state, bool force) override;
    void setDepthStencilState(const DepthStencilState& state, bool force) override;
    void setScissors(const Scissors& scissors, bool force) override;
    void setViewport(const Viewport& viewport, bool force) override;
    void clearColor(uint32_t color) override;
    void clearDepth(float depth) override;
    void clearStencil(int stencil) override;
    void clear(uint16_t flags, uint32_t color, float depth, int stencil) override;

    void bindVertexBuffer(GenericHandle handle) override;
    void bindIndexBuffer(GenericHandle handle) override;
    void bindShader(GenericHandle handle) override;
    // Units from MaxTextureUnits up are bound but not cached.
    void bindTexture(GenericHandle handle, uint16_t unit) override;
    void bindRenderTarget(GenericHandle handle) override;
    void setShaderConstant(GenericHandle constant, const void* data, uint32_t count) override;
    void setShaderConstant(
        GenericHandle shader, GenericHandle constant, const void* data, uint32_t count) override;
    void setSamplerState(GenericHandle texture, const SamplerState& state) override;
    void draw(PrimitiveType::Enum type, size_t first, size_t count) override;
    void drawIndexed(PrimitiveType::Enum type, size_t offset, size_t count) override;

    bool createVertexBuffer(GenericHandle handle, const VertexBufferDesc& desc) override;
    bool createIndexBuffer(GenericHandle handle, const IndexBufferDesc& desc) override;
    bool createShader(GenericHandle handle, const char* vertexSource, const char* fragmentSource) override;
    bool createShaderConstant(GenericHandle handle, const char* name, ShaderConstantType::Enum type) override;
    bool createTexture2D(GenericHandle handle, const TextureDesc& desc) override;
    bool createNativeTexture2D(GenericHandle handle, const NativeTextureDesc& desc) override;
    bool createRenderTarget(GenericHandle handle, TextureFormat::Enum colorFormat,
        TextureFormat::Enum depthFormat, uint16_t width, uint16_t height, uint8_t unused,
        uint16_t discardFlags) override;
    bool createRenderTarget(
        GenericHandle handle, const GenericHandle* textures, uint8_t count, uint16_t discardFlags) override;
    bool createNativeRenderTarget(GenericHandle handle, const NativeRenderTargetDesc& desc) override;

    void destroyVertexBuffer(GenericHandle handle) override;
    void destroyIndexBuffer(GenericHandle handle) override;
    void destroyShader(GenericHandle handle) override;
    void destroyShaderConstant(GenericHandle handle) override;
    void destroyTexture(GenericHandle handle) override;
    void destroyRenderTarget(GenericHandle handle) override;

    void pushDebugMarker(const char*) override { }
    void popDebugMarker() override { }
    unsigned int getNativeRenderTargetHandle(GenericHandle handle) override;

    // The object in a handle's slot; null before create, after destroy, or for a slot index
    // outside the array (a debug assert: such a number never was a handle of this kind).
    VertexBufferGL* vertexBuffer(GenericHandle handle);
    IndexBufferGL* indexBuffer(GenericHandle handle);
    ShaderGL* shader(GenericHandle handle);
    ShaderConstantGL* shaderConstant(GenericHandle handle);
    TextureGL* texture(GenericHandle handle);
    RenderTargetGL* renderTarget(GenericHandle handle);

private:
    template <typename T, size_t N> T* slot(T (&objects)[N], GenericHandle handle);
    uint16_t cachedTextureUnits() const;
    void bindDefaultFramebuffer();
    void applyClearColor(uint32_t color);
    void enableVertexAttributes(bool enable);

    RendererCapabilities m_capabilities;
    bool m_slotsAddressable = false;
    VertexBufferGL m_vertexBuffers[RenderBackend::MaxVertexBuffers];
    IndexBufferGL m_indexBuffers[RenderBackend::MaxIndexBuffers];
    ShaderGL m_shaders[RenderBackend::MaxShaders];
    ShaderConstantGL m_shaderConstants[RenderBackend::MaxShaderConstants];
    TextureGL m_texturesGL[RenderBackend::MaxTextures];
    RenderTargetGL m_renderTargets[RenderBackend::MaxRenderTargets];
    GLuint m_vertexArray = 0;
};

} // namespace KVR
