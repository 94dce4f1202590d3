// Vertex buffers.
#include "gl/VertexBufferGL.h"

#include "gl/GLMappings.h"

namespace KVR {

bool VertexBufferGL::create(
    const VertexDeclaration& declaration, BufferAccess::Enum access, const void* data, size_t size)
{
    // Rejecting sizes above 32 bits before asking for a name means a false return never leaves a
    // buffer behind, and m_size can hold the size exactly.
    if (size > UINT32_MAX)
        return false;
    gl.GenBuffers(1, &m_name);
    if (m_name == 0)
        return false;
    m_declaration = declaration;
    m_size = static_cast<uint32_t>(size);
    // The old binding is read first and restored after the upload, so whatever array buffer the
    // caller had bound stays bound.
    const GLint previous = getIntegerGL(GL_ARRAY_BUFFER_BINDING);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_name);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(size), data, getBufferUsageGL(access));
    gl.BindBuffer(GL_ARRAY_BUFFER, GLuint(previous));
    return true;
}

void VertexBufferGL::bind()
{
    gl.BindBuffer(GL_ARRAY_BUFFER, m_name);
}

void VertexBufferGL::unbind()
{
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBufferGL::destroy()
{
    gl.DeleteBuffers(1, &m_name);
    m_name = 0;
    m_size = 0;
}

uint32_t VertexBufferGL::getNumVertices() const
{
    const uint16_t stride = m_declaration.getStride();
    // Whole vertices only: 100 bytes at stride 12 give 8; a zero stride returns 0 instead of
    // dividing.
    return stride ? m_size / stride : 0;
}

} // namespace KVR
