// Geodesic sphere of a subdivided octahedron.
#include "LambertMesh.h"

#include <kvr/MemorySystem.h>

#include <cmath>

namespace KVR {

namespace {

constexpr float kPi = 3.14159265358979f;

Vector3 positionOf(const LambertMesh::Vertex& v)
{
    return { v.x, v.y, v.z };
}

// One seam test of fixTextureCoords: when a and b lie more than 0.8 apart, the low one of the
// pair moves up by 1 (b when reference > 0.5, else a) and is marked.
void repair(float& a, float& b, float reference, bool& markA, bool& markB)
{
    // Example: a = 0.95 and b = 0.05 lie 0.9 apart; with reference 0.95 above 0.5, b becomes 1.05.
    if (std::fabs(a - b) <= 0.8f)
        return;
    if (reference > 0.5f) {
        b += 1.0f;
        markB = true;
    } else {
        a += 1.0f;
        markA = true;
    }
}

} // namespace

LambertMesh::SubDivisionMesh::SubDivisionMesh()
    : vertices(MemorySystem::DefaultHeapAllocator())
    , indices(MemorySystem::DefaultHeapAllocator())
{
}

void LambertMesh::SubDivisionMesh::clear()
{
    vertices.clear();
    indices.clear();
}

void LambertMesh::SubDivisionMesh::addVertex(float x, float y, float z)
{
    const Vector3 n = Normalize({ x, y, z });
    // atan2 lies in (-pi, pi], so u lies in (0, 1]: +x gives 0.5, and -z gives (pi + pi / 2) / (-2
    // pi) + 1 = 0.25.
    const float u = (kPi - std::atan2(n.z, n.x)) / (-2.0f * kPi) + 1.0f;
    // y is clamped because rounding in Normalize can push it just outside [-1, 1], where acos is
    // undefined; the bottom pole gives v = 0 and the top pole v = 1.
    const float v = 1.0f - std::acos(n.y < -1.0f ? -1.0f : (n.y > 1.0f ? 1.0f : n.y)) / kPi;
    vertices.add(Vertex { n.x, n.y, n.z, u, v });
}

void LambertMesh::SubDivisionMesh::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    indices.add(a);
    indices.add(b);
    indices.add(c);
}

void LambertMesh::SubDivisionMesh::createOctahedron()
{
    clear();
    // Index 0 is the bottom pole, 1 to 4 form the equator and 5 is the top pole; the face table
    // relies on this order.
    addVertex(0, -1, 0);
    addVertex(1, 0, 0);
    addVertex(0, 0, 1);
    addVertex(-1, 0, 0);
    addVertex(0, 0, -1);
    addVertex(0, 1, 0);
    static const uint32_t faces[8][3] = { { 0, 1, 2 }, { 0, 2, 3 }, { 0, 3, 4 }, { 0, 4, 1 }, { 1, 5, 2 },
        { 2, 5, 3 }, { 3, 5, 4 }, { 4, 5, 1 } };
    for (const auto& f : faces)
        addTriangle(f[0], f[1], f[2]);
}

void LambertMesh::SubDivisionMesh::subdivideMesh(const SubDivisionMesh& source, SubDivisionMesh& destination)
{
    // Copying every source vertex first keeps the source indices valid in the destination.
    destination.vertices.add(source.vertices);
    for (size_t t = 0; t + 2 < source.indices.getSize(); t += 3) {
        const uint32_t a = source.indices[t], b = source.indices[t + 1], c = source.indices[t + 2];
        const Vector3 A = positionOf(source.vertices[a]);
        const Vector3 B = positionOf(source.vertices[b]);
        const Vector3 C = positionOf(source.vertices[c]);
        // Midpoints go through addVertex, which pushes them out onto the unit sphere; they are not
        // shared, so each triangle adds three vertices.
        const uint32_t ab = uint32_t(destination.vertices.getSize());
        destination.addVertex((A + B) * 0.5f);
        destination.addVertex((B + C) * 0.5f);
        destination.addVertex((A + C) * 0.5f);
        const uint32_t bc = ab + 1, ca = ab + 2;
        // Three corner triangles keep the original corners and the fourth fills the middle, all in
        // the parent's winding order.
        destination.addTriangle(a, ab, ca);
        destination.addTriangle(ab, b, bc);
        destination.addTriangle(ca, bc, c);
        destination.addTriangle(ab, bc, ca);
    }
}

void LambertMesh::SubDivisionMesh::fixTextureCoords()
{
    for (size_t t = 0; t + 2 < indices.getSize(); t += 3) {
        // Copies, so a shift made for this triangle does not reach vertices that other triangles
        // share; only marked corners are stored.
        Vertex corner[3] = { vertices[indices[t]], vertices[indices[t + 1]], vertices[indices[t + 2]] };
        Vertex& A = corner[0];
        Vertex& B = corner[1];
        Vertex& C = corner[2];
        bool marked[3] = { false, false, false };
        // The tests run in a fixed order on the same copies, so a value moved by one test is what
        // the next test compares.
        repair(A.u, B.u, A.u, marked[0], marked[1]);
        repair(A.u, C.u, A.u, marked[0], marked[2]);
        repair(C.u, B.u, C.u, marked[2], marked[1]);
        repair(A.v, B.v, A.v, marked[0], marked[1]);
        repair(A.v, C.v, A.v, marked[0], marked[2]);
        repair(C.v, B.v, C.v, marked[2], marked[1]);
        for (int k = 0; k < 3; ++k) {
            if (!marked[k])
                continue;
            // The marked corner becomes a new vertex and this triangle is pointed at it; the
            // original stays for its other triangles.
            indices[t + k] = uint32_t(vertices.getSize());
            vertices.add(corner[k]);
        }
    }
}

bool LambertMesh::build(uint16_t steps, SubDivisionMesh& out)
{
    out.clear();
    if (steps == 0)
        return true;
    if (steps > MaxSteps)
        return false;
    SubDivisionMesh other;
    SubDivisionMesh* source = &out;
    SubDivisionMesh* destination = &other;
    source->createOctahedron();
    // The two meshes swap roles each step, so after the loop source holds the newest result.
    for (uint16_t step = 0; step < steps; ++step) {
        destination->clear();
        SubDivisionMesh::subdivideMesh(*source, *destination);
        source->clear();
        SubDivisionMesh* done = destination;
        destination = source;
        source = done;
    }
    // After an odd step count the result lies in other; swapping the arrays moves it into out
    // without copying.
    if (source != &out) {
        out.vertices.swap(source->vertices);
        out.indices.swap(source->indices);
    }
    out.fixTextureCoords();
    // 8 x 4^steps triangles, e.g. steps 2 gives 128 triangles and 384 indices; any other count
    // returns false.
    const size_t triangles = size_t(1) << (3 + 2 * steps);
    return out.indices.getSize() == triangles * 3;
}

void LambertMesh::create(uint16_t steps)
{
    SubDivisionMesh mesh;
    // An empty mesh, from 0 steps, uploads nothing and leaves the buffers as they were.
    if (!build(steps, mesh) || mesh.indices.isEmpty())
        return;
    m_buffers.upload(mesh.vertices.getData(), mesh.vertices.getSize() * sizeof(Vertex),
        uint32_t(mesh.vertices.getSize()), mesh.indices.getData(), uint32_t(mesh.indices.getSize()));
}

} // namespace KVR
