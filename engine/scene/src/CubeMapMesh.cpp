// Unit cube seen from inside.
#include "CubeMapMesh.h"

#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>
#include <kvr/Vector3.h>

namespace KVR {

namespace {

// Each face by its outward normal and the right and up axes of a viewer at the centre facing it
// (right x up = -normal, so corners taken top-left, bottom-left, top-right wind counter-clockwise).
struct FaceAxes {
    Vector3 normal, right, up;
};
const FaceAxes kFaces[6] = {
    { { 0, 0, -1 }, { 1, 0, 0 }, { 0, 1, 0 } }, // front
    { { -1, 0, 0 }, { 0, 0, -1 }, { 0, 1, 0 } }, // left
    { { 0, 0, 1 }, { -1, 0, 0 }, { 0, 1, 0 } }, // back
    { { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 0 } }, // right
    { { 0, 1, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, // up
    { { 0, -1, 0 }, { 1, 0, 0 }, { 0, 0, -1 } }, // down
};

} // namespace

void CubeMapMesh::build(float width, float height, Vertex (&vertices)[VertexCount])
{
    const float insetU = 0.5f / width;
    const float insetV = 0.5f / height;
    // Corner (a, b) of a face: a along right, b along up, each -1 or +1.
    static const int corners[6][2] = { { -1, 1 }, { -1, -1 }, { 1, 1 }, { 1, 1 }, { -1, -1 }, { 1, -1 } };
    uint32_t n = 0;
    for (int face = 0; face < 6; ++face) {
        const FaceAxes& f = kFaces[face];
        const float column = float(face % 3);
        const float row = float(face / 3);
        for (const auto& corner : corners) {
            const float a = float(corner[0]);
            const float b = float(corner[1]);
            const Vector3 p = f.normal * 0.5f + f.right * (0.5f * a) + f.up * (0.5f * b);
            // The cell of this face in a 3 x 2 grid, shrunk by the inset on every side.
            const float u = (column + (a + 1.0f) * 0.5f) / 3.0f + insetU * -a;
            const float v = (row + (b + 1.0f) * 0.5f) / 2.0f + insetV * -b;
            vertices[n++] = { p.x, p.y, p.z, u, v };
        }
    }
}

void CubeMapMesh::create(float width, float height)
{
    Vertex vertices[VertexCount];
    build(width, height, vertices);
    m_vertexBuffer = createStaticVertexBuffer(makePositionTextureDeclaration(), vertices, sizeof(vertices));
    m_vertexCount = VertexCount;
}

void CubeMapMesh::bind() const
{
    RenderBackend::bindVertexBuffer(m_vertexBuffer);
}

void CubeMapMesh::destroy()
{
    RenderBackend::destroyVertexBuffer(m_vertexBuffer);
    m_vertexBuffer = VertexBufferID::Invalid;
    m_vertexCount = 0;
}

} // namespace KVR
