// A fisheye camera's cap of sphere.
#include "SourcePickingMesh.h"

#include "MeshBuffers.h"

#include <kvr/RenderBackend.h>

#include <cmath>

namespace KVR {

void SourcePickingMesh::build(
    float fieldOfView, Vector3 (&opaque)[OpaqueVertexCount], Vector3 (&translucent)[TranslucentVertexCount])
{
    // A point at angle a from -z lies at (sin a, cos a) off the axis. Example: a 180-degree view
    // puts the rim corners at 90 degrees, such as top2 = (0, 1, 0), and the inner corners at 86.85
    // degrees.
    const float a1 = 0.965f * fieldOfView * 0.5f;
    const float a2 = fieldOfView * 0.5f;
    const float s1 = std::sin(a1), c1 = std::cos(a1), s2 = std::sin(a2), c2 = std::cos(a2);
    const Vector3 top1 { 0, s1, -c1 }, left1 { -s1, 0, -c1 }, right1 { s1, 0, -c1 }, bottom1 { 0, -s1, -c1 };
    const Vector3 top2 { 0, s2, -c2 }, left2 { -s2, 0, -c2 }, right2 { s2, 0, -c2 }, bottom2 { 0, -s2, -c2 };
    const Vector3 centre { 0, 0, -1 };
    // Four triangles meet at the centre and form the diamond; the eight rim triangles each join
    // two inner corners to an outer one, or one inner corner to two outer ones.
    const Vector3 inner[OpaqueVertexCount]
        = { top1, left1, centre, top1, centre, right1, bottom1, centre, left1, bottom1, right1, centre };
    const Vector3 rim[TranslucentVertexCount]
        = { top1, top2, left1, top2, left2, left1, top1, right1, top2, top2, right1, right2, bottom1, left1,
              bottom2, bottom2, left1, left2, bottom1, bottom2, right1, bottom2, right2, right1 };
    for (uint32_t i = 0; i < OpaqueVertexCount; ++i)
        opaque[i] = inner[i];
    for (uint32_t i = 0; i < TranslucentVertexCount; ++i)
        translucent[i] = rim[i];
}

void SourcePickingMesh::create(float fieldOfView)
{
    Vector3 opaque[OpaqueVertexCount];
    Vector3 translucent[TranslucentVertexCount];
    build(fieldOfView, opaque, translucent);
    VertexDeclaration declaration;
    declaration.begin().addAttribute("aVertexCoord", VertexAttributeFormat::Float, 3, false).end();
    // sizeof(opaque) is 12 * sizeof(Vector3) bytes, the whole array.
    m_opaque = createStaticVertexBuffer(declaration, opaque, sizeof(opaque));
    m_opaqueCount = OpaqueVertexCount;
    m_translucent = createStaticVertexBuffer(declaration, translucent, sizeof(translucent));
    m_translucentCount = TranslucentVertexCount;
}

void SourcePickingMesh::bind(int32_t type) const
{
    if (type == Opaque)
        RenderBackend::bindVertexBuffer(m_opaque);
    else if (type == Translucent)
        RenderBackend::bindVertexBuffer(m_translucent);
}

void SourcePickingMesh::destroy()
{
    // If only one buffer exists, nothing is freed and the members are left as they are.
    if (m_opaque == VertexBufferID::Invalid || m_translucent == VertexBufferID::Invalid)
        return;
    RenderBackend::destroyVertexBuffer(m_opaque);
    RenderBackend::destroyVertexBuffer(m_translucent);
    *this = SourcePickingMesh();
}

} // namespace KVR
