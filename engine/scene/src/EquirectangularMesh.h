// The inside of a unit sphere in longitude-latitude rows, drawn as one indexed triangle strip.
#pragma once

#include "MeshBuffers.h"

#include <kvr/Array.h>
#include <kvr/GenericHandle.h>

#include <cstdint>

namespace KVR {

class EquirectangularMesh {
public:
    struct Vertex {
        float x, y, z; // "aPosition"
        float u, v; // "aTextureCoord"
    };

    // (columns + 1) x (rows + 1) vertices row after row from the top pole; u = 0.5 in front (-z),
    // 0.25 to the left, 0 and 1 behind; v = 1 on the top row, exactly 0 on the last. Strip indices
    // row by row joined by two degenerate indices: 2 rows columns + 4 rows - 2 of them. False when
    // the arrays cannot grow.
    static bool build(uint16_t columns, uint16_t rows, Array<Vertex>& vertices, Array<uint32_t>& indices);

    void create(uint16_t columns, uint16_t rows);
    void bind() const { m_buffers.bind(); }
    void destroy() { m_buffers.destroy(); }
    uint32_t getIndexCount() const { return m_buffers.getIndexCount(); }

private:
    IndexedMesh m_buffers;
};

} // namespace KVR
