// The texture formats every render context shares: a description per format, the compression
// block of the compressed ones (0 to 15) and the size of a compressed image.
#pragma once

#include <cstdint>

namespace KVR {

struct TextureFormat {
    enum Enum : uint32_t {
        // Compressed: S3TC, LATC, ETC1/ETC2, PVRTC 1 and 2.
        RGB_DXT1,
        RGBA_DXT1,
        RGBA_DXT3,
        RGBA_DXT5,
        LATC1,
        LATC2,
        ETC1,
        ETC2_RGB8,
        ETC2_RGBA8,
        ETC2_RGB8A1,
        PVRTC_RGB_2BPP,
        PVRTC_RGBA_2BPP,
        PVRTC_RGB_4BPP,
        PVRTC_RGBA_4BPP,
        PVRTC2_RGBA_2BPP,
        PVRTC2_RGBA_4BPP,
        // Uncompressed colour (I integer, UI unsigned integer, S signed normalized, F float).
        A8,
        R8,
        R8I,
        R8UI,
        R8S,
        R16,
        R16I,
        R16UI,
        R16F,
        R16S,
        R32I,
        R32UI,
        R32F,
        RG8,
        RG8I,
        RG8UI,
        RG8S,
        RG16,
        RG16I,
        RG16UI,
        RG16F,
        RG16S,
        RG32I,
        RG32UI,
        RG32F,
        RGB8,
        RGB9E5F,
        BGRA8,
        RGBA8,
        RGBA8I,
        RGBA8UI,
        RGBA8S,
        RGBA16,
        RGBA16I,
        RGBA16UI,
        RGBA16F,
        RGBA16S,
        RGBA32I,
        RGBA32UI,
        RGBA32F,
        R5G6B5,
        RGBA4,
        RGB5A1,
        RGB10A2,
        RG11B10F,
        // Depth and stencil.
        D16,
        D24,
        D32,
        D16F,
        D24F,
        D32F,
        D24S8,
        S8,
        S16,
        Count,
        // Stands for "no attachment of this kind" where a render target is built from formats.
        None = 0xFFFFFFFFu,
    };

    struct Description {
        Enum format;
        uint8_t components;
        bool compressed;
        bool hasAlpha; // compressed formats that carry alpha
        uint32_t colour; // 1 colour, 0 alpha-only, depth or stencil
        uint8_t alphaBits, redBits, greenBits, blueBits;
        uint8_t depthBits;
        uint8_t stencilBits;
        uint8_t bitsPerPixel;
    };

    struct CompressionDescription {
        Enum format;
        uint8_t bitsPerPixel;
        uint8_t blockWidth;
        uint8_t blockHeight;
        uint8_t blockSize; // bytes
        uint8_t minBlocksX;
        uint8_t minBlocksY;
    };

    // format must lie below Count (debug assert); out-of-range values give format 0's record.
    static const Description& getDescription(Enum format);
    // Meaningful for the compressed formats only; others give format 0's record.
    static const CompressionDescription& getCompressionDescription(Enum format);

    static bool isCompressed(Enum format);
    static bool hasDepthComponent(Enum format);
    static bool hasStencilComponent(Enum format);

    // Rounds width and height up to whole blocks (at least the minimum block counts), writes them
    // back and returns the byte size of such an image.
    static uint32_t calculateImageSize(
        const CompressionDescription& compression, uint16_t& width, uint16_t& height);

    TextureFormat() = delete;
};

static_assert(TextureFormat::R8 == 17 && TextureFormat::RG8 == 29 && TextureFormat::RGBA8 == 44
        && TextureFormat::D24S8 == 67 && TextureFormat::Count == 70,
    "texture format values are fixed");

} // namespace KVR
