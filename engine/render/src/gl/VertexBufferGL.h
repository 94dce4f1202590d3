// An OpenGL vertex buffer and the layout of its vertices.
#pragma once

#include <kvr/RenderTypes.h>
#include <kvr/VertexDeclaration.h>

#include <kvr/GLFunctions.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class VertexBufferGL {
public:
    // Storage of size bytes, filled from data unless it is null. False when OpenGL gives no
    // buffer or size does not fit 32 bits. Leaves the GL_ARRAY_BUFFER binding as it found it.
    bool create(
        const VertexDeclaration& declaration, BufferAccess::Enum access, const void* data, size_t size);
    void bind();
    void unbind();
    // Deletes the buffer; the declaration stays until the next creation.
    void destroy();

    // size / stride; 0 for a declaration without stride.
    uint32_t getNumVertices() const;
    const VertexDeclaration& getVertexDeclaration() const { return m_declaration; }
    GLuint getHandle() const { return m_name; }

private:
    GLuint m_name = 0;
    uint32_t m_size = 0;
    VertexDeclaration m_declaration;
};

} // namespace KVR
