// A geodesic sphere made by subdividing an octahedron, with longitude-latitude texture
// coordinates: the same frames as the equirectangular sphere with an even triangle density.
#pragma once

#include "MeshBuffers.h"

#include <kvr/Array.h>
#include <kvr/GenericHandle.h>
#include <kvr/Vector3.h>

#include <cstdint>

namespace KVR {

class LambertMesh {
public:
    struct Vertex {
        float x, y, z; // "aPosition"
        float u, v; // "aTextureCoord"
    };

    // A mesh under construction in the default heap; both arrays grow one element at a time.
    class SubDivisionMesh {
    public:
        SubDivisionMesh();

        // The six corners and eight faces, wound counter-clockwise seen from outside.
        void createOctahedron();
        // Appends source's vertices, then for each source triangle its three edge midpoints (not
        // shared between neighbours) and four triangles in its place.
        static void subdivideMesh(const SubDivisionMesh& source, SubDivisionMesh& destination);
        // Triangles reaching across the u = 0/1 seam (or across v) get copies of their low
        // vertices one unit further, so none spans more than 0.8.
        void fixTextureCoords();
        // Appends the point scaled to unit length with u = 0.5 + atan2(z, x) / 2 pi (0.25 in
        // front, -z) and v = 1 - acos(y) / pi.
        void addVertex(float x, float y, float z);
        void addVertex(const Vector3& point) { addVertex(point.x, point.y, point.z); }
        void addTriangle(uint32_t a, uint32_t b, uint32_t c);
        void clear();

        Array<Vertex> vertices;
        Array<uint32_t> indices; // three per triangle
    };

    // The build is quadratic in the element count: 8 x 4^steps triangles.
    static constexpr uint16_t MaxSteps = 8;

    // steps subdivisions and the seam repair; 0 steps give an empty mesh. False beyond MaxSteps or
    // when memory runs out.
    static bool build(uint16_t steps, SubDivisionMesh& out);

    void create(uint16_t steps);
    void bind() const { m_buffers.bind(); }
    void destroy() { m_buffers.destroy(); }
    uint32_t getIndexCount() const { return m_buffers.getIndexCount(); }

private:
    IndexedMesh m_buffers;
};

} // namespace KVR
