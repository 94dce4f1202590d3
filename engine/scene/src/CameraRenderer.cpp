// Fisheye cameras: the lens description and the two drawing passes.
#include "CameraRenderer.h"

#include <kvr/RenderBackend.h>

#include <cmath>

namespace KVR {

namespace {

// Degrees to radians (pi / 180 in float precision), used by buildTable for the angle walk and for
// the stored field of view.
constexpr float kRadiansPerDegree = 0.01745329f;

const double kBuiltInProfile[] = {
#include "LensProfileTable.inc"
};
// Ties the included table to 652 entries, so a table of another length fails to compile instead of
// being uploaded as is.
static_assert(
    sizeof(kBuiltInProfile) / sizeof(kBuiltInProfile[0]) == 652, "the built-in profile has 652 radii");
// useBuiltInProfile divides every radius of the table by this before storing it.
constexpr double kBuiltInProfileUnit = 3.588285;
constexpr float kBuiltInFieldOfView = 3.3161256f; // 190 degrees

// Chooses the focal length that puts a ray at half the field of view on radius 1, the image-circle
// edge, under the shader's formula for each mapping: equidistant with fov pi gives 2 / pi, and phi
// = pi / 2 maps to (pi / 2)(2 / pi) = 1. Texture and Released get 0, since the shader's table path
// does not read it.
float analyticFocalLength(float fov, int32_t mapping)
{
    switch (mapping) {
    case LensMappingType::Stereographic:
        return 1.0f / (2.0f * std::tan(fov / 4.0f));
    case LensMappingType::Equidistant:
        return 2.0f / fov;
    case LensMappingType::Equisolid:
        return 1.0f / (2.0f * std::sin(fov / 4.0f));
    default:
        return 0.0f;
    }
}

} // namespace

CameraRenderer::CameraRenderer(float fieldOfView, LensMappingType::Enum mapping)
    : m_lensMappingType(mapping)
    , m_fov(fieldOfView)
    , m_focalLength(analyticFocalLength(fieldOfView, mapping))
{
}

CameraRenderer::~CameraRenderer() = default;

// An early return when the lens is already equisolid leaves the focal length untouched; otherwise
// it is recomputed from the current field of view.
void CameraRenderer::useEquisolid()
{
    if (m_lensMappingType == LensMappingType::Equisolid)
        return;
    m_lensMappingType = LensMappingType::Equisolid;
    m_focalLength = analyticFocalLength(m_fov, LensMappingType::Equisolid);
}

// Replaces any previous table and switches to the texture mapping; the focal length goes to 0
// because only the field of view scales the table lookup.
void CameraRenderer::useBuiltInProfile()
{
    m_mappingTable.clear();
    for (double radius : kBuiltInProfile)
        m_mappingTable.add(float(radius / kBuiltInProfileUnit));
    m_lensMappingType = LensMappingType::Texture;
    m_fov = kBuiltInFieldOfView;
    m_focalLength = 0.0f;
}

void CameraRenderer::buildTable(const float (&k)[4], float fovDegrees, float focalPixels, int32_t imageWidth)
{
    const float width = float(imageWidth);
    // Inputs equal to those of the last built table return before the table, mapping type or field
    // of view are touched.
    if (k[0] == m_lensCoefficients[0] && k[1] == m_lensCoefficients[1] && k[2] == m_lensCoefficients[2]
        && k[3] == m_lensCoefficients[3] && fovDegrees == m_lensFovDegrees && focalPixels == m_lensFocalPixels
        && width == m_lensImageWidth)
        return;
    for (int i = 0; i < 4; ++i)
        m_lensCoefficients[i] = k[i];
    m_lensFovDegrees = fovDegrees;
    m_lensFocalPixels = focalPixels;
    m_lensImageWidth = width;

    // One radius per 0.1 degree from the axis, normalised to the image circle of the given width;
    // the table's capacity ends the walk whatever the field of view says.
    m_mappingTable.clear();
    // Converts a radius in focal-length units into a fraction of half the image width: 800 px
    // focal length on a 1920 px image gives 800 / 960 = 0.833.
    const double scale = double(focalPixels) / (double(width) / 2.0);
    // With a 190-degree field the walk covers 0 to 95 degrees in 0.1 steps, about 950 entries,
    // well under the 2048 capacity.
    for (float angle = 0.0f; angle < fovDegrees / 2.0f && !m_mappingTable.isFull(); angle += 0.1f) {
        const double theta = double(angle * kRadiansPerDegree);
        const double t2 = theta * theta;
        // The distortion polynomial by Horner's rule: theta (1 + k0 t2 + k1 t2^2 + k2 t2^3 + k3
        // t2^4), with t2 the square of theta.
        const double distorted = theta * (1.0 + t2 * (k[0] + t2 * (k[1] + t2 * (k[2] + t2 * k[3]))));
        m_mappingTable.add(float(distorted * scale));
    }
    m_lensMappingType = LensMappingType::Texture;
    // Stored in radians like the analytic cases; the shader divides phi by half of it, so the
    // lookup runs from 0 on the axis to 1 at the field's edge.
    m_fov = fovDegrees * kRadiansPerDegree;
    m_focalLength = 0.0f;
}

void CameraRenderer::createImpl(const VideoMetadataContainer& container)
{
    // Only the two fisheye kinds change the lens; any other kind keeps the mapping from the
    // constructor or an earlier call.
    const ImageSourceMetadata0& p = container.getVexoPrwMetadata();
    if (p.lensKind == LensType::FisheyeEquisolid) {
        useEquisolid();
    } else if (p.lensKind == LensType::FisheyeCalibrated) {
        float fovDegrees = 190.0f;
        bool usable = true;
        // A nonzero eye uses the record's own field of view, which must be positive; eye 0 keeps
        // 190 degrees, and there a zero focal length means the built-in profile, which skips the
        // checks below.
        if (p.eye != 0) {
            fovDegrees = p.fieldOfView;
            usable = fovDegrees > 0.0f;
        } else if (p.focalLength == 0.0f) {
            useBuiltInProfile();
            usable = false;
        }
        if (usable) {
            // A table needs a polynomial and a positive image width and focal length to scale it.
            if (p.distortion[0] == 0.0f || !(p.imageWidth > 0) || !(p.focalLength > 0.0f))
                useEquisolid();
            else
                buildTable(p.distortion, fovDegrees, p.focalLength, p.imageWidth);
        }
    }
    // Opacity is reset to full on every creation, whichever lens path was taken.
    setOpacity(1.0f);
}

void CameraRenderer::releaseLens()
{
    // Zeroing the cached inputs keeps buildTable's equality check from skipping a rebuild for a
    // lens with nonzero inputs.
    for (float& k : m_lensCoefficients)
        k = 0.0f;
    m_lensFovDegrees = 0.0f;
    m_lensFocalPixels = 0.0f;
    m_lensImageWidth = 0.0f;
    m_fov = 0.0f;
    m_focalLength = 0.0f;
    m_lensMappingType = LensMappingType::Released;
}

void CameraRenderer::destroyImpl()
{
    m_shader.destroy();
    m_mesh.destroy();
    // Only a renderer that uploaded a mapping texture has its lens released here.
    if (m_mappingTexture != TextureID::Invalid) {
        RenderBackend::destroyTexture(m_mappingTexture);
        m_mappingTexture = TextureID::Invalid;
        releaseLens();
    }
}

void CameraRenderer::render(const EyeSurface&)
{
    RenderBackend::pushDebugMarker("CameraRenderer::render");
    // Pass 1 is the opaque inner part of the cap; renderTranslucent draws pass 2, the fading rim.
    renderFaces(1);
    RenderBackend::popDebugMarker();
}

void CameraRenderer::renderTranslucent()
{
    RenderBackend::pushDebugMarker("CameraRenderer::renderTranslucent");
    renderFaces(2);
    RenderBackend::popDebugMarker();
}

void CameraRenderer::renderFaces(int32_t pass)
{
    // GPU resources are made on the first draw after creation, so the mesh is built from the field
    // of view createImpl settled on.
    if (m_meshDirty) {
        m_mesh.create(m_fov);
        m_meshDirty = false;
    }
    if (m_mappingDirty) {
        if (m_mappingTexture != TextureID::Invalid) {
            RenderBackend::destroyTexture(m_mappingTexture);
            m_mappingTexture = TextureID::Invalid;
            releaseLens();
        } else if (m_lensMappingType == LensMappingType::Texture) {
            // One texel per table entry in a single row, linearly filtered so the shader
            // interpolates between the 0.1-degree samples: 950 entries give a 950-texel row.
            TextureDesc desc;
            desc.width = uint16_t(m_mappingTable.getSize());
            desc.height = 1;
            desc.format = TextureFormat::R16F;
            desc.filter = TextureFilterMode::Linear;
            desc.data = m_mappingTable.begin();
            desc.size = m_mappingTable.getSize() * sizeof(float);
            m_mappingTexture = RenderBackend::createTexture2D(desc);
            m_mappingDirty = false;
        }
    }
    if (m_shaderDirty) {
        // Compiled for the current pixel format and lens type, since each of them selects a
        // preprocessor define.
        m_shader.create(m_texture.format, m_lensMappingType);
        m_shaderDirty = false;
    }

    // Pass 1 takes the opaque vertex count and pass 2 the translucent one; any other pass, or an
    // empty part, draws nothing.
    const uint32_t count = pass == 1 ? m_mesh.getOpaqueVertexCount()
        : pass == 2                  ? m_mesh.getTranslucentVertexCount()
                                     : 0;
    if (count == 0)
        return;
    m_mesh.bind(pass == 1 ? SourcePickingMesh::Opaque : SourcePickingMesh::Translucent);

    // The unit bindPlanes returns is both where the table is bound and the value given to the
    // sampler constant below, so the two stay paired.
    const uint16_t mappingUnit = bindPlanes();
    if (m_lensMappingType == LensMappingType::Texture)
        RenderBackend::bindTexture(m_mappingTexture, mappingUnit);
    RenderBackend::bindShader(m_shader.program);
    setPlaneSamplers(m_shader.program, m_shader.samplers);
    setFrameConstants(m_shader.program, m_shader.textureRect, m_shader.mvp, m_shader.st);
    // The shader fades between 0.98 of this and this, and divides phi by it for the table lookup.
    const float lensFovHalf = m_fov / 2.0f;
    RenderBackend::setShaderConstant(m_shader.program, m_shader.lensFovHalf, &lensFovHalf, 1);
    RenderBackend::setShaderConstant(m_shader.program, m_shader.focalLength, &m_focalLength, 1);
    RenderBackend::setShaderConstant(m_shader.program, m_shader.opacity, &m_opacity, 1);
    const float blendColor[3] = { m_blendColor.r, m_blendColor.g, m_blendColor.b };
    RenderBackend::setShaderConstant(m_shader.program, m_shader.blendColor, blendColor, 1);
    RenderBackend::setShaderConstant(m_shader.program, m_shader.blendFactor, &m_blendFactor, 1);
    if (m_lensMappingType == LensMappingType::Texture) {
        const int32_t unit = mappingUnit;
        RenderBackend::setShaderConstant(m_shader.program, m_shader.mappingSource, &unit, 1);
    }
    RenderBackend::draw(PrimitiveType::Triangles, 0, count);
}

} // namespace KVR
