// Draws one fisheye camera's image, unwarped per pixel, on a cap of sphere turned to the camera's
// direction by the model matrix: an opaque inner part, then a translucent rim in which the image
// fades out towards the edge of the lens's field of view so overlapping cameras blend. The lens is
// an analytic mapping or a table of radii by incidence angle uploaded as a one-row texture.
#pragma once

#include "ShaderSource.h"
#include "SourcePickingMesh.h"
#include "VideoRenderer.h"

#include <kvr/FixedArray.h>

namespace KVR {

// How the angle from the camera axis becomes a radius in the image circle.
struct LensMappingType {
    enum Enum : int32_t { Released = -1, Texture = 0, Stereographic = 1, Equidistant = 2, Equisolid = 3 };
    LensMappingType() = delete;
};

class CameraRenderer : public VideoRenderer {
public:
    static constexpr size_t MaxTableSize = 2048;
    using MappingTable = FixedArray<float, MaxTableSize>;

    struct Shader {
        static bool composeSources(int32_t format, int32_t mapping, ShaderText& vertex, ShaderText& fragment);
        void create(int32_t format, int32_t mapping);
        void destroy();
        ShaderID program;
        PlaneSamplers samplers;
        ShaderConstantID mvp, st, textureRect, lensFovHalf, focalLength, opacity, mappingSource;
        ShaderConstantID blendColor, blendFactor;
    };

    // fieldOfView: full, in radians. The analytic mappings are scaled so a ray at half the field of
    // view lands on the edge of the image circle.
    CameraRenderer(float fieldOfView, LensMappingType::Enum mapping);
    // Does not destroy: the owner calls destroy first.
    ~CameraRenderer() override;

    int32_t getType() const override { return Camera; }
    bool hasTranslucentFaces() const override { return true; }
    void render(const EyeSurface& surface) override;
    void renderTranslucent() override;

    int32_t getLensMappingType() const { return m_lensMappingType; }
    float getFieldOfView() const { return m_fov; }
    float getFocalLength() const { return m_focalLength; }
    const MappingTable& getMappingTable() const { return m_mappingTable; }

protected:
    // Takes the lens description of the container's image-source record: format 1 equisolid;
    // format 0 a calibrated lens (a radius table from its distortion polynomial, the built-in
    // profile, or equisolid when the record gives no usable lens); other formats keep the mapping.
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    void renderFaces(int32_t pass);
    void useEquisolid();
    void useBuiltInProfile();
    void buildTable(const float (&k)[4], float fovDegrees, float focalPixels, int32_t imageWidth);
    void releaseLens();

    Shader m_shader;
    SourcePickingMesh m_mesh;
    int32_t m_lensMappingType;
    MappingTable m_mappingTable;
    float m_lensCoefficients[4] = {};
    float m_lensFovDegrees = 0.0f;
    float m_lensFocalPixels = 0.0f;
    float m_lensImageWidth = 0.0f;
    float m_fov;
    float m_focalLength = 0.0f;
    TextureID m_mappingTexture;
    bool m_mappingDirty = true;
    bool m_meshDirty = true;
    bool m_shaderDirty = true;
};

} // namespace KVR
