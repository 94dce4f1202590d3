// Watermark quads.
#include "WaterMarkMesh.h"

#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>

namespace KVR {

namespace {

constexpr float kHalfSide = 0.125f;

// Lies flat in the plane y = cy with a side of 0.25, centred at (cx, cz). It writes 6 vertices, so
// out needs room for all six.
void addQuad(float cx, float cy, float cz, WaterMarkMesh::Vertex* out)
{
    const WaterMarkMesh::Vertex farLeft { cx - kHalfSide, cy, cz - kHalfSide, 0, 0 };
    const WaterMarkMesh::Vertex farRight { cx + kHalfSide, cy, cz - kHalfSide, 1, 0 };
    const WaterMarkMesh::Vertex nearLeft { cx - kHalfSide, cy, cz + kHalfSide, 0, 1 };
    const WaterMarkMesh::Vertex nearRight { cx + kHalfSide, cy, cz + kHalfSide, 1, 1 };
    // Two triangles: near-left, near-right, far-right, then near-left, far-right, far-left.
    const WaterMarkMesh::Vertex quad[6] = { nearLeft, nearRight, farRight, nearLeft, farRight, farLeft };
    for (int i = 0; i < 6; ++i)
        out[i] = quad[i];
}

} // namespace

uint32_t WaterMarkMesh::build(int32_t position, Vertex (&vertices)[MaxVertices])
{
    if (position == Single) {
        addQuad(0.5f, -1.5f, -0.5f, vertices);
        return 6;
    }
    // Mirrored and any unknown value fall through to two quads, the second at x = -0.5 and written
    // from vertex 6.
    if (position == Below) {
        addQuad(0.0f, -0.5f, 0.0f, vertices);
        return 6;
    }
    addQuad(0.5f, -1.5f, -0.5f, vertices);
    addQuad(-0.5f, -1.5f, -0.5f, vertices + 6);
    return 12;
}

void WaterMarkMesh::create(int32_t position)
{
    Vertex vertices[MaxVertices];
    const uint32_t count = build(position, vertices);
    m_vertexBuffer
        = createStaticVertexBuffer(makePositionTextureDeclaration(), vertices, count * sizeof(Vertex));
    m_vertexCount = count;
}

void WaterMarkMesh::bind() const
{
    RenderBackend::bindVertexBuffer(m_vertexBuffer);
}

void WaterMarkMesh::destroy()
{
    // The handle and count are reset afterwards, so getVertexCount reads 0 until create runs
    // again.
    RenderBackend::destroyVertexBuffer(m_vertexBuffer);
    m_vertexBuffer = VertexBufferID::Invalid;
    m_vertexCount = 0;
}

} // namespace KVR
