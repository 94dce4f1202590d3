// The meshes the renderers draw: where their vertices lie, how they wind and what texture
// coordinates they carry.
#include "CubeMapMesh.h"
#include "EquirectangularMesh.h"
#include "LambertMesh.h"
#include "SourcePickingMesh.h"

#include <kvr/MemorySystem.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SceneMeshes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The memory system is created before each test body so the arrays built on
        // DefaultHeapAllocator have one to draw from; they are locals of the body, so they are
        // released before TearDown destroys it.
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    }
    void TearDown() override { KVR::MemorySystem::Destroy(); }
};

TEST_F(SceneMeshes, EquirectangularSphere)
{
    KVR::Array<KVR::EquirectangularMesh::Vertex> vertices(KVR::MemorySystem::DefaultHeapAllocator());
    KVR::Array<uint32_t> indices(KVR::MemorySystem::DefaultHeapAllocator());
    // Sixty-four columns by thirty-two rows of quads give 65 × 33 vertices, because both the seam
    // column and the pole rows are kept as separate vertices.
    ASSERT_TRUE(KVR::EquirectangularMesh::build(64, 32, vertices, indices));
    ASSERT_EQ(vertices.getSize(), 65u * 33u);
    // The mesh is a single strip. Each row of 64 quads takes 65 × 2 = 130 indices, and 32 rows
    // take 4160. The 31 joins between rows add two indices each, so 4160 + 62 = 4222.
    EXPECT_EQ(indices.getSize(), 4222u);
    for (const auto& v : vertices)
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-6);
    // Each of the 33 rows starts at u = 0 and ends at u = 1. Column c has u = c / 64.
    for (uint32_t r = 0; r <= 32; ++r) {
        EXPECT_EQ(vertices[r * 65].u, 0.0f);
        EXPECT_EQ(vertices[r * 65 + 64].u, 1.0f) << "the seam column is duplicated with u exactly 1";
    }
    // Row 0 is the top pole and row 32 the bottom pole; v falls from 1 to 0 down the rows.
    EXPECT_EQ(vertices[0].v, 1.0f);
    EXPECT_EQ(vertices[0].y, 1.0f);
    EXPECT_EQ(vertices[32 * 65 + 10].v, 0.0f);
    // On the equator: u = 0.5 ahead, 0.25 to the left, 0 behind.
    const auto& ahead = vertices[16 * 65 + 32];
    EXPECT_NEAR(ahead.z, -1.0f, 1e-6);
    EXPECT_EQ(ahead.u, 0.5f);
    EXPECT_NEAR(vertices[16 * 65 + 16].x, -1.0f, 1e-6);
    EXPECT_NEAR(vertices[16 * 65].z, 1.0f, 1e-6);
    // One strip: rows joined by repeating the last index of a row and the first of the next.
    EXPECT_EQ(indices[130], indices[129]);
    EXPECT_EQ(indices[131], 65u);
    for (uint32_t index : indices)
        ASSERT_LT(index, vertices.getSize());
}

TEST_F(SceneMeshes, LambertGeodesicSphere)
{
    // Each pass subdivides a into b and then swaps the arrays back, so a holds the newest mesh. a
    // is cleared before the swap, which hands b emptied arrays for the next pass.
    KVR::LambertMesh::SubDivisionMesh a, b;
    a.createOctahedron();
    EXPECT_EQ(a.vertices[4].u, 0.25f) << "(0, 0, -1), ahead";
    EXPECT_EQ(a.vertices[4].v, 0.5f);
    EXPECT_EQ(a.vertices[1].u, 0.5f) << "(1, 0, 0)";
    EXPECT_EQ(a.vertices[5].v, 1.0f) << "(0, 1, 0)";
    for (int step = 0; step < 4; ++step) {
        b.clear();
        KVR::LambertMesh::SubDivisionMesh::subdivideMesh(a, b);
        a.clear();
        a.vertices.swap(b.vertices);
        a.indices.swap(b.indices);
    }
    // The 2048 triangles are 8 × 4^4: the octahedron's eight faces, each split in four by each of
    // the four passes.
    EXPECT_EQ(a.vertices.getSize(), 2046u);
    EXPECT_EQ(a.indices.getSize(), 2048u * 3);
    // Every vertex must lie on the unit sphere, so new midpoints have to be pushed back out to
    // radius 1.
    for (const auto& v : a.vertices)
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-6);

    KVR::LambertMesh::SubDivisionMesh mesh;
    ASSERT_TRUE(KVR::LambertMesh::build(4, mesh));
    EXPECT_EQ(mesh.indices.getSize(), 6144u);
    // Build makes the same triangles as the plain subdivision but copies the vertices on the seam,
    // so it has more vertices than 2046.
    EXPECT_GT(mesh.vertices.getSize(), 2046u) << "seam vertices are copied";
    size_t seamTriangles = 0;
    for (size_t t = 0; t < mesh.indices.getSize(); t += 3) {
        const auto& A = mesh.vertices[mesh.indices[t]];
        const auto& B = mesh.vertices[mesh.indices[t + 1]];
        const auto& C = mesh.vertices[mesh.indices[t + 2]];
        // If a triangle took u from both edges of the texture, its u span would be close to 1. The
        // limit of 0.8 catches such a triangle, which would smear across the whole picture.
        const float spanU = std::fmax(A.u, std::fmax(B.u, C.u)) - std::fmin(A.u, std::fmin(B.u, C.u));
        EXPECT_LE(spanU, 0.8f) << "triangle " << t / 3;
        // Triangles on the seam take copied vertices with u past 1 rather than wrapping back to 0.
        // At least one such triangle must exist.
        seamTriangles += std::fmax(A.u, std::fmax(B.u, C.u)) > 1.0f;
        // Counter-clockwise seen from outside.
        const KVR::Vector3 pa { A.x, A.y, A.z }, pb { B.x, B.y, B.z }, pc { C.x, C.y, C.z };
        // For a sphere centred on the origin, pa + pb + pc points outward from the triangle. A
        // positive dot product means the right-hand normal of the edges a→b and a→c faces outward.
        EXPECT_GT(KVR::Dot(KVR::Cross(pb - pa, pc - pa), pa + pb + pc), 0.0f) << "triangle " << t / 3;
    }
    EXPECT_GT(seamTriangles, 0u);

    KVR::LambertMesh::SubDivisionMesh empty;
    // Zero steps still succeeds but yields no triangles. A step count past MaxSteps is refused.
    ASSERT_TRUE(KVR::LambertMesh::build(0, empty));
    EXPECT_TRUE(empty.indices.isEmpty());
    EXPECT_FALSE(KVR::LambertMesh::build(KVR::LambertMesh::MaxSteps + 1, empty));
}

TEST_F(SceneMeshes, CubeWindsCounterClockwiseSeenFromInside)
{
    KVR::CubeMapMesh::Vertex v[KVR::CubeMapMesh::VertexCount];
    // 1536 × 1024 are the texel counts that the half-texel limits below are checked against.
    KVR::CubeMapMesh::build(1536.0f, 1024.0f, v);
    // The first triangle of the x = 0.5 face.
    bool found = false;
    // Twelve triangles, two per face, are searched for the one that starts at corner (0.5, 0.5,
    // -0.5) and runs through y = -0.5 and then z = 0.5.
    for (int t = 0; t < 12; ++t) {
        const auto& a = v[3 * t];
        found |= a.x == 0.5f && a.y == 0.5f && a.z == -0.5f && v[3 * t + 1].y == -0.5f
            && v[3 * t + 2].z == 0.5f;
    }
    EXPECT_TRUE(found);
    for (int t = 0; t < 12; ++t) {
        const KVR::Vector3 a { v[3 * t].x, v[3 * t].y, v[3 * t].z };
        const KVR::Vector3 b { v[3 * t + 1].x, v[3 * t + 1].y, v[3 * t + 1].z };
        const KVR::Vector3 c { v[3 * t + 2].x, v[3 * t + 2].y, v[3 * t + 2].z };
        // A negative dot product puts the normal toward the cube's centre. That is
        // counter-clockwise winding when seen from inside.
        EXPECT_LT(KVR::Dot(KVR::Cross(b - a, c - a), a + b + c), 0.0f) << "triangle " << t;
        for (const KVR::Vector3& p : { a, b, c })
            EXPECT_EQ(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), 1.5f);
    }
    for (const auto& vertex : v) {
        // Texture coordinates stay at least half a texel inside every edge of the 1536 × 1024
        // texture.
        EXPECT_GE(vertex.u, 0.5f / 1536.0f);
        EXPECT_LE(vertex.u, 1.0f - 0.5f / 1536.0f);
        EXPECT_GE(vertex.v, 0.5f / 1024.0f);
        EXPECT_LE(vertex.v, 1.0f - 0.5f / 1024.0f);
    }
}

TEST_F(SceneMeshes, CameraCapReachesTheEdgeOnlyWithItsRim)
{
    // A field of view of π (180°) makes the half field of view π / 2.
    const float fov = 3.14159265f;
    KVR::Vector3 opaque[KVR::SourcePickingMesh::OpaqueVertexCount];
    KVR::Vector3 rim[KVR::SourcePickingMesh::TranslucentVertexCount];
    KVR::SourcePickingMesh::build(fov, opaque, rim);
    // This is the angle between p and the view axis -z, whatever the length of p.
    auto offAxis = [](const KVR::Vector3& p) { return std::acos(-p.z / KVR::Length(p)); };
    float opaqueMost = 0.0f, rimMost = 0.0f;
    for (const auto& p : opaque)
        opaqueMost = std::fmax(opaqueMost, offAxis(p));
    for (const auto& p : rim)
        rimMost = std::fmax(rimMost, offAxis(p));
    // The opaque vertices reach 0.965 × π / 2 ≈ 1.516 rad, while the rim vertices go out to the
    // full π / 2.
    EXPECT_NEAR(opaqueMost, 0.965f * fov / 2, 1e-5);
    EXPECT_NEAR(rimMost, fov / 2, 1e-5);
    // The opaque edge between two corners lies inside 0.965 of the half field of view.
    const KVR::Vector3 mid = (opaque[0] + opaque[1]) * 0.5f;
    EXPECT_LT(offAxis(mid), 0.965f * fov / 2 - 0.01f);
}

} // namespace
