// An OpenGL texture made by the engine, or a wrapped one that belongs to someone else.
#pragma once

#include <kvr/RenderTypes.h>
#include <kvr/TextureFormat.h>

#include <kvr/GLFunctions.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class TextureGL {
public:
    // Makes the texture with its sampler state. 2D textures of uncompressed formats get storage
    // for every level: from data (levels one after another, each as OpenGL reads the format) or
    // empty when data is null. False, with nothing made, for a width or height of 0 or when size
    // does not cover every level uploaded. Leaves the target's binding as it found it.
    bool create(TextureType::Enum type, uint16_t width, uint16_t height, uint8_t mipLevels,
        bool generateMipmaps, TextureFormat::Enum format, TextureAddressMode::Enum addressU,
        TextureAddressMode::Enum addressV, TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter,
        const void* data, size_t size);
    // Wraps the texture name at *native; destroy leaves it alive. False for a null pointer.
    bool createNative(TextureType::Enum type, uint16_t width, uint16_t height, TextureFormat::Enum format,
        const void* native);
    void bind(uint16_t unit);
    void unbind(uint16_t unit);
    // Sets wrapping and filtering on the active unit, then restores the target's binding there.
    // The recorded sampler fields do not change.
    void setSamplerState(TextureAddressMode::Enum addressU, TextureAddressMode::Enum addressV,
        TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter);
    void destroy();

    GLuint getHandle() const { return m_name; }
    GLenum getTarget() const { return m_target; }
    uint16_t getWidth() const { return m_width; }
    uint16_t getHeight() const { return m_height; }
    uint8_t getMipLevels() const { return m_mipLevels; }
    TextureFormat::Enum getFormat() const { return m_format; }
    bool isNative() const { return m_native; }

private:
    void applySampler(TextureAddressMode::Enum addressU, TextureAddressMode::Enum addressV,
        TextureAddressMode::Enum addressW, TextureFilterMode::Enum filter, bool hasMipLevels);
    void upload(bool generateMipmaps, const void* data);

    GLuint m_name = 0;
    GLenum m_target = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint8_t m_mipLevels = 0;
    TextureFormat::Enum m_format = TextureFormat::None;
    TextureAddressMode::Enum m_addressU = TextureAddressMode::Unset;
    TextureAddressMode::Enum m_addressV = TextureAddressMode::Unset;
    TextureAddressMode::Enum m_addressW = TextureAddressMode::Unset;
    TextureFilterMode::Enum m_filter = TextureFilterMode::Unset;
    bool m_native = false;
};

} // namespace KVR
