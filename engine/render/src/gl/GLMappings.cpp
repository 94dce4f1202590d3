// Engine enumerations to OpenGL, and the probing of texture formats.
#include "gl/GLMappings.h"

#include <kvr/TextureFormat.h>

// Compressed formats of extensions that the core header does not name.
#ifndef GL_COMPRESSED_LUMINANCE_LATC1_EXT
#define GL_COMPRESSED_LUMINANCE_LATC1_EXT 0x8C70
#define GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT 0x8C72
#endif
#ifndef GL_ETC1_RGB8_OES
#define GL_ETC1_RGB8_OES 0x8D64
#endif
#ifndef GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG
#define GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#endif
#ifndef GL_COMPRESSED_RGBA_PVRTC_2BPPV2_IMG
#define GL_COMPRESSED_RGBA_PVRTC_2BPPV2_IMG 0x9137
#define GL_COMPRESSED_RGBA_PVRTC_4BPPV2_IMG 0x9138
#endif

namespace KVR {

namespace {

// The static_assert ties each table's length to its enum's Count; a value at or beyond Count
// returns kInvalidGL instead of indexing past the table.
template <typename E, size_t N> GLenum lookup(const GLenum (&table)[N], typename E::Enum value)
{
    static_assert(N == E::Count, "one OpenGL value per engine value");
    return static_cast<uint32_t>(value) < N ? table[value] : kInvalidGL;
}

const GLenum kFillModes[] = { GL_FILL, GL_LINE };
// The first CullMode maps to 0, which is not a face value.
const GLenum kCullModes[] = { 0, GL_FRONT, GL_BACK };
const GLenum kFrontFaces[] = { GL_CW, GL_CCW };
const GLenum kBlendFunctions[]
    = { GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
          GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE };
const GLenum kBlendEquations[] = { GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX };
const GLenum kBufferUsages[] = { GL_STATIC_DRAW, GL_DYNAMIC_DRAW };
// Depth and stencil functions both look up this one table as CompareFunction values, so their
// order must match it.
const GLenum kCompareFunctions[]
    = { GL_NEVER, GL_ALWAYS, GL_EQUAL, GL_NOTEQUAL, GL_LESS, GL_LEQUAL, GL_GREATER, GL_GEQUAL };
const GLenum kStencilOperations[]
    = { GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT };
const GLenum kPrimitiveTypes[] = { GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP };
const GLenum kTextureTypes[] = { GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_RECTANGLE };
const GLenum kAddressModes[] = { GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE };
// OpenGL's magnification filter accepts only GL_NEAREST or GL_LINEAR, so the third mode repeats
// GL_LINEAR.
const GLenum kMagFilters[] = { GL_NEAREST, GL_LINEAR, GL_LINEAR };
// Same order as VertexAttributeFormat: Int8, Uint8, Int16, Uint16, Int32, Uint32, Half, Float.
const GLenum kAttributeFormats[] = { GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
    GL_UNSIGNED_INT, GL_HALF_FLOAT, GL_FLOAT };

// Internal format, pixel format and pixel type of each TextureFormat.
const TextureFormatGL kTextureFormats[] = {
    { GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0 }, // RGB_DXT1
    { GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0 }, // RGBA_DXT1
    { GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0 }, // RGBA_DXT3
    { GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0 }, // RGBA_DXT5
    { GL_COMPRESSED_LUMINANCE_LATC1_EXT, 0, 0 }, // LATC1
    { GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, 0, 0 }, // LATC2
    { GL_ETC1_RGB8_OES, 0, 0 }, // ETC1
    { GL_COMPRESSED_RGB8_ETC2, 0, 0 }, // ETC2_RGB8
    { GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0 }, // ETC2_RGBA8
    { GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0 }, // ETC2_RGB8A1
    { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0 }, // PVRTC_RGB_2BPP
    { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0 }, // PVRTC_RGBA_2BPP
    { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0 }, // PVRTC_RGB_4BPP
    { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0 }, // PVRTC_RGBA_4BPP
    { GL_COMPRESSED_RGBA_PVRTC_2BPPV2_IMG, 0, 0 }, // PVRTC2_RGBA_2BPP
    { GL_COMPRESSED_RGBA_PVRTC_4BPPV2_IMG, 0, 0 }, // PVRTC2_RGBA_4BPP
    { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE }, // A8
    { GL_R8, GL_RED, GL_UNSIGNED_BYTE }, // R8
    { GL_R8I, GL_RED_INTEGER, GL_BYTE }, // R8I
    { GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE }, // R8UI
    { GL_R8_SNORM, GL_RED, GL_BYTE }, // R8S
    { GL_R16, GL_RED, GL_UNSIGNED_SHORT }, // R16
    { GL_R16I, GL_RED_INTEGER, GL_SHORT }, // R16I
    { GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT }, // R16UI
    { GL_R16F, GL_RED, GL_FLOAT }, // R16F
    { GL_R16_SNORM, GL_RED, GL_SHORT }, // R16S
    { GL_R32I, GL_RED_INTEGER, GL_INT }, // R32I
    { GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT }, // R32UI
    { GL_R32F, GL_RED, GL_FLOAT }, // R32F
    { GL_RG8, GL_RG, GL_UNSIGNED_BYTE }, // RG8
    { GL_RG8I, GL_RG_INTEGER, GL_BYTE }, // RG8I
    { GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE }, // RG8UI
    { GL_RG8_SNORM, GL_RG, GL_BYTE }, // RG8S
    { GL_RG16, GL_RG, GL_UNSIGNED_SHORT }, // RG16
    { GL_RG16I, GL_RG_INTEGER, GL_SHORT }, // RG16I
    { GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT }, // RG16UI
    { GL_RG16F, GL_RG, GL_FLOAT }, // RG16F
    { GL_RG16_SNORM, GL_RG, GL_SHORT }, // RG16S
    { GL_RG32I, GL_RG_INTEGER, GL_INT }, // RG32I
    { GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT }, // RG32UI
    { GL_RG32F, GL_RG, GL_FLOAT }, // RG32F
    { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE }, // RGB8
    { GL_RGB9_E5, GL_RGB, GL_FLOAT }, // RGB9E5F
    { GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE }, // BGRA8
    { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE }, // RGBA8
    { GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE }, // RGBA8I
    { GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE }, // RGBA8UI
    { GL_RGBA8_SNORM, GL_RGBA, GL_BYTE }, // RGBA8S
    { GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT }, // RGBA16
    { GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT }, // RGBA16I
    { GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT }, // RGBA16UI
    { GL_RGBA16F, GL_RGBA, GL_FLOAT }, // RGBA16F
    { GL_RGBA16_SNORM, GL_RGBA, GL_SHORT }, // RGBA16S
    { GL_RGBA32I, GL_RGBA_INTEGER, GL_INT }, // RGBA32I
    { GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT }, // RGBA32UI
    { GL_RGBA32F, GL_RGBA, GL_FLOAT }, // RGBA32F
    { GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 }, // R5G6B5
    { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 }, // RGBA4
    { GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 }, // RGB5A1
    { GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV }, // RGB10A2
    { GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV }, // RG11B10F
    { GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT }, // D16
    { GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT }, // D24
    { GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT }, // D32
    { GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT }, // D16F
    { GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT }, // D24F
    { GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT }, // D32F
    { GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8 }, // D24S8
    { GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE }, // S8
    { GL_STENCIL_INDEX16, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE }, // S16
};
// Rows are indexed by format value, so they follow the TextureFormat order. The compressed rows
// carry 0 for pixel format and type; only their internal format is used.
static_assert(sizeof(kTextureFormats) / sizeof(kTextureFormats[0]) == TextureFormat::Count,
    "one OpenGL form per texture format");

} // namespace

GLenum getFillModeGL(FillMode::Enum mode)
{
    return lookup<FillMode>(kFillModes, mode);
}

GLenum getCullModeGL(CullMode::Enum mode)
{
    return lookup<CullMode>(kCullModes, mode);
}

GLenum getFrontFaceGL(FrontFace::Enum face)
{
    return lookup<FrontFace>(kFrontFaces, face);
}

GLenum getBlendFunctionGL(BlendFunction::Enum function)
{
    return lookup<BlendFunction>(kBlendFunctions, function);
}

GLenum getBlendEquationGL(BlendEquation::Enum equation)
{
    return lookup<BlendEquation>(kBlendEquations, equation);
}

GLenum getBufferUsageGL(BufferAccess::Enum access)
{
    return lookup<BufferAccess>(kBufferUsages, access);
}

GLenum getDepthFunctionGL(DepthFunction::Enum function)
{
    return lookup<CompareFunction>(kCompareFunctions, function);
}

GLenum getStencilFunctionGL(StencilFunction::Enum function)
{
    return lookup<CompareFunction>(kCompareFunctions, function);
}

GLenum getStencilOperationGL(StencilOperation::Enum operation)
{
    return lookup<StencilOperation>(kStencilOperations, operation);
}

GLenum getPrimitiveTypeGL(PrimitiveType::Enum type)
{
    return lookup<PrimitiveType>(kPrimitiveTypes, type);
}

GLenum getTextureTypeGL(TextureType::Enum type)
{
    return lookup<TextureType>(kTextureTypes, type);
}

GLenum getTextureAddressModeGL(TextureAddressMode::Enum mode)
{
    return lookup<TextureAddressMode>(kAddressModes, mode);
}

GLenum getTextureMinFilterModeGL(TextureFilterMode::Enum filter, bool hasMipLevels)
{
    switch (filter) {
    case TextureFilterMode::Nearest:
        return GL_NEAREST;
    case TextureFilterMode::Linear:
        // Linear filtering of a mipmapped texture samples the nearest mip level; without mip
        // levels it is plain linear.
        return hasMipLevels ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    case TextureFilterMode::Trilinear:
        return GL_LINEAR_MIPMAP_LINEAR;
    default:
        return kInvalidGL;
    }
}

GLenum getTextureMagFilterModeGL(TextureFilterMode::Enum filter)
{
    return lookup<TextureFilterMode>(kMagFilters, filter);
}

GLenum getVertexAttributeFormatGL(VertexAttributeFormat::Enum format)
{
    return lookup<VertexAttributeFormat>(kAttributeFormats, format);
}

TextureFormatGL getTextureFormatGL(TextureFormat::Enum format)
{
    // An out-of-range format yields kInvalidGL in all three fields.
    if (format >= TextureFormat::Count)
        return { kInvalidGL, kInvalidGL, kInvalidGL };
    return kTextureFormats[format];
}

// Maps a texture target to the query name for its current binding; any other target gives 0.
GLenum getTextureBindingGL(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_RECTANGLE:
        return GL_TEXTURE_BINDING_RECTANGLE;
    default:
        return 0;
    }
}

uint32_t getUploadBytesPerPixelGL(TextureFormat::Enum format)
{
    // Compressed and out-of-range formats have no per-pixel size here and give 0.
    if (format >= TextureFormat::Count || TextureFormat::isCompressed(format))
        return 0;
    const TextureFormatGL& f = kTextureFormats[format];
    // Packed types hold a whole pixel in one value, so their size is fixed regardless of the
    // component count. For example, R5G6B5 gives 2 and D24S8 gives 4.
    switch (f.type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    default:
        break;
    }
    // One component covers GL_RED, GL_ALPHA, depth and stencil formats.
    uint32_t components = 1;
    switch (f.format) {
    case GL_RG:
    case GL_RG_INTEGER:
        components = 2;
        break;
    case GL_RGB:
    case GL_RGB_INTEGER:
        components = 3;
        break;
    case GL_RGBA:
    case GL_RGBA_INTEGER:
    case GL_BGRA:
        components = 4;
        break;
    default:
        break;
    }
    // One byte covers the byte types. For example, A8 gives 1 * 1, RGBA16F gives 4 * 4 = 16, and
    // RG16I gives 2 * 2 = 4.
    uint32_t size = 1;
    switch (f.type) {
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
        size = 2;
        break;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        size = 4;
        break;
    default:
        break;
    }
    return components * size;
}

const char* getStringGL(GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    // A null from the driver becomes "KVR_NULL", so callers such as ExtensionRegistry::load always
    // get a string they can search.
    return text ? reinterpret_cast<const char*>(text) : "KVR_NULL";
}

const char* getStringGL(GLenum name, GLuint index)
{
    const GLubyte* text = gl.GetStringi(name, index);
    return text ? reinterpret_cast<const char*>(text) : "KVR_NULL";
}

GLint getIntegerGL(GLenum name)
{
    GLint value = 0;
    gl.GetIntegerv(name, &value);
    return value;
}

// Probes support by uploading a tiny zero-filled image into a scratch texture and checking whether
// OpenGL reports an error.
bool supportsTextureFormatGL(TextureFormat::Enum format)
{
    // Large enough for a 1x1 image of any format, or the smallest compressed one.
    alignas(16) static const unsigned char kZeros[64] = {};
    const TextureFormatGL f = getTextureFormatGL(format);
    // Earlier errors are drained first, so the check below sees only the upload's own result.
    while (gl.GetError() != GL_NO_ERROR) { }
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    // This changes the current unit's 2D binding; after DeleteTextures it reverts to 0 rather than
    // to any texture bound before the probe.
    gl.BindTexture(GL_TEXTURE_2D, texture);
    if (TextureFormat::isCompressed(format)) {
        uint16_t width = 1;
        uint16_t height = 1;
        // The 1x1 size is padded to whole blocks. RGB_DXT1 becomes 4x4 and 8 bytes; the PVRTC 2BPP
        // formats become 16x8 and 32 bytes, within the 64 zero bytes.
        const uint32_t size = TextureFormat::calculateImageSize(
            TextureFormat::getCompressionDescription(format), width, height);
        gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, width, height, 0, GLsizei(size), kZeros);
    } else {
        gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalFormat), 1, 1, 0, f.format, f.type, kZeros);
    }
    // The error is read before the texture is deleted, so the deletion cannot mask or add to the
    // upload's result.
    const GLenum error = gl.GetError();
    gl.DeleteTextures(1, &texture);
    return error == GL_NO_ERROR;
}

} // namespace KVR
