// Static GPU buffers of the scene meshes.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/VertexDeclaration.h>

#include <cstddef>

namespace KVR {

// "aPosition" (three floats) then "aTextureCoord" (two floats).
VertexDeclaration makePositionTextureDeclaration();
VertexBufferID createStaticVertexBuffer(const VertexDeclaration& declaration, const void* data, size_t bytes);
// bytes of 32-bit indices.
IndexBufferID createStaticIndexBuffer(const void* data, size_t bytes);

} // namespace KVR
