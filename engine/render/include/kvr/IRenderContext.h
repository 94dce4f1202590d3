// The render device behind RenderBackend: it keeps the render state and bindings as last set and
// creates, binds and destroys the resources named by the backend's handles. The backend checks
// handles on creation and destruction only; binds and draws take whatever handle they are given.
// Render thread only.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/RenderStates.h>
#include <kvr/RenderTypes.h>
#include <kvr/TextureFormat.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

struct RendererCapabilities {
    uint32_t rendererType = 0xFFFFFFFFu; // all bits set until a context reported
    uint16_t maxTextureUnits = 0;
    uint16_t maxTextureSize = 0;
    uint16_t max3DTextureSize = 0;
    uint16_t maxCubeMapSize = 0;
    uint16_t maxDrawBuffers = 0;
    bool textureFormats[TextureFormat::Count] = {};
    bool renderTargetFormats[TextureFormat::Count] = {};
    // Driver texts, owned by the driver; null until a context reported.
    const char* version = nullptr;
    const char* shadingLanguageVersion = nullptr;
    const char* vendor = nullptr;
    const char* renderer = nullptr;
};

// Bits of the flags passed to IRenderContext::clear.
struct ClearFlags {
    enum : uint16_t { Color = 1, Depth = 2, Stencil = 4 };
    ClearFlags() = delete;
};

class IRenderContext {
public:
    static constexpr uint16_t MaxTextureUnits = 32; // units whose bindings are cached

    IRenderContext(RendererType::Enum type, RenderBackendParameters& parameters);
    virtual ~IRenderContext();
    IRenderContext(const IRenderContext&) = delete;
    IRenderContext& operator=(const IRenderContext&) = delete;

    // Prepares the device; false when it cannot be used (the context is then destroyed unused).
    virtual bool create() = 0;
    // Releases every device object.
    virtual void destroy() = 0;
    // Bracket each frame: activate applies the recorded state to the device, deactivate hands the
    // device back to the host with nothing of ours bound; the record survives in between.
    virtual void activate() = 0;
    virtual void deactivate() = 0;
    virtual void getCapabilities(RendererCapabilities& capabilities) const = 0;
    // Records the default state and unbinds everything (in the record only, here).
    virtual void resetDefaults();
    virtual bool supportsTextureFormat(TextureFormat::Enum format) = 0;
    virtual bool supportsRenderTargetFormat(TextureFormat::Enum format) = 0;

    // force = false skips the device when the record is unchanged.
    virtual void setRasterizerState(const RasterizerState& state, bool force) = 0;
    virtual void setBlendState(const BlendState& state, bool force) = 0;
    virtual void setDepthStencilState(const DepthStencilState& state, bool force) = 0;
    virtual void setScissors(const Scissors& scissors, bool force) = 0;
    virtual void setViewport(const Viewport& viewport, bool force) = 0;

    // Set the value (red in the top byte of color) and clear that buffer.
    virtual void clearColor(uint32_t color) = 0;
    virtual void clearDepth(float depth) = 0;
    virtual void clearStencil(int stencil) = 0;
    // flags: ClearFlags bits; one clear of every buffer named.
    virtual void clear(uint16_t flags, uint32_t color, float depth, int stencil) = 0;

    // Invalid unbinds; a render target of Invalid is the host's default frame buffer.
    virtual void bindVertexBuffer(GenericHandle handle) = 0;
    virtual void bindIndexBuffer(GenericHandle handle) = 0;
    virtual void bindShader(GenericHandle handle) = 0;
    virtual void bindTexture(GenericHandle handle, uint16_t unit) = 0;
    virtual void bindRenderTarget(GenericHandle handle) = 0;

    // count elements of the constant's type from data; the first form acts on the bound shader.
    virtual void setShaderConstant(GenericHandle constant, const void* data, uint32_t count) = 0;
    virtual void setShaderConstant(
        GenericHandle shader, GenericHandle constant, const void* data, uint32_t count)
        = 0;
    virtual void setSamplerState(GenericHandle texture, const SamplerState& state) = 0;

    // count DrawAll stands for every vertex (index) of the bound buffer; offset is in bytes.
    virtual void draw(PrimitiveType::Enum type, size_t first, size_t count) = 0;
    virtual void drawIndexed(PrimitiveType::Enum type, size_t offset, size_t count) = 0;

    virtual bool createVertexBuffer(GenericHandle handle, const VertexBufferDesc& desc) = 0;
    virtual bool createIndexBuffer(GenericHandle handle, const IndexBufferDesc& desc) = 0;
    virtual bool createShader(GenericHandle handle, const char* vertexSource, const char* fragmentSource) = 0;
    virtual bool createShaderConstant(GenericHandle handle, const char* name, ShaderConstantType::Enum type)
        = 0;
    virtual bool createTexture2D(GenericHandle handle, const TextureDesc& desc) = 0;
    virtual bool createNativeTexture2D(GenericHandle handle, const NativeTextureDesc& desc) = 0;
    // TextureFormat::None for colour or depth means no attachment of that kind; the 8-bit value
    // is not used.
    virtual bool createRenderTarget(GenericHandle handle, TextureFormat::Enum colorFormat,
        TextureFormat::Enum depthFormat, uint16_t width, uint16_t height, uint8_t unused,
        uint16_t discardFlags)
        = 0;
    // textures: count texture handles, attached in order; the target does not own them.
    virtual bool createRenderTarget(
        GenericHandle handle, const GenericHandle* textures, uint8_t count, uint16_t discardFlags)
        = 0;
    virtual bool createNativeRenderTarget(GenericHandle handle, const NativeRenderTargetDesc& desc) = 0;

    virtual void destroyVertexBuffer(GenericHandle handle) = 0;
    virtual void destroyIndexBuffer(GenericHandle handle) = 0;
    virtual void destroyShader(GenericHandle handle) = 0;
    virtual void destroyShaderConstant(GenericHandle handle) = 0;
    virtual void destroyTexture(GenericHandle handle) = 0;
    virtual void destroyRenderTarget(GenericHandle handle) = 0;

    virtual void pushDebugMarker(const char* name) = 0;
    virtual void popDebugMarker() = 0;

    // The device's name of the target's frame buffer; 0 when there is none.
    virtual unsigned int getNativeRenderTargetHandle(GenericHandle handle) = 0;

    RendererType::Enum getRendererType() const { return m_type; }

    // The record as last set.
    const BlendState& getBlendState() const { return m_blendState; }
    const DepthStencilState& getDepthStencilState() const { return m_depthStencilState; }
    const RasterizerState& getRasterizerState() const { return m_rasterizerState; }
    const Viewport& getViewport() const { return m_viewport; }
    const Scissors& getScissors() const { return m_scissors; }
    uint32_t getClearColor() const { return m_clearColor; }
    float getClearDepth() const { return m_clearDepth; }
    int getClearStencil() const { return m_clearStencil; }
    GenericHandle getBoundVertexBuffer() const { return m_vertexBuffer; }
    GenericHandle getBoundIndexBuffer() const { return m_indexBuffer; }
    GenericHandle getBoundShader() const { return m_shader; }
    // Invalid for a unit at or beyond MaxTextureUnits.
    GenericHandle getBoundTexture(uint16_t unit) const
    {
        return unit < MaxTextureUnits ? m_textures[unit] : GenericHandle::Invalid;
    }
    GenericHandle getBoundRenderTarget() const { return m_renderTarget; }

protected:
    RendererType::Enum m_type;
    RenderBackendParameters& m_parameters;
    BlendState m_blendState;
    DepthStencilState m_depthStencilState;
    RasterizerState m_rasterizerState;
    Viewport m_viewport;
    Scissors m_scissors;
    uint32_t m_clearColor = 0; // red << 24 | green << 16 | blue << 8 | alpha
    float m_clearDepth = 0.0f;
    int m_clearStencil = 0;
    GenericHandle m_vertexBuffer;
    GenericHandle m_indexBuffer;
    GenericHandle m_shader;
    GenericHandle m_textures[MaxTextureUnits];
    GenericHandle m_renderTarget;
};

} // namespace KVR
