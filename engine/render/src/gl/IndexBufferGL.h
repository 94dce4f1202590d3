// An OpenGL buffer of unsigned 32-bit indices.
#pragma once

#include <kvr/RenderTypes.h>

#include <kvr/GLFunctions.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

class IndexBufferGL {
public:
    // As VertexBufferGL::create, on GL_ELEMENT_ARRAY_BUFFER (a binding of the current vertex array).
    bool create(BufferAccess::Enum access, const void* data, size_t size);
    void bind();
    void unbind();
    void destroy();

    uint32_t getNumIndices() const { return m_size / 4; }
    GLuint getHandle() const { return m_name; }

private:
    GLuint m_name = 0;
    uint32_t m_size = 0;
};

} // namespace KVR
