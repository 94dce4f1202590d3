// Enumerations and descriptor records that callers of the render backend pass; every value is
// 32 bits wide and fixed, so contexts map them to their device through tables.
#pragma once

#include <kvr/TextureFormat.h>
#include <kvr/VertexDeclaration.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

// Only Null and the two OpenGL kinds have a render context.
struct RendererType {
    enum Enum : uint32_t { Null, OpenGLES, OpenGL, Direct3D9, Direct3D11, Metal, Vulkan, Count };
    RendererType() = delete;
};

// Handed to the context's constructor; no field is read.
struct RenderBackendParameters {
    uint32_t reserved = 0;
};

struct BufferAccess {
    enum Enum : uint32_t { Static, Dynamic, Count };
    BufferAccess() = delete;
};

struct PrimitiveType {
    enum Enum : uint32_t { Points, Lines, LineStrip, Triangles, TriangleStrip, Count };
    PrimitiveType() = delete;
};

struct TextureType {
    enum Enum : uint32_t { Texture2D, Texture3D, TextureCube, TextureRectangle, Count };
    TextureType() = delete;
};

struct TextureAddressMode {
    enum Enum : uint32_t { Repeat, MirroredRepeat, ClampToEdge, Count, Unset = 0xFFFFFFFFu };
    TextureAddressMode() = delete;
};

struct TextureFilterMode {
    enum Enum : uint32_t { Nearest, Linear, Trilinear, Count, Unset = 0xFFFFFFFFu };
    TextureFilterMode() = delete;
};

// How a shader constant is uploaded: integers and samplers, float vectors, matrices.
struct ShaderConstantType {
    enum Enum : uint32_t {
        Int,
        Int2,
        Int3,
        Int4,
        Bool,
        Bool2,
        Bool3,
        Bool4,
        Float,
        Float2,
        Float3,
        Float4,
        Matrix2,
        Matrix3,
        Matrix4,
        Sampler2D,
        Sampler3D, // not uploadable
        SamplerCube,
        Count,
        Unset = 0xFFFFFFFFu,
    };
    ShaderConstantType() = delete;
};

// Stands for every vertex or index of the bound buffer in draw calls.
constexpr size_t DrawAll = 0xFFFFFFFFu;

struct VertexBufferDesc {
    VertexDeclaration declaration;
    BufferAccess::Enum access = BufferAccess::Static;
    const void* data = nullptr; // may be null: storage only
    size_t size = 0; // bytes
};

struct IndexBufferDesc {
    BufferAccess::Enum access = BufferAccess::Static;
    const void* data = nullptr;
    size_t size = 0; // bytes of unsigned 32-bit indices
};

struct TextureDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t mipLevels = 0; // levels beyond the base
    bool generateMipmaps = false;
    TextureFormat::Enum format = TextureFormat::RGBA8;
    TextureAddressMode::Enum addressU = TextureAddressMode::ClampToEdge;
    TextureAddressMode::Enum addressV = TextureAddressMode::ClampToEdge;
    TextureAddressMode::Enum addressW = TextureAddressMode::ClampToEdge;
    TextureFilterMode::Enum filter = TextureFilterMode::Linear;
    const void* data = nullptr; // levels one after another; null gives storage only
    size_t size = 0; // bytes at data
};

// Wraps a texture that someone else made and keeps alive.
struct NativeTextureDesc {
    TextureType::Enum type = TextureType::Texture2D;
    uint16_t width = 0;
    uint16_t height = 0;
    TextureFormat::Enum format = TextureFormat::RGBA8;
    const void* native = nullptr; // points to the device's texture name (a 32-bit GL name)
};

// Wraps a frame buffer that someone else made and keeps alive.
struct NativeRenderTargetDesc {
    uint16_t width = 0;
    uint16_t height = 0;
    const void* native = nullptr; // points to the device's frame-buffer name (a 32-bit GL name)
};

struct SamplerState {
    TextureAddressMode::Enum addressU = TextureAddressMode::ClampToEdge;
    TextureAddressMode::Enum addressV = TextureAddressMode::ClampToEdge;
    TextureAddressMode::Enum addressW = TextureAddressMode::ClampToEdge;
    TextureFilterMode::Enum filter = TextureFilterMode::Linear;
};

struct Scissors {
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

struct Viewport {
    uint16_t x = 0, y = 0, width = 0, height = 0;
};

} // namespace KVR
