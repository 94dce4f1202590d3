// Scene test support.
#include "scene_support.h"

#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace scenetest {

namespace {

// π / 180, degrees to radians.
constexpr float kRadians = 0.017453292519943f;

// Reads one integer of GL state, so a binding or a pixel-store value can be saved and put back.
GLint glInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

} // namespace

std::vector<uint8_t> readMedia(const std::string& name)
{
    const char* dir = std::getenv("VEXO_TEST_MEDIA");
    // With VEXO_TEST_MEDIA unset the file is looked for under build/media. A file that cannot be
    // opened yields an empty range, and so an empty vector.
    std::ifstream file(std::string(dir ? dir : "build/media") + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

KVR::Quaternion viewOrientation(float yaw, float pitch, float roll)
{
    // Yaw turns right (a head turn of -yaw about +y), pitch up (about +x), roll turns the picture
    // counter-clockwise (a head roll of -roll about +z); applied yaw, then pitch, then roll.
    const KVR::Quaternion qy = KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, -yaw * kRadians);
    const KVR::Quaternion qx = KVR::QuaternionFromAxisAngle({ 1, 0, 0 }, pitch * kRadians);
    const KVR::Quaternion qz = KVR::QuaternionFromAxisAngle({ 0, 0, 1 }, -roll * kRadians);
    return KVR::Multiply(KVR::Multiply(qy, qx), qz);
}

KVR::Matrix44 headRotation(float yaw, float pitch, float roll)
{
    return KVR::RotationMatrix(viewOrientation(yaw, pitch, roll));
}

KVR::Matrix44 perspective(float fovDegrees)
{
    const float nearPlane = 0.05f, farPlane = 100.0f;
    // f is the cotangent of half the field of view, so 90° gives f = 1.
    const float f = 1.0f / std::tan(fovDegrees * kRadians * 0.5f);
    KVR::Matrix44 p;
    p.at(0, 0) = f;
    p.at(1, 1) = f;
    // With near 0.05 and far 100 this entry is -100.05 / 99.95 ≈ -1.001, and entry (2, 3) is -10 /
    // 99.95 ≈ -0.1. Entry (3, 2) = -1 puts -z into w.
    p.at(2, 2) = -(farPlane + nearPlane) / (farPlane - nearPlane);
    p.at(2, 3) = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    p.at(3, 2) = -1.0f;
    return p;
}

NV12Frame::NV12Frame(int width, int height, const std::vector<uint8_t>& nv12)
    : m_width(width)
    , m_height(height)
{
    // NV12 is width × height luma bytes followed by interleaved chroma at half size in each
    // direction, adding half as many bytes again. A 1920 × 1080 frame takes 2073600 + 1036800
    // bytes.
    const size_t lumaBytes = size_t(width) * size_t(height);
    // Any other byte count still allocates both planes, but with no data uploaded.
    const bool whole = nv12.size() == lumaBytes * 3 / 2;
    glGenTextures(2, m_planes);
    // The caller's unpack alignment and rectangle binding are saved so they can be restored
    // afterward. Alignment 1 lets rows of any width, odd ones too, upload without padding.
    const GLint alignment = glInteger(GL_UNPACK_ALIGNMENT);
    const GLint bound = glInteger(GL_TEXTURE_BINDING_RECTANGLE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_planes[0]);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE,
        whole ? nv12.data() : nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, m_planes[1]);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RG8, width / 2, height / 2, 0, GL_RG, GL_UNSIGNED_BYTE,
        whole ? nv12.data() + lumaBytes : nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, GLuint(bound));
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

    // The GL textures are wrapped as engine textures so the renderers can sample them. The GL
    // names stay owned here.
    m_luma = KVR::RenderBackend::createNativeTexture2D(
        KVR::NativeTextureDesc { KVR::TextureType::TextureRectangle, uint16_t(width), uint16_t(height),
            KVR::TextureFormat::R8, &m_planes[0] });
    m_chroma = KVR::RenderBackend::createNativeTexture2D(
        KVR::NativeTextureDesc { KVR::TextureType::TextureRectangle, uint16_t(width / 2),
            uint16_t(height / 2), KVR::TextureFormat::RG8, &m_planes[1] });
    KVR::SamplerState linear;
    linear.filter = KVR::TextureFilterMode::Linear;
    // Linear filtering is set on both planes. Chroma at half resolution is then interpolated
    // rather than blocky.
    KVR::RenderBackend::setSamplerState(m_luma, linear);
    KVR::RenderBackend::setSamplerState(m_chroma, linear);
}

NV12Frame::~NV12Frame()
{
    // The engine wrappers are destroyed before the GL textures they refer to are deleted.
    KVR::RenderBackend::destroyTexture(m_luma);
    KVR::RenderBackend::destroyTexture(m_chroma);
    glDeleteTextures(2, m_planes);
}

KVR::ImageSourceTexture NV12Frame::texture(uint8_t sourceId) const
{
    KVR::ImageSourceTexture t;
    t.sourceId = sourceId;
    t.format = KVR::ImageSourceTexture::NV12;
    // Luma and chroma go in planes 1 and 2, and planeCount says two planes are used.
    t.planes[1] = m_luma;
    t.planes[2] = m_chroma;
    t.planeCount = 2;
    t.width = uint16_t(m_width);
    t.height = uint16_t(m_height);
    t.stMatrix = KVR::Matrix44Identity;
    t.stMatrix.at(1, 1) = -1.0f; // t' = 1 - t: the decoder's rows run top down
    t.stMatrix.at(1, 3) = 1.0f;
    return t;
}

EyeTarget::EyeTarget()
{
    glGenRenderbuffers(2, m_buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[0]);
    // Both eyes share one buffer twice as wide as it is tall. The colour and depth-stencil storage
    // match in size.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2 * EyeSize, EyeSize);
    glBindRenderbuffer(GL_RENDERBUFFER, m_buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 2 * EyeSize, EyeSize);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The framebuffer bound by the caller, which may be a context's default one, is saved and
    // rebound after setup.
    const GLint host = glInteger(GL_FRAMEBUFFER_BINDING);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_buffers[1]);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(host));
    m_target = KVR::RenderBackend::createNativeRenderTarget(
        KVR::NativeRenderTargetDesc { 2 * EyeSize, EyeSize, &m_framebuffer });
}

EyeTarget::~EyeTarget()
{
    // The engine target is released before the framebuffer and renderbuffers it wraps.
    KVR::RenderBackend::destroyRenderTarget(m_target);
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(2, m_buffers);
}

KVR::EyeSurface EyeTarget::eye(uint8_t index, float fovDegrees) const
{
    KVR::EyeSurface surface;
    surface.renderTarget = m_target;
    // Only index 1 takes the right half; every other index draws to the left half.
    surface.viewportX = uint16_t(index == 1 ? EyeSize : 0);
    surface.viewportY = 0;
    surface.viewportWidth = EyeSize;
    surface.viewportHeight = EyeSize;
    surface.eyeIndex = index;
    surface.projectionMatrix = perspective(fovDegrees);
    surface.eyeOffsetMatrix = KVR::Matrix44Identity;
    return surface;
}

std::vector<uint8_t> EyeTarget::readEye(int eye) const
{
    const GLint bound = glInteger(GL_READ_FRAMEBUFFER_BINDING);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    std::vector<uint8_t> bottomUp(size_t(EyeSize) * EyeSize * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glReadPixels returns the bottom row first. The loop below reverses the rows, so topDown row
    // 0 is bottomUp row 1023.
    glReadPixels(eye == 1 ? EyeSize : 0, 0, EyeSize, EyeSize, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // The caller's read framebuffer is put back.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(bound));
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t row = size_t(EyeSize) * 4;
    for (int y = 0; y < EyeSize; ++y)
        std::copy_n(&bottomUp[size_t(EyeSize - 1 - y) * row], row, &topDown[size_t(y) * row]);
    return topDown;
}

// The map draws on the default heap allocator, so the memory system must exist before a
// FakeProvider is made.
FakeProvider::FakeProvider()
    : m_map(KVR::MemorySystem::DefaultHeapAllocator())
{
}

FakeProvider::~FakeProvider() = default;

KVR::VideoMetadataContainer& FakeProvider::add(std::unique_ptr<KVR::VideoMetadataContainer> container)
{
    // The reference returned below stays valid as more containers are added, because the vector
    // moves only the owning pointers and not the containers.
    m_map.insert(container->getSourceId(), container.get());
    m_containers.push_back(std::move(container));
    m_changed = true;
    return *m_containers.back();
}

void FakeProvider::readyAll()
{
    // Ids are added in ascending order, since m_textures is a std::map; sources without a texture
    // are left out.
    ready.clear();
    for (const auto& entry : m_textures)
        ready.add(entry.first);
}

KVR::CoreProvider::MetadataMap* FakeProvider::getImageSourceMetadataMap()
{
    // The provider refills its map from the movie and hands it over; the caller swaps it out.
    m_map.clear();
    for (const auto& container : m_containers)
        m_map.insert(container->getSourceId(), container.get());
    m_changed = false;
    return &m_map;
}

bool FakeProvider::getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out) const
{
    const auto it = m_textures.find(sourceId);
    // No texture is handed out while loaded is false, even for an id that has one.
    if (!loaded || it == m_textures.end())
        return false;
    out = it->second;
    return true;
}

KVR::Error FakeProvider::prepareTextures()
{
    // The call is counted and onPrepare runs before the result is decided. While not loaded, the
    // call returns Error(201) whatever prepareResult holds.
    ++prepares;
    if (onPrepare)
        onPrepare();
    return loaded ? prepareResult : KVR::Error(201);
}

void FakeProvider::setSelectedSources(const SelectedSources& sources)
{
    ++selections;
    // Each selection is counted, and the latest one is kept for the test to inspect.
    selected = sources;
}

std::unique_ptr<KVR::VideoMetadataContainer> imageSource(
    uint8_t id, uint8_t lensKind, uint8_t eye, const float (&rect)[4], float yaw, float pitch, float roll)
{
    KVR::ImageSourceMetadata0 record;
    record.sourceId = id;
    record.lensKind = lensKind;
    record.eye = eye;
    record.yaw = yaw;
    record.pitch = pitch;
    record.roll = roll;
    for (int i = 0; i < 4; ++i)
        record.sourceRect[i] = rect[i];
    record.streamId = 0;
    auto container = std::make_unique<KVR::VideoMetadataContainer>();
    container->setMetadata(record);
    // Image-source containers are updated after their record is set, as the parser does.
    container->update();
    return container;
}

std::unique_ptr<KVR::VideoMetadataContainer> cubeMapSource(
    uint8_t id, const KVR::VRVideoMetadataStruct& record)
{
    auto container = std::make_unique<KVR::VideoMetadataContainer>();
    container->setMetadata(record, id);
    return container;
}

KVR::VRVideoMetadataStruct cubeMap3x2()
{
    KVR::VRVideoMetadataStruct record;
    // Six faces are listed, each with one tile.
    record.projectionType = 6;
    record.cubeFaceCount = 6;
    const struct {
        uint8_t face;
        float x, y;
    } faces[6] = { { 0, 1.f / 3, 0 }, { 1, 0, 0 }, { 3, 2.f / 3, 0 }, { 2, 2.f / 3, 0.5f }, { 4, 0, 0.5f },
        { 5, 1.f / 3, 0.5f } };
    for (int f = 0; f < 6; ++f) {
        record.cubeFaces[f].face = faces[f].face;
        record.cubeFaces[f].tileCount = 1;
        // Each face's tile covers a third of the width and half the height at (x, y). For example,
        // face 3 starts at x = 2/3 in the top half. The second rectangle spans 0..1 in both
        // directions.
        record.cubeFaces[f].tiles[0] = { { faces[f].x, faces[f].y, 1.f / 3, 0.5f }, { 0, 0, 1, 1 } };
    }
    return record;
}

std::vector<float> lumaOf(const std::vector<uint8_t>& rgba)
{
    std::vector<float> luma(rgba.size() / 4);
    for (size_t i = 0; i < luma.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        // The weights sum to 1, so white (255, 255, 255) maps to 255.
        luma[i] = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    return luma;
}

double psnr(const std::vector<float>& a, const std::vector<uint8_t>& b, const std::vector<bool>& mask)
{
    double sum = 0.0;
    size_t n = 0;
    // Only the overlap of a and b is compared. The mask is indexed by pixel.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (!mask.empty() && !mask[i])
            continue;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    // With no pixels compared the result is 0, and equal pictures give 99 instead of infinity. An
    // MSE of 65.025 gives 10 × log10(65025 / 65.025) = 30 dB.
    if (n == 0)
        return 0.0;
    const double mse = sum / double(n);
    return mse > 0.0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

std::vector<bool> panoramaMask(int size, float fovDegrees, const KVR::Matrix44& head, float maxLatitude,
    float seamYaw, float seamDegrees)
{
    std::vector<bool> mask(size_t(size) * size);
    const float t = std::tan(fovDegrees * kRadians * 0.5f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Each pixel centre becomes a direction on the z = -1 plane, scaled by tan(fov / 2). y
            // is flipped because row 0 is the top.
            const KVR::Vector3 view { (2.0f * (x + 0.5f) / size - 1.0f) * t,
                (1.0f - 2.0f * (y + 0.5f) / size) * t, -1.0f };
            // The direction is rotated into the world by the upper 3 × 3 of head.
            const KVR::Vector3 d { head.at(0, 0) * view.x + head.at(0, 1) * view.y + head.at(0, 2) * view.z,
                head.at(1, 0) * view.x + head.at(1, 1) * view.y + head.at(1, 2) * view.z,
                head.at(2, 0) * view.x + head.at(2, 1) * view.y + head.at(2, 2) * view.z };
            const float latitude = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / kRadians;
            // v360's yaw of this direction: 0 ahead (-z), positive to the right (+x).
            const float yaw = std::atan2(d.x, -d.z) / kRadians;
            // The remainder folds the yaw difference into -180..180. Yaw -178 against seam 180
            // gives -358, which folds to 2 and is masked out under the default of 3.
            float fromSeam = std::fabs(std::remainder(yaw - seamYaw, 360.0f));
            mask[size_t(y) * size + x] = std::fabs(latitude) <= maxLatitude && fromSeam > seamDegrees;
        }
    }
    return mask;
}

} // namespace scenetest
