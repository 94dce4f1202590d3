// Cube-map frames of any tile layout.
#include "CubeMapRenderer.h"

#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KVR {

namespace {

// Object position goes through unchanged so the fragment stage can pick the face by direction; the
// texture coordinates are only scaled by the rect, and the body never reads them.
const char* const kVertexSource = R"glsl(#version 150
in vec3 aPosition;
in vec2 aTextureCoord;
uniform vec4 uTextureRect;
uniform mat4 uMVP;
out vec2 vTextureCoord;
out vec3 vObjVertex;
void main()
{
    vTextureCoord = aTextureCoord * uTextureRect.zw + uTextureRect.xy;
    vObjVertex = aPosition;
    gl_Position = uMVP * vec4(aPosition, 1.0);
}
)glsl";

// Faces: 0 front (-z), 1 left, 2 back, 3 right, 4 up, 5 down, each read left to right and top to
// bottom as seen from inside; a direction exactly between faces goes to z, then y.
const char* const kFragmentBody = R"glsl(
#define CUBE_SHADER
VARYING_IN vec2 vTextureCoord;
VARYING_IN vec3 vObjVertex;
uniform vec2 uTextureSize;
uniform vec2 uCubemapFacePadding;
uniform vec3 uCubemapOrientation;
uniform int uCubeFaceNumTiles;
uniform int uCubeFaceIndices[32];
uniform vec4 uCubeFaceSources[32];
uniform vec4 uCubeFaceTargets[32];
void main()
{
    vec3 dir = normalize(vObjVertex);
    vec3 o = uCubemapOrientation;
    vec3 m0 = -cross(o, vec3(0.0, 1.0, 0.0));
    vec3 m1 = cross(o, m0);
    dir = mat3(m0, m1, o) * dir;
    vec3 a = abs(dir);
    int face;
    vec2 f;
    if (a.x > a.y && a.x > a.z) {
        if (dir.x < 0.0) { face = 1; f = vec2(-dir.z, -dir.y); } else { face = 3; f = vec2(dir.z, -dir.y); }
        f /= a.x;
    } else if (a.y > a.z) {
        if (dir.y < 0.0) { face = 5; f = vec2(dir.x, dir.z); } else { face = 4; f = vec2(dir.x, -dir.z); }
        f /= a.y;
    } else {
        if (dir.z < 0.0) { face = 0; f = vec2(dir.x, -dir.y); } else { face = 2; f = vec2(-dir.x, -dir.y); }
        f /= a.z;
    }
    vec2 uv = (f + 1.0) * 0.5;
    vec2 t = vec2(0.0);
    for (int i = 0; i < 32; ++i) {
        if (i >= uCubeFaceNumTiles)
            break;
        vec4 target = uCubeFaceTargets[i];
        if (uCubeFaceIndices[i] == face && all(greaterThanEqual(uv, target.xy))
            && all(lessThan(uv, target.xy + target.zw))) {
            vec4 s = uCubeFaceSources[i];
            t = (s.zw - 2.0 * uCubemapFacePadding) * ((uv - target.xy) / target.zw) + (s.xy + uCubemapFacePadding);
        }
    }
    fragmentColor = vec4(sampleFrame(t), 1.0);
}
)glsl";

// Half of a degree in radians: createImpl halves the Euler angles for the quaternion it builds.
constexpr float kHalfRadiansPerDegree = 0.01745329f * 0.5f;

} // namespace

bool CubeMapRenderer::Shader::composeSources(int32_t format, ShaderText& vertex, ShaderText& fragment)
{
    // Every define comes before the sampling text and the body, and the ST-matrix define is added
    // here, where the camera shader does not add it.
    const char* const parts[] = { kShaderVersion, getFormatDefine(format), kDefineStMatrix,
        kDefineRectangleSampler, kFrameSampling, kFragmentBody };
    return composeSource(vertex, &kVertexSource, 1) && composeSource(fragment, parts, 6);
}

void CubeMapRenderer::Shader::create(int32_t format)
{
    ShaderText vertex;
    ShaderText fragment;
    if (!composeSources(format, vertex, fragment))
        return;
    // Ten constants, the same set destroy releases; the three tile arrays are sent with per-frame
    // counts by setCubemapFaceCoords.
    program = createProgram(vertex, fragment, &samplers,
        { { &facePadding, "uCubemapFacePadding", ShaderConstantType::Float2 },
            { &orientation, "uCubemapOrientation", ShaderConstantType::Float3 },
            { &numTiles, "uCubeFaceNumTiles", ShaderConstantType::Int },
            { &faceIndices, "uCubeFaceIndices", ShaderConstantType::Int },
            { &faceSources, "uCubeFaceSources", ShaderConstantType::Float4 },
            { &faceTargets, "uCubeFaceTargets", ShaderConstantType::Float4 },
            { &textureSize, "uTextureSize", ShaderConstantType::Float2 },
            { &textureRect, "uTextureRect", ShaderConstantType::Float4 },
            { &mvp, "uMVP", ShaderConstantType::Matrix4 }, { &st, "uST", ShaderConstantType::Matrix4 } });
}

void CubeMapRenderer::Shader::destroy()
{
    destroyProgram(program, &samplers,
        { &textureRect, &textureSize, &mvp, &st, &facePadding, &orientation, &numTiles, &faceIndices,
            &faceSources, &faceTargets });
}

void CubeMapRenderer::Shader::setCubemapFaceCoords(const FaceData& data) const
{
    // The count is sent even when it is zero, so the shader's loop stops at once and every pixel
    // samples t = (0, 0).
    RenderBackend::setShaderConstant(program, facePadding, data.facePadding, 1);
    RenderBackend::setShaderConstant(program, orientation, data.orientation, 1);
    const int32_t count = int32_t(data.tileCount);
    RenderBackend::setShaderConstant(program, numTiles, &count, 1);
    if (data.tileCount == 0)
        return;
    // Each array gets tileCount elements; where targets overlap, the shader keeps the last
    // matching tile, since each later match overwrites t.
    RenderBackend::setShaderConstant(program, faceIndices, data.tileFaces, data.tileCount);
    RenderBackend::setShaderConstant(program, faceSources, data.tileSources, data.tileCount);
    RenderBackend::setShaderConstant(program, faceTargets, data.tileTargets, data.tileCount);
}

CubeMapRenderer::CubeMapRenderer() = default;

CubeMapRenderer::~CubeMapRenderer()
{
    destroy();
    releaseTiles();
}

void CubeMapRenderer::createImpl(const VideoMetadataContainer& container)
{
    const VRVideoMetadataStruct& record = container.getMetadata();
    // Faces and per-face tiles are capped at their record maxima before summing, so the arrays
    // never need more than MaxCubeFaces x MaxTiles entries.
    const uint8_t faceCount = std::min(record.cubeFaceCount, VRVideoMetadataStruct::MaxCubeFaces);
    releaseTiles();
    uint32_t tiles = 0;
    for (uint8_t f = 0; f < faceCount; ++f)
        tiles += std::min(record.cubeFaces[f].tileCount, CubeFace::MaxTiles);
    MemoryAllocator* heap = MemorySystem::DefaultHeapAllocator();
    // All three arrays or none: if any allocation fails, all are freed and tileCount stays 0, so
    // the copy below does nothing and the shader draws with no tiles; without a heap the same
    // holds.
    if (tiles > 0 && heap) {
        m_faceData.tileFaces = static_cast<int32_t*>(heap->Allocate(tiles * sizeof(int32_t), 8));
        m_faceData.tileSources = static_cast<float*>(heap->Allocate(tiles * 4 * sizeof(float), 8));
        m_faceData.tileTargets = static_cast<float*>(heap->Allocate(tiles * 4 * sizeof(float), 8));
        if (!m_faceData.tileFaces || !m_faceData.tileSources || !m_faceData.tileTargets)
            releaseTiles();
        else
            m_faceData.tileCount = tiles;
    }
    uint32_t n = 0;
    // n counts tiles over every face, so entry n of the three flat arrays describes one tile:
    // faces with 2 and 3 tiles fill entries 0-1, then 2-4.
    for (uint8_t f = 0; f < faceCount && n < m_faceData.tileCount; ++f) {
        const CubeFace& face = record.cubeFaces[f];
        for (uint8_t t = 0; t < std::min(face.tileCount, CubeFace::MaxTiles); ++t, ++n) {
            m_faceData.tileFaces[n] = face.face;
            std::memcpy(m_faceData.tileSources + 4 * n, face.tiles[t].source, 4 * sizeof(float));
            std::memcpy(m_faceData.tileTargets + 4 * n, face.tiles[t].target, 4 * sizeof(float));
        }
    }

    // Half angles in radians build a yaw-pitch-roll quaternion (qa, qb, qc, qd).
    const float y = record.cubemapYaw * kHalfRadiansPerDegree;
    const float p = record.cubemapPitch * kHalfRadiansPerDegree;
    const float r = record.cubemapRoll * kHalfRadiansPerDegree;
    const float cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p);
    const float cr = std::cos(r), sr = std::sin(r);
    const float qa = cy * sp * cr - sy * cp * sr;
    const float qb = -(cy * cp * sr + sy * sp * cr);
    const float qc = cy * cp * cr - sy * sp * sr;
    const float qd = sy * cp * cr + cy * sp * sr;
    // Only one rotated direction is kept, and the shader derives its other two axes from it and
    // world up. Zero angles give qc = 1 and qa = qb = qd = 0, so the vector is (0, 0, 1), and the
    // shader's basis becomes the identity.
    m_faceData.orientation[0] = 2.0f * (qa * qb - qd * qc);
    m_faceData.orientation[1] = 2.0f * (qa * qc + qb * qd);
    m_faceData.orientation[2] = 1.0f - 2.0f * (qa * qa + qd * qd);

    // Built for a 1 x 1 texture, because the shader picks faces by direction and ignores the
    // mesh's texture coordinates.
    m_mesh.create(1.0f, 1.0f);
    // The program is recompiled on the next render for m_texture.format.
    m_shaderDirty = true;
}

void CubeMapRenderer::destroyImpl()
{
    m_mesh.destroy();
    m_shader.destroy();
    releaseTiles();
}

// Pointers and count are cleared even without a heap, so tileCount never refers to arrays that are
// gone.
void CubeMapRenderer::releaseTiles()
{
    MemoryAllocator* heap = MemorySystem::DefaultHeapAllocator();
    if (heap) {
        heap->Free(m_faceData.tileFaces);
        heap->Free(m_faceData.tileSources);
        heap->Free(m_faceData.tileTargets);
    }
    m_faceData.tileFaces = nullptr;
    m_faceData.tileSources = nullptr;
    m_faceData.tileTargets = nullptr;
    m_faceData.tileCount = 0;
}

void CubeMapRenderer::render(const EyeSurface&)
{
    RenderBackend::pushDebugMarker("CubeMapRenderer::render");
    // The flag is cleared before create, so a failed compile is not retried every frame.
    if (m_shaderDirty) {
        m_shaderDirty = false;
        m_shader.create(m_texture.format);
    }
    bindPlanes();
    RenderBackend::bindShader(m_shader.program);
    setPlaneSamplers(m_shader.program, m_shader.samplers);

    const float size[2] = { float(m_texture.width), float(m_texture.height) };
    RenderBackend::setShaderConstant(m_shader.program, m_shader.textureSize, size, 1);
    // Half a texel in frame units: 1 / 3840 * 0.5 for a 3840-wide frame. The shader shrinks each
    // source rect by twice this and offsets it by this, so samples stay half a texel inside the
    // tile's edges.
    m_faceData.facePadding[0] = 1.0f / float(m_texture.width) * 0.5f;
    m_faceData.facePadding[1] = 1.0f / float(m_texture.height) * 0.5f;
    m_shader.setCubemapFaceCoords(m_faceData);
    setFrameConstants(m_shader.program, m_shader.textureRect, m_shader.mvp, m_shader.st);

    // Counter-clockwise front faces with back culling: the mesh winds its triangles
    // counter-clockwise as seen from the centre, so the faces facing the viewer inside the cube
    // draw.
    RenderBackend::setRasterizerState(makeRasterizerState(CullMode::Back, FrontFace::CounterClockwise, true));
    m_mesh.bind();
    RenderBackend::draw(PrimitiveType::Triangles, 0, m_mesh.getVertexCount());
    RenderBackend::popDebugMarker();
}

} // namespace KVR
