// Draws an equirectangular (longitude-latitude) frame on the inside of a unit sphere.
#pragma once

#include "EquirectangularMesh.h"
#include "PanoramaRenderer.h"

namespace KVR {

class EquirectangularRenderer : public PanoramaRenderer {
public:
    static constexpr uint16_t Columns = 64;
    static constexpr uint16_t Rows = 32;

    EquirectangularRenderer();
    ~EquirectangularRenderer() override;

    int32_t getType() const override { return Equirectangular; }
    // One indexed strip under the states the caller set.
    void render(const EyeSurface& surface) override;

protected:
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    EquirectangularMesh m_mesh;
};

} // namespace KVR
