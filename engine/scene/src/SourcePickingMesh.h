// The cap of sphere a fisheye camera covers, centred on -z: an opaque inner diamond reaching 0.965
// of the half field of view at its corners and a translucent rim out to the half field of view.
#pragma once

#include <kvr/GenericHandle.h>
#include <kvr/Vector3.h>

#include <cstdint>

namespace KVR {

class SourcePickingMesh {
public:
    enum Type : int32_t { Opaque = 0, Translucent = 1 };
    static constexpr uint32_t OpaqueVertexCount = 12;
    static constexpr uint32_t TranslucentVertexCount = 24;

    // Positions ("aVertexCoord") of both parts for a full field of view in radians.
    static void build(float fieldOfView, Vector3 (&opaque)[OpaqueVertexCount],
        Vector3 (&translucent)[TranslucentVertexCount]);

    void create(float fieldOfView);
    // Binds the part's vertex buffer; other types bind nothing.
    void bind(int32_t type) const;
    // Frees both buffers when both exist.
    void destroy();
    uint32_t getOpaqueVertexCount() const { return m_opaqueCount; }
    uint32_t getTranslucentVertexCount() const { return m_translucentCount; }

private:
    VertexBufferID m_opaque;
    uint32_t m_opaqueCount = 0;
    VertexBufferID m_translucent;
    uint32_t m_translucentCount = 0;
};

} // namespace KVR
