// Index buffers.
#include "gl/IndexBufferGL.h"

#include "gl/GLMappings.h"

namespace KVR {

bool IndexBufferGL::create(BufferAccess::Enum access, const void* data, size_t size)
{
    // Sizes above UINT32_MAX fail before any OpenGL name is generated, because m_size holds the
    // byte count as uint32_t.
    if (size > UINT32_MAX)
        return false;
    gl.GenBuffers(1, &m_name);
    if (m_name == 0)
        return false;
    m_size = static_cast<uint32_t>(size);
    // The element array binding belongs to the current vertex array, so the earlier binding is
    // restored and the caller's bound index buffer stays as it was.
    const GLint previous = getIntegerGL(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size), data, getBufferUsageGL(access));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(previous));
    return true;
}

void IndexBufferGL::bind()
{
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
}

void IndexBufferGL::unbind()
{
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void IndexBufferGL::destroy()
{
    // OpenGL ignores name 0 here, so this also runs on an object that was never created.
    gl.DeleteBuffers(1, &m_name);
    m_name = 0;
    m_size = 0;
}

} // namespace KVR
