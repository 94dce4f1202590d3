// Draws an equirectangular frame on a geodesic sphere (an octahedron subdivided four times).
#pragma once

#include "LambertMesh.h"
#include "PanoramaRenderer.h"

namespace KVR {

class LambertRenderer : public PanoramaRenderer {
public:
    static constexpr uint16_t SubdivisionSteps = 4;

    LambertRenderer();
    ~LambertRenderer() override;

    int32_t getType() const override { return Lambert; }
    // Repeat sampling on the frame's planes, back faces culled with clockwise fronts (the sphere
    // seen from inside), one indexed triangle list.
    void render(const EyeSurface& surface) override;

protected:
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    LambertMesh m_mesh;
};

} // namespace KVR
