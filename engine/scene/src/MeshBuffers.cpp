// Static GPU buffers of the scene meshes.
#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>

namespace KVR {

VertexDeclaration makePositionTextureDeclaration()
{
    VertexDeclaration declaration;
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

} // namespace KVR
