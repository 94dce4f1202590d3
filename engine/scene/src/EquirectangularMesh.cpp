// Sphere of longitude-latitude rows for equirectangular frames.
#include "EquirectangularMesh.h"

#include <kvr/MemorySystem.h>

#include <cmath>

namespace KVR {

namespace {

constexpr double kPi = 3.14159265358979323846;

} // namespace

bool EquirectangularMesh::build(
    uint16_t columns, uint16_t rows, Array<Vertex>& vertices, Array<uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    // Zero columns or rows give true with both arrays empty; returning here also keeps the index
    // count below, 4 rows - 2, from wrapping when rows is 0.
    if (columns == 0 || rows == 0)
        return true;
    const uint32_t stride = columns + 1u;
    // With the renderer's 64 x 32 grid this is 65 x 33 = 2145 vertices and 2 x 32 x 64 + 4 x 32 -
    // 2 = 4222 indices: 32 rows of 130 strip indices plus 2 for each of the 31 joins.
    if (!vertices.resize(size_t(stride) * (rows + 1u))
        || !indices.resize(2u * rows * columns + 4u * rows - 2u))
        return false;
    Vertex* vertex = vertices.getData();
    for (uint32_t r = 0; r <= rows; ++r) {
        // theta runs from 0 on the top pole (y = cos 0 = 1) to pi on the bottom pole.
        const double theta = r * kPi / rows;
        // Exact ends so the seam column and the bottom row carry exactly 1 and 0.
        const float v = r == rows ? 0.0f : float(1.0 - double(r) / rows);
        for (uint32_t c = 0; c <= columns; ++c) {
            // At c = 0 the point lies on +z (behind, u = 0); at c = columns / 2, phi = pi puts it
            // on -z (in front, u = 0.5).
            const double phi = c * 2.0 * kPi / columns;
            const float u = c == columns ? 1.0f : float(double(c) / columns);
            *vertex++ = { float(-std::sin(phi) * std::sin(theta)), float(std::cos(theta)),
                float(std::cos(phi) * std::sin(theta)), u, v };
        }
    }
    uint32_t* index = indices.getData();
    for (uint32_t r = 0; r < rows; ++r) {
        // Together with the repeat at the end of the previous row this makes two zero-area
        // triangles, so one strip can cross to the next row.
        if (r > 0)
            *index++ = r * stride; // repeats the first index of this row
        for (uint32_t c = 0; c <= columns; ++c) {
            *index++ = r * stride + c;
            *index++ = (r + 1) * stride + c;
        }
        if (r + 1 < rows)
            *index++ = (r + 1) * stride + columns; // repeats the last index of this row
    }
    return true;
}

void EquirectangularMesh::create(uint16_t columns, uint16_t rows)
{
    Array<Vertex> vertices(MemorySystem::DefaultHeapAllocator());
    Array<uint32_t> indices(MemorySystem::DefaultHeapAllocator());
    if (!build(columns, rows, vertices, indices))
        return;

    m_buffers.upload(vertices.getData(), vertices.getSize() * sizeof(Vertex), uint32_t(vertices.getSize()),
        indices.getData(), uint32_t(indices.getSize()));
}

} // namespace KVR
