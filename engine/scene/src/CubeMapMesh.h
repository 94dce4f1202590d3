// The inside of a cube with corners at +-0.5: 36 vertices, every triangle counter-clockwise seen
// from the centre. Its texture coordinates lay the faces on a 3 x 2 grid (the cube-map shader finds
// faces from the direction instead and does not read them).
#pragma once

#include <kvr/GenericHandle.h>

#include <cstdint>

namespace KVR {

class CubeMapMesh {
public:
    static constexpr uint32_t VertexCount = 36;

    struct Vertex {
        float x, y, z; // "aPosition"
        float u, v; // "aTextureCoord"
    };

    // Texture coordinates inset by half a texel of a width x height texture.
    static void build(float width, float height, Vertex (&vertices)[VertexCount]);

    void create(float width, float height);
    void bind() const;
    void destroy();
    uint32_t getVertexCount() const { return m_vertexCount; }

private:
    VertexBufferID m_vertexBuffer;
    uint32_t m_vertexCount = 0;
};

} // namespace KVR
