// Static GPU buffers of the scene meshes.
#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>

namespace KVR {

VertexDeclaration makePositionTextureDeclaration()
{
    VertexDeclaration declaration;
    // Both attributes are float and not normalised, so each vertex is five floats (20 bytes),
    // position first and then texture coordinate.
    declaration.begin()
        .addAttribute("aPosition", VertexAttributeFormat::Float, 3, false)
        .addAttribute("aTextureCoord", VertexAttributeFormat::Float, 2, false)
        .end();
    return declaration;
}

VertexBufferID createStaticVertexBuffer(const VertexDeclaration& declaration, const void* data, size_t bytes)
{
    VertexBufferDesc desc;
    desc.declaration = declaration;
    desc.access = BufferAccess::Static;
    desc.data = data;
    desc.size = bytes;
    return RenderBackend::createVertexBuffer(desc);
}

IndexBufferID createStaticIndexBuffer(const void* data, size_t bytes)
{
    IndexBufferDesc desc;
    desc.access = BufferAccess::Static;
    desc.data = data;
    desc.size = bytes;
    return RenderBackend::createIndexBuffer(desc);
}

// The vertices are uploaded as given with the position and texture-coordinate layout, so
// vertexBytes must cover vertexCount vertices of 20 bytes each.
void IndexedMesh::upload(const void* vertices, size_t vertexBytes, uint32_t vertexCount,
    const uint32_t* indices, uint32_t indexCount)
{
    m_vertexBuffer = createStaticVertexBuffer(makePositionTextureDeclaration(), vertices, vertexBytes);
    // The count is widened to size_t before it is multiplied by the 4-byte index size, so 300
    // indices give 1200 bytes and large counts do not wrap in 32 bits.
    m_indexBuffer = createStaticIndexBuffer(indices, size_t(indexCount) * sizeof(uint32_t));
    m_vertexCount = vertexCount;
    m_indexCount = indexCount;
}

void IndexedMesh::bind() const
{
    RenderBackend::bindVertexBuffer(m_vertexBuffer);
    RenderBackend::bindIndexBuffer(m_indexBuffer);
}

// After both buffers are released, the mesh is reset to a default one, so getIndexCount reports 0
// until the next upload.
void IndexedMesh::destroy()
{
    RenderBackend::destroyVertexBuffer(m_vertexBuffer);
    RenderBackend::destroyIndexBuffer(m_indexBuffer);
    *this = IndexedMesh();
}

} // namespace KVR
