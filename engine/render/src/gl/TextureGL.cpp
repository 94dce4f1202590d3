// Textures: creation with storage and mip levels, wrapping, sampler state.
#include "gl/TextureGL.h"

#include "gl/GLMappings.h"

#include <algorithm>

namespace KVR {

namespace {

// Gives the position of the highest set bit: 1000 gives 9, and 0 or 1 gives 0.
uint32_t floorLog2(uint32_t value)
{
    uint32_t log = 0;
    while (value >>= 1)
        ++log;
    return log;
}

// Levels of a full chain down to 1x1.
uint32_t fullChainLevels(uint16_t width, uint16_t height)
{
    // The larger side decides. For example, 256x64 gives floorLog2(256) + 1 = 9 levels, with the
    // height held at 1 once it runs out.
    return floorLog2(std::max(width, height)) + 1;
}

uint32_t levelSize(uint16_t size, uint32_t level)
{
    // Halves per level but never goes below 1, so 64 at level 7 is 1, not 0.
    return std::max<uint32_t>(1, uint32_t(size) >> level);
}

// Bytes of levels 0..levels-1 as uploaded.
uint64_t chainBytes(uint16_t width, uint16_t height, uint32_t levels, uint32_t bytesPerPixel)
{
    // Sums each level's clamped size. For example, 4x2 at 4 bytes per pixel over 3 levels is 32 +
    // 8 + 4 = 44 bytes.
    uint64_t total = 0;
    for (uint32_t l = 0; l < levels; ++l)
        total += uint64_t(bytesPerPixel) * levelSize(width, l) * levelSize(height, l);
    return total;
}

// Keeps a target's binding on the active unit for the lifetime of the scope.
class BindingKeeper {
public:
    explicit BindingKeeper(GLenum target)
        : m_target(target)
    {
        // Targets with no binding query give 0, and the destructor then binds 0 rather than a
        // saved name.
        const GLenum query = getTextureBindingGL(target);
        m_previous = query ? GLuint(getIntegerGL(query)) : 0;
    }
    ~BindingKeeper() { gl.BindTexture(m_target, m_previous); }

private:
    GLenum m_target;
    GLuint m_previous;
};

} // namespace

bool TextureGL::create(TextureType::Enum type, uint16_t width, uint16_t height, uint8_t mipLevels,
    bool generateMipmaps, TextureFormat::Enum format, TextureAddressMode::Enum addressU,
    TextureAddressMode::Enum addressV, TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter,
    const void* data, size_t size)
{
    // Checks run before GenTextures, so these failures leave no GL name behind.
    if (width == 0 || height == 0 || format >= TextureFormat::Count)
        return false;
    // Only uncompressed 2D textures receive an image here. Other types and compressed formats get
    // a name and sampler state only.
    const bool uploads = type == TextureType::Texture2D && !TextureFormat::isCompressed(format);
    // Levels past a full chain would all be 1x1, beyond what OpenGL accepts.
    const uint32_t levels = generateMipmaps
        ? fullChainLevels(width, height)
        : std::min<uint32_t>(uint32_t(mipLevels) + 1, fullChainLevels(width, height));
    if (uploads && data) {
        // With generated mipmaps only level 0 comes from data, so only its bytes are required.
        // Otherwise mipLevels 3 on 256x256 needs four levels of data.
        const uint32_t levelsFromData = generateMipmaps ? 1 : levels;
        // Data shorter than the chain fails before a name is made. A null data pointer skips the
        // check, and empty levels are allocated.
        if (chainBytes(width, height, levelsFromData, getUploadBytesPerPixelGL(format)) > size)
            return false;
    }

    gl.GenTextures(1, &m_name);
    if (m_name == 0)
        return false;
    m_target = getTextureTypeGL(type);
    m_width = width;
    m_height = height;
    // At most 16 levels for 16-bit sizes, so the count fits in 8 bits.
    m_mipLevels = static_cast<uint8_t>(levels);
    m_format = format;
    m_addressU = addressU;
    m_addressV = addressV;
    m_addressW = addressW;
    m_filter = filter;

    // The keeper restores the previous binding on this target after the sampler and upload calls
    // below.
    BindingKeeper keeper(m_target);
    gl.BindTexture(m_target, m_name);
    // A mipmapped min filter is requested only when levels exist or will be generated. Otherwise a
    // filter that needs mips would leave the texture incomplete.
    applySampler(addressU, addressV, addressW, filter, levels > 1 || generateMipmaps);
    if (uploads)
        upload(generateMipmaps, data);
    return true;
}

// Tightly packed rows from client memory: no host unpack buffer or row alignment applies.
void TextureGL::upload(bool generateMipmaps, const void* data)
{
    // Both settings are saved and restored below, so the surrounding pixel-transfer state survives
    // the upload.
    const GLint alignment = getIntegerGL(GL_UNPACK_ALIGNMENT);
    const GLint unpackBuffer = getIntegerGL(GL_PIXEL_UNPACK_BUFFER_BINDING);
    // Rows are tightly packed. A 5-pixel row in a 3-byte format is 15 bytes, which a 4-byte
    // alignment would misread.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With an unpack buffer bound, the data pointer would be read as an offset into it, so the
    // buffer is unbound for the upload.
    if (unpackBuffer)
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    const TextureFormatGL f = getTextureFormatGL(m_format);
    const uint32_t bytesPerPixel = getUploadBytesPerPixelGL(m_format);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    const uint32_t levels = generateMipmaps ? 1 : m_mipLevels;
    // Levels lie back to back as in chainBytes, so the pointer advances by each level's clamped w
    // x h.
    for (uint32_t l = 0; l < levels; ++l) {
        const uint32_t w = levelSize(m_width, l);
        const uint32_t h = levelSize(m_height, l);
        gl.TexImage2D(GL_TEXTURE_2D, GLint(l), GLint(f.internalFormat), GLsizei(w), GLsizei(h), 0, f.format,
            f.type, bytes);
        // With no data, every level is allocated empty and the pointer stays null.
        if (bytes)
            bytes += size_t(bytesPerPixel) * w * h;
    }
    // OpenGL builds the levels past 0 from the uploaded base level.
    if (generateMipmaps)
        gl.GenerateMipmap(GL_TEXTURE_2D);

    if (unpackBuffer)
        gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

bool TextureGL::createNative(
    TextureType::Enum type, uint16_t width, uint16_t height, TextureFormat::Enum format, const void* native)
{
    if (!native)
        return false;
    m_width = width;
    m_height = height;
    m_format = format;
    // Only the name is read from native. m_native makes destroy leave the texture to its owner.
    m_name = *static_cast<const GLuint*>(native);
    m_target = getTextureTypeGL(type);
    m_native = true;
    return true;
}

void TextureGL::bind(uint16_t unit)
{
    // Leaves this unit active afterwards, so later texture calls act on it.
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(m_target, m_name);
}

void TextureGL::unbind(uint16_t unit)
{
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(m_target, 0);
}

void TextureGL::setSamplerState(TextureAddressMode::Enum addressU, TextureAddressMode::Enum addressV,
    TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter)
{
    // The texture's own target: the binding a frame relies on (rectangle planes included) survives.
    BindingKeeper keeper(m_target);
    gl.BindTexture(m_target, m_name);
    // Uses the level count recorded at creation to decide the mip flag for the min filter.
    applySampler(addressU, addressV, addressW, filter, m_mipLevels > 1);
}

void TextureGL::applySampler(TextureAddressMode::Enum addressU, TextureAddressMode::Enum addressV,
    TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter, bool hasMipLevels)
{
    // Rectangle textures only clamp: a repeating mode would be refused with an error.
    if (m_target == GL_TEXTURE_RECTANGLE)
        addressU = addressV = TextureAddressMode::ClampToEdge;
    gl.TexParameteri(m_target, GL_TEXTURE_WRAP_S, GLint(getTextureAddressModeGL(addressU)));
    gl.TexParameteri(m_target, GL_TEXTURE_WRAP_T, GLint(getTextureAddressModeGL(addressV)));
    // Only 3D textures take a third wrap mode. addressW is ignored for other targets.
    if (m_target == GL_TEXTURE_3D)
        gl.TexParameteri(m_target, GL_TEXTURE_WRAP_R, GLint(getTextureAddressModeGL(addressW)));
    // The mip flag is passed to the mapping, so the min filter can depend on whether levels exist.
    gl.TexParameteri(m_target, GL_TEXTURE_MIN_FILTER, GLint(getTextureMinFilterModeGL(filter, hasMipLevels)));
    gl.TexParameteri(m_target, GL_TEXTURE_MAG_FILTER, GLint(getTextureMagFilterModeGL(filter)));
}

void TextureGL::destroy()
{
    // Native names belong to their owner. The reset clears the name and the native flag either
    // way.
    if (!m_native)
        gl.DeleteTextures(1, &m_name);
    *this = TextureGL();
}

} // namespace KVR
