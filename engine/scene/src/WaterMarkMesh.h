// Small horizontal quads below the viewer that carry the watermark picture.
#pragma once

#include <kvr/GenericHandle.h>

#include <cstdint>

namespace KVR {

class WaterMarkMesh {
public:
    // 0: one quad at (0.5, -1.5, -0.5); 1 (and any other value): that one and its mirror in x;
    // 2: one quad directly below the viewer at (0, -0.5, 0).
    enum WaterMarkPosition : int32_t { Single = 0, Mirrored = 1, Below = 2 };
    static constexpr uint32_t MaxVertices = 12;

    struct Vertex {
        float x, y, z; // "aPosition"
        float u, v; // "aTextureCoord": the picture's top row (v = 0) towards -z
    };

    // Returns the vertex count (6 or 12) written to vertices.
    static uint32_t build(int32_t position, Vertex (&vertices)[MaxVertices]);

    void create(int32_t position);
    void bind() const;
    void destroy();
    uint32_t getVertexCount() const { return m_vertexCount; }

private:
    VertexBufferID m_vertexBuffer;
    uint32_t m_vertexCount = 0;
};

} // namespace KVR
