// The context of renderer type Null: accepts everything, creates nothing on a device and draws
// nothing, so every layer above runs without a GPU. It records no state beyond the defaults.
#pragma once

#include <kvr/IRenderContext.h>

namespace KVR {

// Being final, no context derives from it. Because getCapabilities fills nothing,
// RenderBackend::getCapabilities keeps the renderer type all bits set, null driver texts and
// all-false format tables for this context.
class RenderContextNull final : public IRenderContext {
public:
    RenderContextNull(RendererType::Enum type, RenderBackendParameters& parameters);
    ~RenderContextNull() override;

    // Always true, so RenderBackend::create with type Null fails only when a context exists
    // already or memory runs out.
    bool create() override { return true; }
    void destroy() override { }
    void activate() override { }
    void deactivate() override { }
    // Leaves the caller's record untouched.
    void getCapabilities(RendererCapabilities&) const override { }
    // Every format passes here even though the capability tables, left unfilled, list none as
    // supported.
    bool supportsTextureFormat(TextureFormat::Enum) override { return true; }
    bool supportsRenderTargetFormat(TextureFormat::Enum) override { return true; }

    // force is ignored and the inherited records are never written, so the getters keep returning
    // what construction and the inherited resetDefaults left.
    void setRasterizerState(const RasterizerState&, bool) override { }
    void setBlendState(const BlendState&, bool) override { }
    void setDepthStencilState(const DepthStencilState&, bool) override { }
    void setScissors(const Scissors&, bool) override { }
    void setViewport(const Viewport&, bool) override { }
    void clearColor(uint32_t) override { }
    void clearDepth(float) override { }
    void clearStencil(int) override { }
    void clear(uint16_t, uint32_t, float, int) override { }

    // Bindings are not recorded either: getBoundVertexBuffer and the other binding getters stay at
    // Invalid, the value a default GenericHandle holds.
    void bindVertexBuffer(GenericHandle) override { }
    void bindIndexBuffer(GenericHandle) override { }
    void bindShader(GenericHandle) override { }
    void bindTexture(GenericHandle, uint16_t) override { }
    void bindRenderTarget(GenericHandle) override { }
    void setShaderConstant(GenericHandle, const void*, uint32_t) override { }
    void setShaderConstant(GenericHandle, GenericHandle, const void*, uint32_t) override { }
    void setSamplerState(GenericHandle, const SamplerState&) override { }
    void draw(PrimitiveType::Enum, size_t, size_t) override { }
    void drawIndexed(PrimitiveType::Enum, size_t, size_t) override { }

    // Each create reports success without reading the descriptor, sources or data, so
    // RenderBackend keeps the slot it allocated and returns a live handle; only a full pool makes
    // it return Invalid.
    bool createVertexBuffer(GenericHandle, const VertexBufferDesc&) override { return true; }
    bool createIndexBuffer(GenericHandle, const IndexBufferDesc&) override { return true; }
    bool createShader(GenericHandle, const char*, const char*) override { return true; }
    bool createShaderConstant(GenericHandle, const char*, ShaderConstantType::Enum) override { return true; }
    bool createTexture2D(GenericHandle, const TextureDesc&) override { return true; }
    bool createNativeTexture2D(GenericHandle, const NativeTextureDesc&) override { return true; }
    bool createRenderTarget(GenericHandle, TextureFormat::Enum, TextureFormat::Enum, uint16_t, uint16_t,
        uint8_t, uint16_t) override
    {
        return true;
    }
    bool createRenderTarget(GenericHandle, const GenericHandle*, uint8_t, uint16_t) override { return true; }
    bool createNativeRenderTarget(GenericHandle, const NativeRenderTargetDesc&) override { return true; }

    // Nothing was made on a device, so there is nothing to release.
    void destroyVertexBuffer(GenericHandle) override { }
    void destroyIndexBuffer(GenericHandle) override { }
    void destroyShader(GenericHandle) override { }
    void destroyShaderConstant(GenericHandle) override { }
    void destroyTexture(GenericHandle) override { }
    void destroyRenderTarget(GenericHandle) override { }

    void pushDebugMarker(const char*) override { }
    void popDebugMarker() override { }
    // No frame buffer exists, so every target reports 0.
    unsigned int getNativeRenderTargetHandle(GenericHandle) override { return 0; }
};

} // namespace KVR
