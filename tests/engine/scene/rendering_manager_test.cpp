// The rendering manager on the null context: renderers chosen per source, the selection of
// sources as the head turns, metadata updates, the surface lock and the life cycle.
#include "scene_support.h"

#include "CameraRenderer.h"
#include "RenderingManagerPrivate.h"

#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using List = std::vector<uint8_t>;
// The whole unit rectangle, used as every image source's region.
constexpr float kWhole[4] = { 0, 0, 1, 1 };

// Copies a manager source list into a vector so that gtest can compare and print it.
List toList(const KVR::RenderingManagerPrivate::SourceList& list)
{
    return List(list.begin(), list.end());
}

class ManagerSelection : public ::testing::Test {
protected:
    // Order matters: memory system, then null backend, then provider, then manager. TearDown
    // undoes them in reverse, and the selection test calls both to reset between cases.
    void SetUp() override
    {
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
        ASSERT_TRUE(KVR::RenderBackend::create(KVR::RendererType::Null, m_parameters));
        m_provider = std::make_unique<scenetest::FakeProvider>();
        m_manager = static_cast<KVR::RenderingManagerPrivate*>(KVR::createRenderingManager());
        ASSERT_NE(m_manager, nullptr);
    }
    void TearDown() override
    {
        KVR::destroyRenderingManager(m_manager);
        m_provider.reset();
        KVR::RenderBackend::destroy();
        KVR::MemorySystem::Destroy();
    }

    // A source with a texture of the given size (no GPU planes on the null context).
    void addSource(
        std::unique_ptr<KVR::VideoMetadataContainer> container, uint16_t width = 2048, uint16_t height = 1024)
    {
        // The texture is registered before the container is moved into the provider, since the
        // container's id cannot be read after the move.
        KVR::ImageSourceTexture texture;
        texture.sourceId = container->getSourceId();
        texture.format = KVR::ImageSourceTexture::NV12;
        texture.width = width;
        texture.height = height;
        texture.stMatrix = KVR::Matrix44Identity;
        m_provider->setTexture(container->getSourceId(), texture);
        m_provider->add(std::move(container));
    }
    // Eight fisheye cameras 45 degrees apart, camera k looking 45 k degrees right.
    void addRig()
    {
        // Camera k sits at -45 k degrees, which the comment above reads as 45 k degrees right.
        // Camera 0 faces straight ahead and camera 4 faces behind.
        for (uint8_t k = 0; k < 8; ++k)
            addSource(scenetest::imageSource(k, KVR::LensType::FisheyeEquisolid, 0, kWhole, -45.0f * k));
        m_provider->readyAll();
    }

    void frameAt(float yaw, float pitch = 0.0f)
    {
        // Only yaw and pitch vary; roll is always zero in these tests.
        m_manager->prepareRenderFrame(scenetest::headRotation(yaw, pitch, 0));
    }
    // Reads the left-eye sources of the first render-list entry, or an empty list when nothing is
    // drawn.
    List leftList() const
    {
        const auto& list = m_manager->getRenderList();
        return list.isEmpty() ? List() : toList(list[0].leftSources);
    }

    KVR::RenderBackendParameters m_parameters;
    std::unique_ptr<scenetest::FakeProvider> m_provider;
    KVR::RenderingManagerPrivate* m_manager = nullptr;
};

TEST_F(ManagerSelection, ChoosesARendererPerSource)
{
    // Cube source 20 gets a cube-map renderer, while projection type 4 on source 21 gets none.
    KVR::VRVideoMetadataStruct cube;
    cube.projectionType = 6;
    KVR::VRVideoMetadataStruct panorama;
    panorama.projectionType = 4;
    addSource(scenetest::cubeMapSource(20, cube));
    addSource(scenetest::cubeMapSource(21, panorama));
    auto cleared = std::make_unique<KVR::VideoMetadataContainer>();
    cleared->clear();
    addSource(std::move(cleared)); // id 255, type -1
    // -1 stands for no renderer at all.
    const int none = -1;
    const struct {
        uint8_t lensKind;
        int type;
    } kinds[] = { { 0, KVR::VideoRenderer::Camera }, { 1, KVR::VideoRenderer::Camera },
        { 2, KVR::VideoRenderer::Equirectangular }, { 3, KVR::VideoRenderer::Lambert },
        { 4, KVR::VideoRenderer::Lambert }, { 5, KVR::VideoRenderer::CubeMap },
        { 6, KVR::VideoRenderer::CubeMap }, { 7, none }, { 8, KVR::VideoRenderer::Identity }, { 9, none },
        { 255, none } };
    // The lens kind doubles as the source id, except kind 255, which uses id 19 because id 255 is
    // already taken by the cleared container.
    for (const auto& k : kinds)
        addSource(
            scenetest::imageSource(uint8_t(k.lensKind == 255 ? 19 : k.lensKind), k.lensKind, 0, kWhole));
    m_provider->readyAll();
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    frameAt(0);

    for (const auto& k : kinds) {
        SCOPED_TRACE(int(k.lensKind));
        const KVR::VideoRenderer* r = m_manager->findRenderer(uint8_t(k.lensKind == 255 ? 19 : k.lensKind));
        EXPECT_EQ(r ? r->getType() : none, k.type);
        EXPECT_TRUE(!r || r->isCreated());
    }
    ASSERT_NE(m_manager->findRenderer(20), nullptr);
    EXPECT_EQ(m_manager->findRenderer(20)->getType(), KVR::VideoRenderer::CubeMap);
    EXPECT_EQ(m_manager->findRenderer(21), nullptr);
    EXPECT_EQ(m_manager->findRenderer(255), nullptr);
    // Nine renderers: the eight lens kinds that get one (all but 7, 9 and 255), plus the cube
    // source 20.
    EXPECT_EQ(m_manager->getRendererCount(), 9u);

    // Format 1 cameras: equisolid over half a sphere.
    const auto* camera = static_cast<const KVR::CameraRenderer*>(m_manager->findRenderer(1));
    EXPECT_EQ(camera->getLensMappingType(), KVR::LensMappingType::Equisolid);
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 3.14159265f);
    EXPECT_FLOAT_EQ(camera->getFocalLength(), 0.7071068f);
}

TEST_F(ManagerSelection, DefaultSettingsAndReferenceDirections)
{
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    // The reference directions lie 15 degrees either side of -z: sin 15 = 0.2588 and cos 15 =
    // 0.9659, with left at negative x.
    const auto& o = m_manager->getOrientation();
    EXPECT_EQ(o.transitionTimeMs, 500.0f);
    EXPECT_EQ(o.angularSpeedRetain, 0.8f);
    EXPECT_EQ(o.angularSpeedGain, 0.2f);
    EXPECT_NEAR(o.referenceLeft.x, -0.2588190f, 1e-6);
    EXPECT_NEAR(o.referenceLeft.z, -0.9659258f, 1e-6);
    EXPECT_NEAR(o.referenceRight.x, 0.2588190f, 1e-6);
    EXPECT_NEAR(o.referenceRight.z, -0.9659258f, 1e-6);
}

TEST_F(ManagerSelection, FirstFrameSelectsAndTheProviderIsToldWhatToDecode)
{
    addRig();
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    // At 22.5 degrees the head is halfway between cameras 0 and 1, so those two are primary.
    // Camera 4, which faces behind, is the one secondary source. One frame makes exactly one
    // selection and one prepare call.
    frameAt(22.5f);
    EXPECT_EQ(m_provider->selections, 1);
    EXPECT_EQ(m_provider->prepares, 1);
    // Preferred cameras first, then the others in list order.
    EXPECT_EQ(toList(m_provider->selected.primarySources), List({ 0, 1 }));
    EXPECT_EQ(toList(m_provider->selected.secondarySources), List({ 4 }));
    EXPECT_EQ(leftList(), List({ 4, 1, 0 }));
    // The first frame turns by pi (from no direction at all), so its weight is full.
    EXPECT_EQ(m_manager->getRenderList()[0].transitionWeight, 1.0f);
}

TEST_F(ManagerSelection, AnUnreadySelectionIsAskedForAgainEveryFrame)
{
    addRig();
    // Only camera 4 is ready, so the chosen selection stays unready.
    m_provider->ready.clear();
    m_provider->ready.add(4);
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    // While the selection is unready it is requested again on every frame, and nothing is drawn.
    for (int i = 1; i <= 100; ++i) {
        frameAt(22.5f);
        EXPECT_EQ(m_provider->selections, i);
        EXPECT_TRUE(m_manager->getRenderList().isEmpty());
    }
    // Once ready, the entry made after the head stayed still steps by one frame in 37.5 (plus what
    // acos makes of a unit vector's dot with itself in single precision: 3.5e-4 per direction).
    m_provider->readyAll();
    frameAt(22.5f);
    ASSERT_EQ(m_manager->getRenderList().getSize(), 1u);
    EXPECT_NEAR(m_manager->getRenderList()[0].transitionWeight, 1.0 / 37.5, 1e-3);
}

// The first pictures come with the upload in a frame's own prepareTextures: that frame draws them.
TEST_F(ManagerSelection, SourcesReadiedByTheFramesOwnUploadAreDrawnInThatFrame)
{
    addRig();
    m_provider->ready.clear();
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    // With nothing ready the first frame draws nothing. The second frame's prepare call readies
    // every source, and that same frame already draws them.
    frameAt(22.5f);
    EXPECT_TRUE(m_manager->getRenderList().isEmpty());
    m_provider->onPrepare = [this] { m_provider->readyAll(); };
    frameAt(22.5f);
    EXPECT_EQ(leftList(), List({ 4, 1, 0 }));
}

TEST_F(ManagerSelection, OnlyATurnOfMoreThanTwentyFiveDegreesInOneFrameSwitches)
{
    // At 40 degrees the pair is cameras 0 and 1; from 52 on it is 1 and 2. Each step turns both
    // reference directions, so a 12.5-degree step sums to 25.
    const struct {
        float step;
        bool switches;
    } cases[] = { { 12.0f, false }, { 13.0f, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case rebuilds the fixture, so the selection count starts from zero.
        TearDown();
        SetUp();
        addRig();
        ASSERT_TRUE(m_manager->initialize(m_provider.get()));
        frameAt(40.0f);
        EXPECT_EQ(leftList(), List({ 4, 1, 0 }));
        // Since both references turn, a 12-degree step sums to 24, which does not switch, and a
        // 13-degree step sums to 26, which does. Only a switch adds a second selection.
        frameAt(40.0f + c.step);
        EXPECT_EQ(leftList(), c.switches ? List({ 4, 0, 2, 1 }) : List({ 4, 1, 0 }));
        EXPECT_EQ(m_provider->selections, c.switches ? 2 : 1);
    }
}

TEST_F(ManagerSelection, SlowTurnsNeverSwitch)
{
    addRig();
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    // Yaw moves one degree per frame while pitch wobbles by up to 20 degrees. No single frame
    // turns far enough to switch, so the first pick stays through 160 degrees of turning.
    for (float yaw = 40.0f; yaw <= 200.0f; yaw += 1.0f)
        frameAt(yaw, std::sin(yaw * 0.1f) * 20.0f);
    EXPECT_EQ(leftList(), List({ 4, 1, 0 }));
    EXPECT_EQ(m_provider->selections, 1);
    // A 30-degree jump sums to 60 over the two references and switches. Camera 5, at 225 degrees,
    // is then the last left source.
    frameAt(230.0f);
    EXPECT_EQ(m_provider->selections, 2);
    EXPECT_EQ(leftList().back(), 5) << "a fast turn takes the new pick";
}

TEST_F(ManagerSelection, NewMetadataRebuildsTheRenderersWhenPrepareTexturesSaysSo)
{
    addSource(scenetest::imageSource(1, KVR::LensType::Equirectangular, 0, kWhole));
    m_provider->readyAll();
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    frameAt(0);
    const KVR::VideoRenderer* first = m_manager->findRenderer(1);
    ASSERT_NE(first, nullptr);

    // The second source only marks the metadata as changed. Renderers are rebuilt on the frame
    // whose prepare call returns OK, and the selection made earlier is left as it was.
    addSource(scenetest::imageSource(2, KVR::LensType::Lambert, 0, kWhole));
    frameAt(0); // prepareTextures says nothing new: the changed flag waits
    EXPECT_EQ(m_manager->getRendererCount(), 1u);
    m_provider->prepareResult = KVR::OK;
    frameAt(0);
    EXPECT_EQ(m_manager->getRendererCount(), 2u);
    ASSERT_NE(m_manager->findRenderer(2), nullptr);
    EXPECT_EQ(m_manager->findRenderer(2)->getType(), KVR::VideoRenderer::Lambert);
    EXPECT_EQ(leftList(), List({ 1 })) << "the selection is not touched";
}

TEST_F(ManagerSelection, NothingHappensWithoutAProviderOrItsMetadata)
{
    addRig();
    // Before initialize, neither a frame nor a render calls prepare.
    frameAt(0);
    m_manager->renderFrame(KVR::EyeSurface());
    EXPECT_EQ(m_provider->prepares, 0);

    m_provider->loaded = false; // no movie: no metadata, no selection, no frames taken
    ASSERT_TRUE(m_manager->initialize(m_provider.get()));
    frameAt(0);
    EXPECT_EQ(m_provider->selections, 0);
    EXPECT_EQ(m_provider->prepares, 0);
    EXPECT_EQ(m_manager->getRendererCount(), 0u);

    // Once the movie is loaded, the next frame reads the metadata and builds the eight camera
    // renderers.
    m_provider->loaded = true;
    frameAt(0);
    EXPECT_EQ(m_manager->getRendererCount(), 8u);
    // deinitialize clears the renderers and the render list, and later frames no longer reach the
    // provider.
    m_manager->deinitialize();
    EXPECT_EQ(m_manager->getRendererCount(), 0u);
    EXPECT_TRUE(m_manager->getRenderList().isEmpty());
    const int prepares = m_provider->prepares;
    frameAt(0);
    EXPECT_EQ(m_provider->prepares, prepares);
}

TEST_F(ManagerSelection, SurfaceLockCodes)
{
    VEXO::HMDEyeSurface a, b;
    a.renderTarget = m_manager->createNativeRenderTarget(&m_parameters, 64, 32);
    b.renderTarget = a.renderTarget + 1;
    EXPECT_NE(a.renderTarget, 0u);
    // Only one surface can be locked at a time. Unlocking a surface that is not locked, locking it
    // twice, or locking or unlocking another surface while one is held all return INVALID_STATE.
    EXPECT_EQ(m_manager->unlockSurface(a), KVR::INVALID_STATE);
    EXPECT_EQ(m_manager->lockSurface(a), KVR::OK);
    EXPECT_EQ(m_manager->lockSurface(a), KVR::INVALID_STATE);
    EXPECT_EQ(m_manager->lockSurface(b), KVR::INVALID_STATE);
    EXPECT_EQ(m_manager->unlockSurface(b), KVR::INVALID_STATE);
    EXPECT_EQ(m_manager->unlockSurface(a), KVR::OK);
    EXPECT_EQ(m_manager->unlockSurface(a), KVR::INVALID_STATE);
    EXPECT_EQ(m_manager->lockSurface(b), KVR::OK);
    EXPECT_EQ(m_manager->unlockSurface(b), KVR::OK);

    // Target 0 has no native handle, and destroying it is accepted.
    EXPECT_EQ(m_manager->getNativeRenderTargetHandle(0), nullptr);
    m_manager->destroyNativeRenderTarget(0);
    m_manager->destroyNativeRenderTarget(a.renderTarget);
    // With the backend gone, creating a target returns 0.
    KVR::RenderBackend::destroy(); // a refusing backend
    EXPECT_EQ(m_manager->createNativeRenderTarget(&m_parameters, 64, 32), 0u);
}

} // namespace
