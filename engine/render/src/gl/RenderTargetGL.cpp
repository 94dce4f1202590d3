// Frame buffers: built from formats, from textures, or wrapped.
#include "gl/RenderTargetGL.h"

#include <kvr/GLContext.h>

#include "gl/GLMappings.h"
#include "gl/TextureGL.h"

namespace KVR {

namespace {

// Restores the frame-buffer, renderbuffer and 2D-texture bindings found at construction.
class BindingsKeeper {
public:
    // Queries the three bindings at construction, and the destructor puts them back on every
    // return path.
    BindingsKeeper()
        : m_framebuffer(GLuint(getIntegerGL(GL_FRAMEBUFFER_BINDING)))
        , m_renderbuffer(GLuint(getIntegerGL(GL_RENDERBUFFER_BINDING)))
        , m_texture2D(GLuint(getIntegerGL(GL_TEXTURE_BINDING_2D)))
    {
    }
    ~BindingsKeeper()
    {
        // Texture and renderbuffer are restored first and the frame buffer last, each to the name
        // found at construction.
        gl.BindTexture(GL_TEXTURE_2D, m_texture2D);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    }

private:
    GLuint m_framebuffer;
    GLuint m_renderbuffer;
    GLuint m_texture2D;
};

// Maps a format to the attachment it needs. A format with both components gives DepthStencil, and
// a colour format gives None, which is how the texture overload tells colour from depth.
RenderTargetGL::AttachmentKind depthStencilKind(TextureFormat::Enum format)
{
    const bool depth = TextureFormat::hasDepthComponent(format);
    const bool stencil = TextureFormat::hasStencilComponent(format);
    if (depth && stencil)
        return RenderTargetGL::DepthStencil;
    if (depth)
        return RenderTargetGL::Depth;
    return stencil ? RenderTargetGL::Stencil : RenderTargetGL::None;
}

GLenum attachmentPoint(RenderTargetGL::AttachmentKind kind)
{
    // Only depth and stencil kinds reach this. Any other kind would fall to the stencil point.
    switch (kind) {
    case RenderTargetGL::DepthStencil:
        return GL_DEPTH_STENCIL_ATTACHMENT;
    case RenderTargetGL::Depth:
        return GL_DEPTH_ATTACHMENT;
    default:
        return GL_STENCIL_ATTACHMENT;
    }
}

} // namespace

bool RenderTargetGL::addAttachment(AttachmentKind kind, GLuint name)
{
    // Capacity is 32 slots. Both create overloads stay within it: at most two attachments from
    // formats, and count is checked against MaxAttachments for textures.
    if (m_attachmentCount >= MaxAttachments)
        return false;
    m_attachments[m_attachmentCount++] = Attachment { kind, name };
    return true;
}

bool RenderTargetGL::create(TextureFormat::Enum colorFormat, TextureFormat::Enum depthFormat, uint16_t width,
    uint16_t height, uint8_t, uint16_t discardFlags)
{
    const bool hasColor = colorFormat != TextureFormat::None;
    const bool hasDepth = depthFormat != TextureFormat::None;
    // Formats are checked before any GL object is made, so these failures leave nothing to delete.
    if ((hasColor && colorFormat >= TextureFormat::Count)
        || (hasDepth && depthStencilKind(depthFormat) == None))
        return false;

    // Declared before the bindings below change, so its destructor restores them after success and
    // after destroy alike.
    BindingsKeeper keeper;
    m_width = width;
    m_height = height;
    m_attachmentCount = 0;
    gl.GenFramebuffers(1, &m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Owned from the start, so a failure below deletes whatever was made.
    m_ownsAttachments = true;

    if (hasColor) {
        const TextureFormatGL f = getTextureFormatGL(colorFormat);
        GLuint texture = 0;
        gl.GenTextures(1, &texture);
        // Recorded as soon as the name exists, so destroy can delete it even if a later step
        // fails.
        addAttachment(ColorTexture, texture);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Linear filtering without mip levels keeps the single-level texture complete for
        // sampling.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // A null pointer allocates width x height storage without contents.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GLint(f.internalFormat), width, height, 0, f.format, f.type, nullptr);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    if (hasDepth) {
        const AttachmentKind kind = depthStencilKind(depthFormat);
        GLuint renderbuffer = 0;
        gl.GenRenderbuffers(1, &renderbuffer);
        addAttachment(kind, renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.RenderbufferStorage(
            GL_RENDERBUFFER, getTextureFormatGL(depthFormat).internalFormat, width, height);
        // DepthStencil passes both tests and attaches one renderbuffer at the depth point and the
        // stencil point. Depth and Stencil each attach at one point.
        if (kind != Stencil)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
        if (kind != Depth)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    }

    // A name of 0 means the frame buffer could not be generated. Either failure deletes what was
    // made and resets the object.
    if (m_framebuffer == 0 || gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        destroy();
        return false;
    }
    // Stored only on success, since destroy resets every field.
    m_discardFlags = discardFlags;
    return true;
}

bool RenderTargetGL::create(TextureGL* const* textures, uint32_t count, uint16_t discardFlags)
{
    // Count is validated before anything is generated. Past this point the textures pointer and
    // each entry are read.
    if (!textures || count == 0 || count > MaxAttachments)
        return false;
    // Only the frame-buffer binding changes here, so only it is saved, and it is restored before
    // every return.
    const GLuint previous = GLuint(getIntegerGL(GL_FRAMEBUFFER_BINDING));
    gl.GenFramebuffers(1, &m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // Size comes from the first texture. Later textures are not compared with it.
    m_width = textures[0]->getWidth();
    m_height = textures[0]->getHeight();
    m_attachmentCount = 0;
    m_ownsAttachments = false;
    GLenum colorPoint = GL_COLOR_ATTACHMENT0;
    for (uint32_t i = 0; i < count; ++i) {
        const TextureGL& texture = *textures[i];
        AttachmentKind kind = depthStencilKind(texture.getFormat());
        // Colour points advance only for colour textures. For example, colour, depth, colour
        // attach at COLOR0, DEPTH, COLOR1.
        const GLenum point = kind == None ? colorPoint++ : attachmentPoint(kind);
        if (kind == None)
            kind = ColorTexture;
        // Texture names are recorded, but m_ownsAttachments is false, so destroy leaves the
        // textures alive.
        addAttachment(kind, texture.getHandle());
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, point, texture.getTarget(), texture.getHandle(), 0);
    }
    const bool complete
        = m_framebuffer != 0 && gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, previous);
    if (!complete) {
        destroy();
        return false;
    }
    m_discardFlags = discardFlags;
    return true;
}

bool RenderTargetGL::createNative(uint16_t width, uint16_t height, const void* native)
{
    if (!native)
        return false;
    m_width = width;
    m_height = height;
    // Only the name is read and nothing is generated. m_native makes destroy and bind skip their
    // own work.
    m_framebuffer = *static_cast<const GLuint*>(native);
    m_native = true;
    return true;
}

void RenderTargetGL::bind()
{
    // Native targets stop after this, leaving the draw buffers as their owner set them.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    if (m_native)
        return;
    GLenum buffers[MaxAttachments];
    GLsizei n = 0;
    // Colour attachments are numbered in the order create assigned their points, so the n-th
    // colour entry maps to COLOR_ATTACHMENT0 + n. For example, [colour, depth, colour] selects
    // COLOR0 and COLOR1.
    for (uint32_t i = 0; i < m_attachmentCount; ++i) {
        if (m_attachments[i].kind == ColorTexture) {
            buffers[n] = GLenum(GL_COLOR_ATTACHMENT0 + n);
            ++n;
        }
    }
    if (n > 0) {
        gl.DrawBuffers(n, buffers);
    } else {
        // Depth-only targets draw and read no colour buffer, so neither one names a missing colour
        // attachment.
        const GLenum none = GL_NONE;
        gl.DrawBuffers(1, &none);
        gl.ReadBuffer(GL_NONE);
    }
}

void RenderTargetGL::deleteAttachments()
{
    for (uint32_t i = 0; i < m_attachmentCount; ++i) {
        GLuint name = m_attachments[i].name;
        // Non-colour kinds are deleted as renderbuffers, matching what create from formats makes.
        // destroy calls this only for owned attachments.
        if (m_attachments[i].kind == ColorTexture)
            gl.DeleteTextures(1, &name);
        else
            gl.DeleteRenderbuffers(1, &name);
    }
}

void RenderTargetGL::destroy()
{
    // Native targets leave the frame buffer to their owner. The reset below then clears the native
    // flag and every recorded attachment.
    if (!m_native) {
        gl.DeleteFramebuffers(1, &m_framebuffer);
        if (m_ownsAttachments)
            deleteAttachments();
    }
    *this = RenderTargetGL();
}

void RenderTargetGL::bindDefaultFBO(uint16_t& width, uint16_t& height)
{
    // Without a record, name 0 is bound and the size is reported as 0 x 0. Recorded sizes are
    // narrowed to 16 bits.
    const GLContext::DefaultFramebuffer* record = GLContext::getDefaultFramebuffer();
    gl.BindFramebuffer(GL_FRAMEBUFFER, record ? record->framebuffer : 0);
    width = record ? static_cast<uint16_t>(record->width) : 0;
    height = record ? static_cast<uint16_t>(record->height) : 0;
}

} // namespace KVR
