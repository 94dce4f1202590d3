// Shared pieces of the scene tests: a provider standing in for the video provider (metadata
// containers, NV12 frames in rectangle planes wrapped as engine textures, the ready set), the
// two-eye target, views as ffmpeg's v360 filter names them, and picture comparisons.
#pragma once

#include <kvr/CoreProvider.h>
#include <kvr/EyeSurface.h>
#include <kvr/Matrix44.h>

#include <GL/glcorearb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

// Bytes of a file made by tools/make_test_media.sh (empty when missing).
std::vector<uint8_t> readMedia(const std::string& name);

// A head looking where v360's yaw (right), pitch (up) and roll (picture counter-clockwise) point.
KVR::Quaternion viewOrientation(float yawDegrees, float pitchDegrees, float rollDegrees);
KVR::Matrix44 headRotation(float yawDegrees, float pitchDegrees, float rollDegrees);
// A square OpenGL perspective projection of the given field of view.
KVR::Matrix44 perspective(float fovDegrees);

// A decoded picture as the video decoder delivers it: R8 luma and RG8 chroma rectangle textures,
// wrapped as engine textures (format 5, planes 1 and 2) with the ST matrix (s, 1 - t).
class NV12Frame {
public:
    NV12Frame(int width, int height, const std::vector<uint8_t>& nv12);
    ~NV12Frame();
    NV12Frame(const NV12Frame&) = delete;
    NV12Frame& operator=(const NV12Frame&) = delete;

    KVR::ImageSourceTexture texture(uint8_t sourceId) const;
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width;
    int m_height;
    GLuint m_planes[2] = {};
    KVR::TextureID m_luma;
    KVR::TextureID m_chroma;
};

// 2048 x 1024 RGBA8 + DEPTH24_STENCIL8 frame buffer wrapped as an engine target; eye 0 on the
// left half, eye 1 on the right.
class EyeTarget {
public:
    static constexpr int EyeSize = 1024;

    EyeTarget();
    ~EyeTarget();
    EyeTarget(const EyeTarget&) = delete;
    EyeTarget& operator=(const EyeTarget&) = delete;

    KVR::RenderTargetID handle() const { return m_target; }
    GLuint framebuffer() const { return m_framebuffer; }
    KVR::EyeSurface eye(uint8_t index, float fovDegrees = 90.0f) const;
    // RGBA of one eye, top row first.
    std::vector<uint8_t> readEye(int eye) const;

private:
    GLuint m_framebuffer = 0;
    GLuint m_buffers[2] = {};
    KVR::RenderTargetID m_target;
};

// Stands in for the video provider: the test fills the metadata and textures, the manager asks.
class FakeProvider : public KVR::CoreProvider {
public:
    FakeProvider();
    ~FakeProvider() override;

    // Adds a container (owned here) and marks the metadata changed.
    KVR::VideoMetadataContainer& add(std::unique_ptr<KVR::VideoMetadataContainer> container);
    void setTexture(uint8_t sourceId, const KVR::ImageSourceTexture& texture)
    {
        m_textures[sourceId] = texture;
    }
    // Makes every source with a texture ready.
    void readyAll();

    MetadataMap* getImageSourceMetadataMap() override;
    bool getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out) const override;
    int64_t getLastFrameRenderPTS() const override { return 0; }
    bool isImageSourceMetadataReady() const override { return loaded; }
    bool isImageSourceMetadataChanged() const override { return loaded && m_changed; }
    const SourceList* getLatestSyncedImageSources() override { return &ready; }
    KVR::Error prepareTextures() override;
    void setAudioInputBuffer(KVR::AudioInputBuffer*) override { }
    void setSelectedSources(const SelectedSources& sources) override;

    bool loaded = true;
    SourceList ready;
    KVR::Error prepareResult = KVR::Error(2);
    int selections = 0;
    int prepares = 0;
    SelectedSources selected;
    // Runs in each prepareTextures, as an upload there would.
    std::function<void()> onPrepare;

private:
    std::vector<std::unique_ptr<KVR::VideoMetadataContainer>> m_containers;
    MetadataMap m_map;
    std::map<uint8_t, KVR::ImageSourceTexture> m_textures;
    bool m_changed = true;
};

// Containers as the metadata parser makes them.
std::unique_ptr<KVR::VideoMetadataContainer> imageSource(uint8_t id, uint8_t lensKind, uint8_t eye,
    const float (&rect)[4], float yaw = 0.0f, float pitch = 0.0f, float roll = 0.0f);
std::unique_ptr<KVR::VideoMetadataContainer> cubeMapSource(
    uint8_t id, const KVR::VRVideoMetadataStruct& record);
// A cube map in the default mono 3 x 2 layout: left, front, right over up, down, back.
KVR::VRVideoMetadataStruct cubeMap3x2();

// Full-range luma of RGBA pixels by BT.601, as ffmpeg's gray output of the limited-range source.
std::vector<float> lumaOf(const std::vector<uint8_t>& rgba);
// PSNR in dB of a against b over the pixels where mask is true (all when empty); 0..255 scale.
double psnr(const std::vector<float>& a, const std::vector<uint8_t>& b, const std::vector<bool>& mask = {});
// Pixels of a square eye (top row first) whose viewing direction lies off the poles (latitude
// within +-maxLatitude) and more than seamDegrees of yaw from the seam (at seamYaw, v360's yaw of
// the frame's left and right edges: 180 for an equirectangular frame seen as v360 sees it).
std::vector<bool> panoramaMask(int size, float fovDegrees, const KVR::Matrix44& head,
    float maxLatitude = 75.0f, float seamYaw = 180.0f, float seamDegrees = 3.0f);

} // namespace scenetest
