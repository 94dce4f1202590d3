// Static GPU buffers of the scene meshes.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/VertexDeclaration.h>

#include <cstddef>
#include <cstdint>

namespace KVR {

// "aPosition" (three floats) then "aTextureCoord" (two floats).
VertexDeclaration makePositionTextureDeclaration();
VertexBufferID createStaticVertexBuffer(const VertexDeclaration& declaration, const void* data, size_t bytes);
// bytes of 32-bit indices.
IndexBufferID createStaticIndexBuffer(const void* data, size_t bytes);

// Static position and texture-coordinate vertices with their 32-bit indices.
class IndexedMesh {
public:
    void upload(const void* vertices, size_t vertexBytes, uint32_t vertexCount, const uint32_t* indices,
        uint32_t indexCount);
    // Binds both buffers.
    void bind() const;
    void destroy();
    uint32_t getIndexCount() const { return m_indexCount; }

private:
    VertexBufferID m_vertexBuffer;
    IndexBufferID m_indexBuffer;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
};

} // namespace KVR
