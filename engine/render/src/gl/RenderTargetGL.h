// An OpenGL frame buffer to draw into: one the engine builds from formats or from textures, or a
// wrapped one that belongs to someone else.
#pragma once

#include <kvr/TextureFormat.h>

#include <kvr/GLFunctions.h>

#include <cstdint>

namespace KVR {

class TextureGL;

class RenderTargetGL {
public:
    static constexpr uint32_t MaxAttachments = 32;

    enum AttachmentKind : uint32_t { None = 0, ColorTexture = 1, Depth = 2, Stencil = 3, DepthStencil = 4 };
    struct Attachment {
        AttachmentKind kind = None;
        GLuint name = 0;
    };

    // A colour texture and a depth/stencil renderbuffer (TextureFormat::None for either means none)
    // that the target owns. False, with nothing left made, when the frame buffer is incomplete or
    // the depth format has neither depth nor stencil. Bindings are left as found.
    bool create(TextureFormat::Enum colorFormat, TextureFormat::Enum depthFormat, uint16_t width,
        uint16_t height, uint8_t unused, uint16_t discardFlags);
    // Attaches count textures (at most 32) in order: depth and stencil formats to their points, the
    // rest as colour attachments 0, 1… Size from the first. The textures are not owned. False, with
    // nothing left made, when the frame buffer is incomplete.
    bool create(TextureGL* const* textures, uint32_t count, uint16_t discardFlags);
    // Wraps the frame-buffer name at *native; destroy leaves it alive. False for a null pointer.
    bool createNative(uint16_t width, uint16_t height, const void* native);
    // Binds the frame buffer and, for targets of ours, selects the colour attachments to draw into.
    void bind();
    void discard() { }
    void destroy();

    GLuint getHandle() const { return m_framebuffer; }
    uint16_t getWidth() const { return m_width; }
    uint16_t getHeight() const { return m_height; }
    uint32_t getAttachmentCount() const { return m_attachmentCount; }
    const Attachment& getAttachment(uint32_t index) const { return m_attachments[index]; }
    bool isNative() const { return m_native; }

    // Binds the host's frame buffer recorded by GLContext::createInternal and gives its size
    // (frame buffer 0 and size 0 before any record).
    static void bindDefaultFBO(uint16_t& width, uint16_t& height);

private:
    bool addAttachment(AttachmentKind kind, GLuint name);
    void deleteAttachments();

    GLuint m_framebuffer = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_attachmentCount = 0;
    Attachment m_attachments[MaxAttachments];
    bool m_ownsAttachments = false;
    uint16_t m_discardFlags = 0;
    bool m_native = false;
};

} // namespace KVR
