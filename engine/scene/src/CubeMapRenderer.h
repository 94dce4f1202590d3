// Draws a frame that packs the six faces of a cube map in tiles placed by the VR video metadata:
// per pixel the view direction picks a face and a position on it, the tile of that face covering
// the position gives where to sample, half a texel inside the tile's border.
#pragma once

#include "CubeMapMesh.h"
#include "ShaderSource.h"
#include "VideoRenderer.h"

namespace KVR {

class CubeMapRenderer : public VideoRenderer {
public:
    // Six faces of at most four tiles; the shader's arrays hold 32.
    static constexpr uint32_t MaxTiles = 32;

    struct FaceData {
        float facePadding[2] = {}; // half a texel, normalised
        float orientation[3] = {}; // the cube's forward axis
        uint32_t tileCount = 0;
        int32_t* tileFaces = nullptr; // tileCount face numbers
        float* tileSources = nullptr; // tileCount x (x, y, width, height) in the frame
        float* tileTargets = nullptr; // tileCount x (x, y, width, height) on the face
    };

    struct Shader {
        static bool composeSources(int32_t format, ShaderText& vertex, ShaderText& fragment);
        void create(int32_t format);
        void destroy();
        void setCubemapFaceCoords(const FaceData& data) const;
        ShaderID program;
        PlaneSamplers samplers;
        ShaderConstantID textureRect, textureSize, mvp, st;
        ShaderConstantID facePadding, orientation, numTiles, faceIndices, faceSources, faceTargets;
    };

    CubeMapRenderer();
    ~CubeMapRenderer() override;

    int32_t getType() const override { return CubeMap; }
    bool hasTranslucentFaces() const override { return false; }
    void render(const EyeSurface& surface) override;
    void renderTranslucent() override { }

    const FaceData& getFaceData() const { return m_faceData; }

protected:
    // Copies the tiles of the first faces of the container's VR video record (at most six faces of
    // at most four tiles, whatever the record claims) and the cube's orientation.
    void createImpl(const VideoMetadataContainer& container) override;
    void destroyImpl() override;

private:
    void releaseTiles();

    Shader m_shader;
    CubeMapMesh m_mesh;
    bool m_shaderDirty = true;
    FaceData m_faceData;
};

} // namespace KVR
