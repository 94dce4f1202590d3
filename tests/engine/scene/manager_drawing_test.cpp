// What the rendering manager draws into an eye surface: the preferred camera over the others, what
// is cleared and what is left alone, and the watermark drawn on its own.
#include "scene_support.h"

#include "engine/render/gl_fixtures.h"

#include "WaterMarkRenderer.h"

#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using scenetest::EyeTarget;
using scenetest::NV12Frame;

constexpr float kWhole[4] = { 0, 0, 1, 1 };
constexpr int kEye = EyeTarget::EyeSize;

// A grey NV12 picture of luma y.
std::vector<uint8_t> flatPicture(int width, int height, uint8_t y)
{
    std::vector<uint8_t> nv12(size_t(width) * height * 3 / 2, 128);
    std::fill(nv12.begin(), nv12.begin() + size_t(width) * height, y);
    return nv12;
}

// Counts the pixels of an eye (RGBA, top row first) whose red is within 2 of value.
size_t countRed(const std::vector<uint8_t>& rgba, int value)
{
    size_t n = 0;
    for (size_t i = 0; i < rgba.size(); i += 4)
        n += std::abs(int(rgba[i]) - value) <= 2;
    return n;
}

class ManagerDrawing : public kvrtest::GLBackendTest {
protected:
    void SetUp() override
    {
        GLBackendTest::SetUp();
        if (HasFatalFailure())
            return;
        m_target = std::make_unique<EyeTarget>();
        m_manager = KVR::createRenderingManager();
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override
    {
        KVR::destroyRenderingManager(m_manager);
        m_frames.clear();
        m_target.reset();
        GLBackendTest::TearDown();
    }

    void fillTarget(float red, float green, float blue)
    {
        KVR::RenderBackend::bindRenderTarget(m_target->handle());
        KVR::RasterizerState noScissor;
        noScissor.cullMode = KVR::CullMode::None;
        KVR::RenderBackend::setRasterizerState(noScissor);
        KVR::RenderBackend::setViewport(0, 0, 2 * kEye, kEye);
        KVR::RenderBackend::clearColor(red, green, blue, 1.0f);
    }

    scenetest::FakeProvider m_provider;
    KVR::RenderingManager* m_manager = nullptr;
    std::unique_ptr<EyeTarget> m_target;
    std::vector<std::unique_ptr<NV12Frame>> m_frames;
};

TEST_F(ManagerDrawing, ThePreferredCameraShowsWhereTwoCamerasOverlap)
{
    // Cameras 22.5 degrees left (id 1) and right (id 2) of the view, each covering half a sphere:
    // both fill each eye. The left eye prefers the left camera, the right eye the right one.
    m_frames.push_back(std::make_unique<NV12Frame>(512, 512, flatPicture(512, 512, 200)));
    m_frames.push_back(std::make_unique<NV12Frame>(512, 512, flatPicture(512, 512, 60)));
    m_provider.add(scenetest::imageSource(1, KVR::LensType::FisheyeEquisolid, 0, kWhole, 22.5f));
    m_provider.add(scenetest::imageSource(2, KVR::LensType::FisheyeEquisolid, 0, kWhole, -22.5f));
    m_provider.setTexture(1, m_frames[0]->texture(1));
    m_provider.setTexture(2, m_frames[1]->texture(2));
    m_provider.readyAll();
    ASSERT_TRUE(m_manager->initialize(&m_provider));
    m_manager->prepareRenderFrame(scenetest::headRotation(0, 0, 0));
    m_manager->renderFrame(m_target->eye(0));
    m_manager->renderFrame(m_target->eye(1));

    // Grey 200 and 60 through the flat formula: (Y - 16) x 255 / 219.
    const int light = 214, dark = 51;
    const std::vector<uint8_t> left = m_target->readEye(0);
    const std::vector<uint8_t> right = m_target->readEye(1);
    EXPECT_EQ(countRed(left, light), size_t(kEye) * kEye);
    EXPECT_EQ(countRed(right, dark), size_t(kEye) * kEye);
}

TEST_F(ManagerDrawing, SurfacesAreClearedOnlyWhenThereIsSomethingToDrawFrom)
{
    m_frames.push_back(std::make_unique<NV12Frame>(256, 128, flatPicture(256, 128, 235)));
    m_provider.add(scenetest::imageSource(0, KVR::LensType::Equirectangular, 0, kWhole));
    m_provider.setTexture(0, m_frames[0]->texture(0));
    m_provider.readyAll();

    // No provider: the target is not touched.
    fillTarget(0, 0, 1);
    m_manager->prepareRenderFrame(scenetest::headRotation(0, 0, 0));
    m_manager->renderFrame(m_target->eye(0));
    EXPECT_EQ(m_target->readEye(0)[2], 255);

    // An eye index other than 0 and 1 is cleared within its viewport and nothing is drawn.
    ASSERT_TRUE(m_manager->initialize(&m_provider));
    m_manager->prepareRenderFrame(scenetest::headRotation(0, 0, 0));
    KVR::EyeSurface third = m_target->eye(1);
    third.eyeIndex = 2;
    m_manager->renderFrame(third);
    EXPECT_EQ(countRed(m_target->readEye(1), 0), size_t(kEye) * kEye);
    EXPECT_EQ(m_target->readEye(1)[2], 0);
    EXPECT_EQ(m_target->readEye(0)[2], 255) << "the other eye's half stays";

    // A source whose frame is not there: cleared, and the rest of the surface is not drawn.
    m_provider.loaded = false;
    m_manager->renderFrame(m_target->eye(0));
    EXPECT_EQ(countRed(m_target->readEye(0), 0), size_t(kEye) * kEye);
    EXPECT_EQ(m_target->readEye(0)[2], 0);
    m_provider.loaded = true;
    m_manager->renderFrame(m_target->eye(0));
    EXPECT_EQ(countRed(m_target->readEye(0), 255), size_t(kEye) * kEye);
}

TEST_F(ManagerDrawing, WatermarkDrawnDirectlyLiesBelowTheViewer)
{
    KVR::WaterMarkRenderer watermark;
    KVR::VideoMetadataContainer empty;
    empty.clear();
    watermark.create(empty);
    ASSERT_EQ(watermark.getWidth(), 512);
    ASSERT_EQ(watermark.getHeight(), 512);

    // Looking straight down: the 0.25-wide quad half a unit below fills the middle 256 x 256
    // pixels of a 90-degree eye, the picture upright, blended over the blue background.
    fillTarget(0, 0, 1);
    KVR::RenderBackend::setViewport(0, 0, kEye, kEye);
    KVR::Matrix44 view, viewProjection;
    KVR::Transpose(view, scenetest::headRotation(0, -90, 0));
    KVR::Multiply(viewProjection, scenetest::perspective(90), view);
    watermark.setViewProjectionMatrix(viewProjection);
    watermark.render(m_target->eye(0));
    const std::vector<uint8_t> eye = m_target->readEye(0);
    auto at = [&](int x, int y) { return &eye[(size_t(y) * kEye + x) * 4]; };
    // Picture pixel (i, j) lands on eye pixel (384 + i / 2, 384 + j / 2).
    EXPECT_EQ(at(404, 512)[0], 255) << "the white plate at (40, 256)";
    EXPECT_EQ(at(404, 512)[2], 255);
    EXPECT_EQ(at(512, 434)[0], 0) << "transparent at (256, 100): the background";
    EXPECT_EQ(at(512, 434)[2], 255);
    EXPECT_EQ(at(300, 512)[2], 255) << "beside the quad";
    EXPECT_EQ(at(300, 512)[0], 0);
    size_t dark = 0;
    for (int y = 484; y < 540; ++y) {
        for (int x = 420; x < 600; ++x)
            dark += at(x, y)[0] < 40 && at(x, y)[2] < 40;
    }
    EXPECT_GT(dark, 2000u) << "the lettering";
    watermark.destroy();
    EXPECT_EQ(watermark.getWidth(), 0);
}

} // namespace
