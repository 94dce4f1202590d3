// The rendering manager, fed by a provider of ffmpeg-made NV12 frames, draws both eyes of a
// 2048x1024 target; each eye is compared with ffmpeg's v360 view of the same frame.
#include "scene_support.h"

#include "engine/render/gl_fixtures.h"

#include "RenderingManagerPrivate.h"

#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using scenetest::EyeTarget;
using scenetest::FakeProvider;
using scenetest::NV12Frame;

constexpr float kWhole[4] = { 0, 0, 1, 1 };

struct View {
    float yaw, pitch, roll;
};

std::string viewName(const View& v)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g_%g_%g", double(v.yaw), double(v.pitch), double(v.roll));
    return text;
}

class ManagerViews : public kvrtest::GLBackendTest {
protected:
    void SetUp() override
    {
        GLBackendTest::SetUp();
        if (HasFatalFailure())
            return;
        m_manager = KVR::createRenderingManager();
        ASSERT_NE(m_manager, nullptr);
        m_target = std::make_unique<EyeTarget>();
        ASSERT_NE(m_target->handle(), KVR::RenderTargetID::Invalid);
    }
    void TearDown() override
    {
        KVR::destroyRenderingManager(m_manager);
        m_frames.clear();
        m_target.reset();
        GLBackendTest::TearDown();
    }

    const NV12Frame& frame(const std::string& name, int width, int height)
    {
        const std::vector<uint8_t> bytes = scenetest::readMedia(name);
        EXPECT_EQ(bytes.size(), size_t(width) * height * 3 / 2) << name << " is made by tools/make_test_media.sh";
        m_frames.push_back(std::make_unique<NV12Frame>(width, height, bytes));
        return *m_frames.back();
    }

    void drawBothEyes(const View& view)
    {
        m_manager->prepareRenderFrame(scenetest::headRotation(view.yaw, view.pitch, view.roll));
        m_manager->renderFrame(m_target->eye(0));
        m_manager->renderFrame(m_target->eye(1));
        m_manager->finishRenderFrame();
    }

    // PSNR of an eye against a v360 reference (rows of referenceWidth, eye starting at column x0).
    double eyePsnr(int eye, const std::vector<uint8_t>& reference, int referenceWidth, int x0,
        const std::vector<bool>& mask)
    {
        const std::vector<float> luma = scenetest::lumaOf(m_target->readEye(eye));
        std::vector<uint8_t> ref(size_t(EyeTarget::EyeSize) * EyeTarget::EyeSize);
        for (int y = 0; y < EyeTarget::EyeSize; ++y) {
            for (int x = 0; x < EyeTarget::EyeSize; ++x)
                ref[size_t(y) * EyeTarget::EyeSize + x] = reference[size_t(y) * referenceWidth + x0 + x];
        }
        return scenetest::psnr(luma, ref, mask);
    }

    FakeProvider m_provider;
    KVR::RenderingManager* m_manager = nullptr;
    std::unique_ptr<EyeTarget> m_target;
    std::vector<std::unique_ptr<NV12Frame>> m_frames;
};

TEST_F(ManagerViews, EquirectangularMonoMatchesV360)
{
    const NV12Frame& picture = frame("testsrc2_2048x1024.nv12", 2048, 1024);
    m_provider.add(scenetest::imageSource(0, KVR::LensType::Equirectangular, 0, kWhole));
    m_provider.setTexture(0, picture.texture(0));
    m_provider.readyAll();
    ASSERT_TRUE(m_manager->initialize(&m_provider));

    for (const View& view : { View { 0, 0, 0 }, View { 35, 20, 0 }, View { -120, -25, 15 } }) {
        SCOPED_TRACE(viewName(view));
        const std::vector<uint8_t> reference = scenetest::readMedia("v360_e_" + viewName(view) + ".gray");
        ASSERT_EQ(reference.size(), size_t(1024) * 1024);
        drawBothEyes(view);
        const auto mask = scenetest::panoramaMask(1024, 90, scenetest::headRotation(view.yaw, view.pitch, view.roll));
        for (int eye = 0; eye < 2; ++eye) {
            const double db = eyePsnr(eye, reference, 1024, 0, mask);
            std::printf("equirect view %s eye %d: %.2f dB\n", viewName(view).c_str(), eye, db);
            EXPECT_GE(db, 40.0);
        }
    }
}

} // namespace
