// Description and compression tables of the texture formats.
#include <kvr/TextureFormat.h>

#include <algorithm>
#include <cassert>

namespace KVR {

namespace {

// format, components, compressed, alpha flag, colour flag, bits of alpha, red, green, blue,
// depth bits, stencil bits, bits per pixel.
const TextureFormat::Description kDescriptions[] = {
    { TextureFormat::RGB_DXT1, 3, true, false, 1, 0, 0, 0, 0, 0, 0, 24 },
    { TextureFormat::RGBA_DXT1, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::RGBA_DXT3, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::RGBA_DXT5, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::LATC1, 1, true, false, 1, 0, 0, 0, 0, 0, 0, 8 },
    { TextureFormat::LATC2, 2, true, true, 1, 0, 0, 0, 0, 0, 0, 16 },
    { TextureFormat::ETC1, 3, true, false, 1, 0, 0, 0, 0, 0, 0, 24 },
    { TextureFormat::ETC2_RGB8, 3, true, false, 1, 0, 0, 0, 0, 0, 0, 24 },
    { TextureFormat::ETC2_RGBA8, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::ETC2_RGB8A1, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::PVRTC_RGB_2BPP, 3, true, false, 1, 0, 0, 0, 0, 0, 0, 24 },
    { TextureFormat::PVRTC_RGBA_2BPP, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::PVRTC_RGB_4BPP, 3, true, false, 1, 0, 0, 0, 0, 0, 0, 24 },
    { TextureFormat::PVRTC_RGBA_4BPP, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::PVRTC2_RGBA_2BPP, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::PVRTC2_RGBA_4BPP, 4, true, true, 1, 0, 0, 0, 0, 0, 0, 32 },
    { TextureFormat::A8, 1, false, false, 0, 8, 0, 0, 0, 0, 0, 8 },
    { TextureFormat::R8, 1, false, false, 1, 0, 8, 0, 0, 0, 0, 8 },
    { TextureFormat::R8I, 1, false, false, 1, 0, 8, 0, 0, 0, 0, 8 },
    { TextureFormat::R8UI, 1, false, false, 1, 0, 8, 0, 0, 0, 0, 8 },
    { TextureFormat::R8S, 1, false, false, 1, 0, 8, 0, 0, 0, 0, 8 },
    { TextureFormat::R16, 1, false, false, 1, 0, 16, 0, 0, 0, 0, 16 },
    { TextureFormat::R16I, 1, false, false, 1, 0, 16, 0, 0, 0, 0, 16 },
    { TextureFormat::R16UI, 1, false, false, 1, 0, 16, 0, 0, 0, 0, 16 },
    { TextureFormat::R16F, 1, false, false, 1, 0, 16, 0, 0, 0, 0, 16 },
    { TextureFormat::R16S, 1, false, false, 1, 0, 16, 0, 0, 0, 0, 16 },
    { TextureFormat::R32I, 1, false, false, 1, 0, 32, 0, 0, 0, 0, 32 },
    { TextureFormat::R32UI, 1, false, false, 1, 0, 32, 0, 0, 0, 0, 32 },
    { TextureFormat::R32F, 1, false, false, 1, 0, 32, 0, 0, 0, 0, 32 },
    { TextureFormat::RG8, 2, false, false, 1, 0, 8, 8, 0, 0, 0, 16 },
    { TextureFormat::RG8I, 2, false, false, 1, 0, 8, 8, 0, 0, 0, 16 },
    { TextureFormat::RG8UI, 2, false, false, 1, 0, 8, 8, 0, 0, 0, 16 },
    { TextureFormat::RG8S, 2, false, false, 1, 0, 8, 8, 0, 0, 0, 16 },
    { TextureFormat::RG16, 2, false, false, 1, 0, 16, 16, 0, 0, 0, 32 },
    { TextureFormat::RG16I, 2, false, false, 1, 0, 16, 16, 0, 0, 0, 32 },
    { TextureFormat::RG16UI, 2, false, false, 1, 0, 16, 16, 0, 0, 0, 32 },
    { TextureFormat::RG16F, 2, false, false, 1, 0, 16, 16, 0, 0, 0, 32 },
    { TextureFormat::RG16S, 2, false, false, 1, 0, 16, 16, 0, 0, 0, 32 },
    { TextureFormat::RG32I, 2, false, false, 1, 0, 32, 32, 0, 0, 0, 64 },
    { TextureFormat::RG32UI, 2, false, false, 1, 0, 32, 32, 0, 0, 0, 64 },
    { TextureFormat::RG32F, 2, false, false, 1, 0, 32, 32, 0, 0, 0, 64 },
    { TextureFormat::RGB8, 3, false, false, 1, 0, 8, 8, 8, 0, 0, 24 },
    { TextureFormat::RGB9E5F, 3, false, false, 1, 0, 9, 9, 9, 0, 0, 32 },
    { TextureFormat::BGRA8, 4, false, false, 1, 8, 8, 8, 8, 0, 0, 32 },
    { TextureFormat::RGBA8, 4, false, false, 1, 8, 8, 8, 8, 0, 0, 32 },
    { TextureFormat::RGBA8I, 4, false, false, 1, 8, 8, 8, 8, 0, 0, 32 },
    { TextureFormat::RGBA8UI, 4, false, false, 1, 8, 8, 8, 8, 0, 0, 32 },
    { TextureFormat::RGBA8S, 4, false, false, 1, 8, 8, 8, 8, 0, 0, 32 },
    { TextureFormat::RGBA16, 4, false, false, 1, 16, 16, 16, 16, 0, 0, 64 },
    { TextureFormat::RGBA16I, 4, false, false, 1, 16, 16, 16, 16, 0, 0, 64 },
    { TextureFormat::RGBA16UI, 4, false, false, 1, 16, 16, 16, 16, 0, 0, 64 },
    { TextureFormat::RGBA16F, 4, false, false, 1, 16, 16, 16, 16, 0, 0, 64 },
    { TextureFormat::RGBA16S, 4, false, false, 1, 16, 16, 16, 16, 0, 0, 64 },
    { TextureFormat::RGBA32I, 4, false, false, 1, 32, 32, 32, 32, 0, 0, 128 },
    { TextureFormat::RGBA32UI, 4, false, false, 1, 32, 32, 32, 32, 0, 0, 128 },
    { TextureFormat::RGBA32F, 4, false, false, 1, 32, 32, 32, 32, 0, 0, 128 },
    { TextureFormat::R5G6B5, 3, false, false, 1, 0, 5, 6, 5, 0, 0, 16 },
    { TextureFormat::RGBA4, 3, false, false, 1, 4, 4, 4, 4, 0, 0, 16 },
    { TextureFormat::RGB5A1, 4, false, false, 1, 1, 5, 5, 5, 0, 0, 16 },
    { TextureFormat::RGB10A2, 4, false, false, 1, 2, 10, 10, 10, 0, 0, 32 },
    { TextureFormat::RG11B10F, 3, false, false, 1, 0, 11, 11, 10, 0, 0, 32 },
    { TextureFormat::D16, 1, false, false, 0, 0, 0, 0, 0, 16, 0, 16 },
    { TextureFormat::D24, 1, false, false, 0, 0, 0, 0, 0, 24, 0, 24 },
    { TextureFormat::D32, 1, false, false, 0, 0, 0, 0, 0, 32, 0, 32 },
    { TextureFormat::D16F, 1, false, false, 0, 0, 0, 0, 0, 16, 0, 16 },
    { TextureFormat::D24F, 1, false, false, 0, 0, 0, 0, 0, 24, 0, 24 },
    { TextureFormat::D32F, 1, false, false, 0, 0, 0, 0, 0, 32, 0, 32 },
    { TextureFormat::D24S8, 2, false, false, 0, 0, 0, 0, 0, 24, 8, 32 },
    { TextureFormat::S8, 1, false, false, 0, 0, 0, 0, 0, 0, 8, 8 },
    { TextureFormat::S16, 1, false, false, 0, 0, 0, 0, 0, 0, 16, 16 },
};
// getDescription and the predicates below index this table by the format value, so the rows must
// follow the enum's order. The assert checks only the count, not the order.
static_assert(
    sizeof(kDescriptions) / sizeof(kDescriptions[0]) == TextureFormat::Count, "one record per format");

// format, bits per pixel, block width, block height, block bytes, minimum blocks across and down.
const TextureFormat::CompressionDescription kCompression[] = {
    { TextureFormat::RGB_DXT1, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::RGBA_DXT1, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::RGBA_DXT3, 8, 4, 4, 16, 1, 1 },
    { TextureFormat::RGBA_DXT5, 8, 4, 4, 16, 1, 1 },
    { TextureFormat::LATC1, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::LATC2, 8, 4, 4, 16, 1, 1 },
    { TextureFormat::ETC1, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::ETC2_RGB8, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::ETC2_RGBA8, 8, 4, 4, 16, 1, 1 },
    { TextureFormat::ETC2_RGB8A1, 4, 4, 4, 8, 1, 1 },
    { TextureFormat::PVRTC_RGB_2BPP, 2, 8, 4, 8, 2, 2 },
    { TextureFormat::PVRTC_RGBA_2BPP, 2, 8, 4, 8, 2, 2 },
    { TextureFormat::PVRTC_RGB_4BPP, 4, 4, 4, 8, 2, 2 },
    { TextureFormat::PVRTC_RGBA_4BPP, 4, 4, 4, 8, 2, 2 },
    { TextureFormat::PVRTC2_RGBA_2BPP, 2, 8, 4, 8, 2, 2 },
    { TextureFormat::PVRTC2_RGBA_4BPP, 4, 4, 4, 8, 2, 2 },
};
constexpr uint32_t kCompressedCount = sizeof(kCompression) / sizeof(kCompression[0]);
// Because the compressed formats occupy the first enum values and A8 is the first uncompressed
// one, kCompression can be indexed directly by the format value, in the same order as its rows.
static_assert(kCompressedCount == TextureFormat::A8, "the compressed formats come first");

} // namespace

const TextureFormat::Description& TextureFormat::getDescription(Enum format)
{
    // Debug builds stop on an out-of-range format; release builds fall back to the first row.
    assert(format < Count);
    return kDescriptions[format < Count ? uint32_t(format) : 0u];
}

const TextureFormat::CompressionDescription& TextureFormat::getCompressionDescription(Enum format)
{
    // There is no assert here: an uncompressed or out-of-range format silently yields the first
    // row, so callers check isCompressed first, as supportsTextureFormatGL does.
    return kCompression[format < kCompressedCount ? uint32_t(format) : 0u];
}

bool TextureFormat::isCompressed(Enum format)
{
    // An out-of-range format reports false rather than reading past the table; the same holds for
    // the two checks below.
    return format < Count && kDescriptions[format].compressed;
}

bool TextureFormat::hasDepthComponent(Enum format)
{
    return format < Count && kDescriptions[format].depthBits != 0;
}

bool TextureFormat::hasStencilComponent(Enum format)
{
    // D24S8 is the one row with both depth and stencil bits, so it passes this check and
    // hasDepthComponent.
    return format < Count && kDescriptions[format].stencilBits != 0;
}

uint32_t TextureFormat::calculateImageSize(
    const CompressionDescription& compression, uint16_t& width, uint16_t& height)
{
    const uint32_t bw = compression.blockWidth;
    const uint32_t bh = compression.blockHeight;
    // The width is rounded up to whole blocks and to at least the minimum number of blocks across.
    // For PVRTC_RGB_2BPP (8x4 blocks, minimum 2x2) a 1x1 image gives max(8, 16) = 16 wide.
    const uint32_t w = std::max((uint32_t(width) + bw - 1) / bw * bw, bw * compression.minBlocksX);
    // Continuing that example, the height becomes max(4, 8) = 8.
    const uint32_t h = std::max((uint32_t(height) + bh - 1) / bh * bh, bh * compression.minBlocksY);
    // The padded size is written back, so callers learn the dimensions the data actually covers.
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    // For that PVRTC example this is 16 * 8 * 2 / 8 = 32 bytes. For RGB_DXT1 at 1x1 it is 4 * 4 *
    // 4 / 8 = 8 bytes.
    return w * h * compression.bitsPerPixel / 8;
}

} // namespace KVR
