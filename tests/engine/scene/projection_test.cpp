// The rendering manager, fed by a provider of ffmpeg-made NV12 frames, draws both eyes of a
// 2048x1024 target; each eye is compared with ffmpeg's v360 view of the same frame (luma PSNR),
// and the same view turned 2 degrees must score clearly lower.
#include "scene_support.h"

#include "engine/render/gl_fixtures.h"

#include "CameraRenderer.h"

#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using scenetest::EyeTarget;
using scenetest::FakeProvider;
using scenetest::NV12Frame;

// A source rectangle covering the whole frame as fractions; the stereo test passes pixel
// rectangles instead.
constexpr float kWhole[4] = { 0, 0, 1, 1 };
// Each eye is kEye square, and the target holds the two eyes side by side.
constexpr int kEye = EyeTarget::EyeSize;

struct View {
    float yaw, pitch, roll;
};

// %g drops trailing zeros, so { 35, 20, 0 } gives 35_20_0 and { -120, -25, 15 } gives -120_-25_15,
// the form the reference file names use.
std::string viewName(const View& v)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g_%g_%g", double(v.yaw), double(v.pitch), double(v.roll));
    return text;
}

// Figures for the record: every comparison prints its PSNR.
void report(const std::string& what, const View& view, int eye, double db, double offDb)
{
    // Prints only; pass or fail is decided by the caller's expectations.
    std::printf("[ v360     ] %-28s %-12s eye %d: %6.2f dB (2 degrees off: %6.2f dB)\n", what.c_str(),
        viewName(view).c_str(), eye, db, offDb);
}

// Base for tests that draw into an EyeTarget and score each eye against a luma reference.
class ProjectionTest : public kvrtest::GLBackendTest {
protected:
    void SetUp() override
    {
        GLBackendTest::SetUp();
        // The base setup failed fatally, so no target is made and gtest skips the test body.
        if (HasFatalFailure())
            return;
        m_target = std::make_unique<EyeTarget>();
        ASSERT_NE(m_target->handle(), KVR::RenderTargetID::Invalid);
    }
    void TearDown() override
    {
        // Frames and target are released before the base TearDown, while the backend they were
        // made through is still set up.
        m_frames.clear();
        m_target.reset();
        GLBackendTest::TearDown();
    }

    // Reads an NV12 file whose size must be width x height x 3 / 2 (2048 x 1024 gives 3,145,728
    // bytes) and keeps it for the rest of the test.
    const NV12Frame& frame(const std::string& name, int width, int height)
    {
        const std::vector<uint8_t> bytes = scenetest::readMedia(name);
        EXPECT_EQ(bytes.size(), size_t(width) * height * 3 / 2)
            << name << " is made by tools/make_test_media.sh";
        // Held by unique_ptr, so the returned reference stays valid when later frames grow the
        // vector.
        m_frames.push_back(std::make_unique<NV12Frame>(width, height, bytes));
        return *m_frames.back();
    }

    // One eye against columns x0.. of a v360 reference referenceWidth wide.
    double eyePsnr(int eye, const std::vector<uint8_t>& reference, int referenceWidth, int x0,
        const std::vector<bool>& mask) const
    {
        // Converts the rendered eye to luma and copies, row by row, the kEye x kEye window of the
        // reference that starts at column x0 before scoring.
        const std::vector<float> luma = scenetest::lumaOf(m_target->readEye(eye));
        std::vector<uint8_t> ref(size_t(kEye) * kEye);
        for (int y = 0; y < kEye; ++y) {
            for (int x = 0; x < kEye; ++x)
                ref[size_t(y) * kEye + x] = reference[size_t(y) * referenceWidth + x0 + x];
        }
        return scenetest::psnr(luma, ref, mask);
    }

    std::unique_ptr<EyeTarget> m_target;
    std::vector<std::unique_ptr<NV12Frame>> m_frames;
};

// Views through the whole manager.
class ManagerViews : public ProjectionTest {
protected:
    // Skips making the manager when the base setup already failed.
    void SetUp() override
    {
        ProjectionTest::SetUp();
        if (HasFatalFailure())
            return;
        m_manager = KVR::createRenderingManager();
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override
    {
        KVR::destroyRenderingManager(m_manager);
        ProjectionTest::TearDown();
    }

    // Sources must be added before this: readyAll marks them ready, then initialize must accept
    // the provider.
    void start()
    {
        m_provider.readyAll();
        ASSERT_TRUE(m_manager->initialize(&m_provider));
    }

    // One prepare per head pose, then both eyes, then finish.
    void drawBothEyes(const View& view)
    {
        m_manager->prepareRenderFrame(scenetest::headRotation(view.yaw, view.pitch, view.roll));
        m_manager->renderFrame(m_target->eye(0));
        m_manager->renderFrame(m_target->eye(1));
        m_manager->finishRenderFrame();
    }

    // Both eyes at view and 2 degrees of yaw beside it, against reference (one eye wide, or both
    // side by side); mask pixels by the panorama mask unless seamYaw is NaN.
    void expectView(const std::string& what, const View& view, const std::string& referenceName,
        float seamYaw = 180.0f, double minimum = 40.0)
    {
        // Scores the view, then redraws two degrees off and scores against the same reference; a
        // pass needs at least minimum dB and an off score more than 10 dB lower, so the match
        // depends on where the view points.
        SCOPED_TRACE(what + " " + viewName(view));
        const std::vector<uint8_t> reference = scenetest::readMedia(referenceName);
        ASSERT_TRUE(reference.size() == size_t(kEye) * kEye || reference.size() == size_t(2 * kEye) * kEye)
            << referenceName << " is made by tools/make_test_media.sh";
        // width is kEye for a one-eye reference and 2 x kEye for a side-by-side one; only the
        // latter gives eye 1 its own columns, starting at kEye.
        const int width = int(reference.size() / kEye);
        const KVR::Matrix44 head = scenetest::headRotation(view.yaw, view.pitch, view.roll);
        // NaN turns masking off, and the empty mask is handed to psnr.
        const std::vector<bool> mask = std::isnan(seamYaw)
            ? std::vector<bool>()
            : scenetest::panoramaMask(kEye, 90, head, 75.0f, seamYaw);
        // Both eyes are scored before the second draw, which overwrites the target.
        double db[2], off[2];
        drawBothEyes(view);
        for (int eye = 0; eye < 2; ++eye)
            db[eye] = eyePsnr(eye, reference, width, width > kEye ? eye * kEye : 0, mask);
        drawBothEyes({ view.yaw + 2.0f, view.pitch, view.roll });
        for (int eye = 0; eye < 2; ++eye) {
            off[eye] = eyePsnr(eye, reference, width, width > kEye ? eye * kEye : 0, mask);
            report(what, view, eye, db[eye], off[eye]);
            EXPECT_GE(db[eye], minimum);
            EXPECT_LT(off[eye], db[eye] - 10.0);
        }
    }

    FakeProvider m_provider;
    KVR::RenderingManager* m_manager = nullptr;
};

TEST_F(ManagerViews, EquirectangularMono)
{
    m_provider.add(scenetest::imageSource(0, KVR::LensType::Equirectangular, 0, kWhole));
    m_provider.setTexture(0, frame("testsrc2_2048x1024.nv12", 2048, 1024).texture(0));
    start();
    // Three views, each with its own reference named through viewName, such as
    // v360_e_35_20_0.gray.
    for (const View& view : { View { 0, 0, 0 }, View { 35, 20, 0 }, View { -120, -25, 15 } })
        expectView("equirectangular", view, "v360_e_" + viewName(view) + ".gray");
}

TEST_F(ManagerViews, EquirectangularTopBottomStereoGivesEachEyeItsHalf)
{
    // Eyes as the stereo default describes them: pixel rectangles, the first eye on top.
    const NV12Frame& picture = frame("tb_2048x2048.nv12", 2048, 2048);
    // Pixel rectangles as x, y, width, height: rows 0 to 1023 for the eye-1 source and rows 1024
    // to 2047 for the eye-2 source, both cut from one texture.
    const float top[4] = { 0, 0, 2048, 1024 };
    const float bottom[4] = { 0, 1024, 2048, 1024 };
    m_provider.add(scenetest::imageSource(1, KVR::LensType::Equirectangular, 1, top));
    m_provider.add(scenetest::imageSource(2, KVR::LensType::Equirectangular, 2, bottom));
    m_provider.setTexture(1, picture.texture(1));
    m_provider.setTexture(2, picture.texture(2));
    start();
    expectView("equirectangular top-bottom", { 20, 10, 0 }, "v360_tb_20_10_0.gray");
}

TEST_F(ManagerViews, LambertShowsTheFrameAQuarterTurnLeft)
{
    // Lambert's longitude puts the frame's u = 0.25 ahead: v360's view 90 degrees to the left.
    m_provider.add(scenetest::imageSource(0, KVR::LensType::Lambert, 0, kWhole));
    m_provider.setTexture(0, frame("testsrc2_2048x1024.nv12", 2048, 1024).texture(0));
    start();
    // View yaw 30 less the quarter turn gives the reference at -60; seamYaw 270 replaces the
    // default 180 given to panoramaMask.
    expectView("lambert", { 30, 10, 0 }, "v360_e_-60_10_0.gray", 270.0f);
    // Across its seam (u = 0/1 lies to the left), which the shader wraps inside the source rectangle.
    expectView("lambert across the seam", { -90, 0, 0 }, "v360_e_180_0_0.gray", NAN);
}

// Each tile is sampled half a texel inside its border, so a 512-texel face spans 511 texels where
// v360 spans 512: about 8 dB below the same draw without the inset (53.0, 48.2 and 49.2 dB here).
constexpr double kCubeMinimum = 38.0;

// A record for six cube faces; the caller fills in where each face lies.
KVR::VRVideoMetadataStruct cubeMap()
{
    KVR::VRVideoMetadataStruct record;
    record.projectionType = 6;
    record.cubeFaceCount = 6;
    return record;
}

TEST_F(ManagerViews, CubeMapThreeByTwo)
{
    const KVR::VRVideoMetadataStruct record = scenetest::cubeMap3x2();
    m_provider.add(scenetest::cubeMapSource(0, record));
    m_provider.setTexture(0, frame("c3x2_1536x1024.nv12", 1536, 1024).texture(0));
    start();
    // NaN: cube maps are scored without a panorama mask and against kCubeMinimum.
    expectView("cube 3x2", { 0, 0, 0 }, "v360_c3x2_0_0_0.gray", NAN, kCubeMinimum);
    expectView("cube 3x2", { 60, -30, 10 }, "v360_c3x2_60_-30_10.gray", NAN, kCubeMinimum);
}

TEST_F(ManagerViews, CubeMapSixByOneInHalfFaceTiles)
{
    // v360's 6x1 order right, left, up, down, front, back; every face given as two tiles.
    KVR::VRVideoMetadataStruct record = cubeMap();
    // order[f] is the face number the record gives to slot f of v360's order.
    const uint8_t order[6] = { 3, 1, 4, 5, 0, 2 };
    for (int f = 0; f < 6; ++f) {
        // Slot f starts at f / 6 of the frame width, and its two tiles are each 1/12 wide, the
        // first mapped to the face's left half and the second to its right half; for f = 2 the
        // tiles start at 0.3333 and 0.4167.
        const float x = f / 6.0f;
        record.cubeFaces[f].face = order[f];
        record.cubeFaces[f].tileCount = 2;
        record.cubeFaces[f].tiles[0] = { { x, 0, 1.f / 12, 1 }, { 0, 0, 0.5f, 1 } };
        record.cubeFaces[f].tiles[1] = { { x + 1.f / 12, 0, 1.f / 12, 1 }, { 0.5f, 0, 0.5f, 1 } };
    }
    // Source id 3 matches the texture id set next.
    m_provider.add(scenetest::cubeMapSource(3, record));
    m_provider.setTexture(3, frame("c6x1_3072x512.nv12", 3072, 512).texture(3));
    start();
    expectView("cube 6x1 half-face tiles", { -45, 30, 0 }, "v360_c6x1_-45_30_0.gray", NAN, kCubeMinimum);
}

TEST_F(ManagerViews, FisheyeCameras)
{
    // Read once and kept in m_frames, so the texture below refers to it for the whole test.
    const NV12Frame& equisolid = frame("equisolid_1024x1024.nv12", 1024, 1024);
    {
        // The scope ties the trace text to these two views only.
        SCOPED_TRACE("equisolid lens (format 1)");
        m_provider.add(scenetest::imageSource(0, KVR::LensType::FisheyeEquisolid, 0, kWhole));
        m_provider.setTexture(0, equisolid.texture(0));
        start();
        expectView("fisheye format 1", { 0, 0, 0 }, "v360_equisolid_0_0_0.gray", NAN);
        expectView("fisheye format 1", { 10, 10, 0 }, "v360_equisolid_10_10_0.gray", NAN);
    }
}

TEST_F(ManagerViews, FisheyeCameraTurnedByItsExtrinsics)
{
    // The camera looks 20 degrees left; a view 30 degrees left sees it 10 degrees off its axis.
    m_provider.add(scenetest::imageSource(0, KVR::LensType::FisheyeEquisolid, 0, kWhole, 20.0f));
    m_provider.setTexture(0, frame("equisolid_1024x1024.nv12", 1024, 1024).texture(0));
    start();
    // The view's yaw and the camera's extrinsic yaw add up: -30 + 20 = -10, the reference view.
    expectView("fisheye yawed camera", { -30, 10, 0 }, "v360_equisolid_-10_10_0.gray", NAN);
}

TEST_F(ManagerViews, CalibratedFisheyeThroughItsRadiusTable)
{
    // A polynomial lens whose coefficients are the series of 2 sin(theta / 2): the equisolid lens,
    // reached through the radius table.
    KVR::ImageSourceMetadata0 lens;
    // Source id 5, matched by the texture set below.
    lens.sourceId = 5;
    lens.lensKind = KVR::LensType::FisheyeCalibrated;
    lens.eye = 1;
    // Only the width and height of the source rectangle are set to 1; x and y keep their
    // constructed values.
    lens.sourceRect[2] = lens.sourceRect[3] = 1.0f;
    lens.principalPointX = lens.principalPointY = 512.0f;
    // 512 / sqrt(2) is about 362.04. At 90 degrees off axis, half of the 180-degree field, 2
    // sin(45°) = sqrt(2), so the radius is 362.04 x 1.414 = 512, the edge of the 1024 image
    // centred at 512.
    lens.focalLength = 512.0f * 0.70710678f;
    lens.distortion[0] = -1.0f / 24;
    lens.distortion[1] = 1.0f / 1920;
    lens.distortion[2] = -1.0f / 322560;
    lens.distortion[3] = 1.0f / 92897280;
    lens.imageWidth = lens.imageHeight = 1024;
    lens.fieldOfView = 180.0f;
    auto container = std::make_unique<KVR::VideoMetadataContainer>();
    container->setMetadata(lens);
    container->update();
    m_provider.add(std::move(container));
    m_provider.setTexture(5, frame("equisolid_1024x1024.nv12", 1024, 1024).texture(5));
    start();
    expectView("fisheye calibrated table", { 10, 10, 0 }, "v360_equisolid_10_10_0.gray", NAN);
}

TEST_F(ManagerViews, IdentityFillsItsEyeTexelForTexelBetweenBlackBands)
{
    // The raw picture is read again here to give the expected luma of each pixel.
    const std::vector<uint8_t> nv12 = scenetest::readMedia("testsrc2_1024x512.nv12");
    ASSERT_EQ(nv12.size(), size_t(1024) * 512 * 3 / 2);
    m_provider.add(scenetest::imageSource(0, KVR::LensType::Flat, 0, kWhole));
    m_provider.setTexture(0, frame("testsrc2_1024x512.nv12", 1024, 512).texture(0));
    start();
    drawBothEyes({ 40, 30, 0 }); // ignored by a flat picture
    for (int eye = 0; eye < 2; ++eye) {
        const std::vector<uint8_t> rgba = m_target->readEye(eye);
        const std::vector<float> luma = scenetest::lumaOf(rgba);
        size_t bandLit = 0, compared = 0, far = 0;
        double worst = 0.0;
        for (int y = 0; y < kEye; ++y) {
            for (int x = 0; x < kEye; ++x) {
                const size_t i = size_t(y) * kEye + x;
                const uint8_t* p = &rgba[i * 4];
                // The 512-row picture lands in rows 256 to 767, and every pixel above and below it
                // must be pure black.
                if (y < 256 || y >= 768) {
                    bandLit += p[0] != 0 || p[1] != 0 || p[2] != 0;
                    continue;
                }
                // Luma survives the conversion to RGB unless a channel was clipped.
                if (p[0] == 0 || p[1] == 0 || p[2] == 0 || p[0] == 255 || p[1] == 255 || p[2] == 255)
                    continue;
                // Eye row y shows picture row y - 256, column for column; (Y - 16) x 255 / 219
                // maps 16 to 0 and 235 to 255.
                const double expected = (nv12[size_t(y - 256) * 1024 + x] - 16.0) * 255.0 / 219.0;
                const double d = std::fabs(luma[i] - expected);
                worst = std::fmax(worst, d);
                // Any unclipped pixel off by more than 1.5 fails the eye.
                far += d > 1.5;
                ++compared;
            }
        }
        std::printf("[ identity ] eye %d: %zu unclipped pixels, largest luma difference %.2f\n", eye,
            compared, worst);
        EXPECT_EQ(bandLit, 0u);
        // More than 471,859 pixels, 90% of the 524,288 picture pixels, must stay unclipped and be
        // compared.
        EXPECT_GT(compared, size_t(1024) * 512 * 9 / 10);
        EXPECT_EQ(far, 0u) << "largest difference " << worst;
    }
}

// Lenses 1 and 2, which the manager never asks for, drawn by the camera renderer itself.
class CameraLensViews : public ProjectionTest { };

TEST_F(CameraLensViews, AnalyticLensesMatchV360)
{
    const struct {
        const char* input;
        KVR::LensMappingType::Enum mapping;
    } lenses[]
        = { { "sg", KVR::LensMappingType::Stereographic }, { "fisheye", KVR::LensMappingType::Equidistant } };
    for (const auto& lens : lenses) {
        SCOPED_TRACE(lens.input);
        const NV12Frame& picture = frame(std::string(lens.input) + "_1024x1024.nv12", 1024, 1024);
        const std::vector<uint8_t> reference
            = scenetest::readMedia(std::string("v360_") + lens.input + "_10_10_0.gray");
        ASSERT_EQ(reference.size(), size_t(kEye) * kEye);
        // Built directly with the chosen mapping, and the check after create requires that it is
        // kept.
        KVR::CameraRenderer camera(3.14159265f, lens.mapping);
        KVR::VideoMetadataContainer none; // format 0 would ask for a calibrated lens
        KVR::ImageSourceMetadata0 record;
        record.lensKind = KVR::LensType::None;
        none.setMetadata(record);
        camera.create(none);
        EXPECT_EQ(camera.getLensMappingType(), lens.mapping);

        double db[2];
        // Turn 0 looks at yaw 10 and turn 1 at yaw 12; the second score must fall more than 10 dB
        // below the first.
        for (int turn = 0; turn < 2; ++turn) {
            const View view { 10.0f + 2.0f * turn, 10, 0 };
            const KVR::EyeSurface eye = m_target->eye(0);
            KVR::Matrix44 viewMatrix, viewProjection;
            // Transposing the head rotation inverts it, giving the view matrix that the eye's
            // projection then multiplies.
            KVR::Transpose(viewMatrix, scenetest::headRotation(view.yaw, view.pitch, view.roll));
            KVR::Multiply(viewProjection, eye.projectionMatrix, viewMatrix);
            KVR::RenderBackend::bindRenderTarget(m_target->handle());
            KVR::RenderBackend::setViewport(0, 0, kEye, kEye);
            // Cleared to black before each draw, so the second turn does not score pixels left
            // over from the first.
            KVR::RenderBackend::clearColor(0, 0, 0, 1);
            KVR::ImageSourceTexture texture = picture.texture(0);
            camera.setTexture(texture);
            camera.setSTMatrix(texture.stMatrix);
            camera.setViewProjectionMatrix(viewProjection);
            camera.render(eye);
            // Eye 0 only, against a one-eye reference with no mask.
            db[turn] = eyePsnr(0, reference, kEye, 0, {});
        }
        report(std::string("camera lens ") + lens.input, { 10, 10, 0 }, 0, db[0], db[1]);
        EXPECT_GE(db[0], 40.0);
        EXPECT_LT(db[1], db[0] - 10.0);
        // Destroyed per lens before the next renderer is built.
        camera.destroy();
    }
}

} // namespace
