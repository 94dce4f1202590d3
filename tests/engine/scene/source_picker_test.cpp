// Which sources each eye sees: eye marks of panoramas, stereo pairs and single cameras of a rig,
// and the opposite pair behind them.
#include "scene_support.h"

#include "SourcePicker.h"

#include <kvr/MemorySystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using List = std::vector<uint8_t>;
constexpr float kWhole[4] = { 0, 0, 1, 1 };

List toList(const KVR::SourcePicker::SourceList& list)
{
    return List(list.begin(), list.end());
}

class SourcePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    }
    void TearDown() override
    {
        m_map.reset();
        m_containers.clear();
        KVR::MemorySystem::Destroy();
    }

    void add(std::unique_ptr<KVR::VideoMetadataContainer> container)
    {
        if (!m_map)
            m_map
                = std::make_unique<KVR::SourcePicker::MetadataMap>(KVR::MemorySystem::DefaultHeapAllocator());
        m_map->insert(container->getSourceId(), container.get());
        m_containers.push_back(std::move(container));
    }
    // A fisheye camera looking along v360's yaw (degrees to the right) and pitch.
    void addCamera(uint8_t id, float yaw, float pitch = 0.0f)
    {
        add(scenetest::imageSource(id, KVR::LensType::FisheyeEquisolid, 0, kWhole, -yaw, pitch));
    }

    // Picks for a head looking along v360's yaw and pitch.
    KVR::SourcePicker::PickedSources pickAt(float yaw, float pitch = 0.0f)
    {
        m_picker.setImageSources(m_map.get());
        const KVR::Quaternion head = scenetest::viewOrientation(yaw, pitch, 0);
        const KVR::Vector3 left
            = KVR::Rotate(KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, 0.2617994f), KVR::Vector3Front);
        const KVR::Vector3 right
            = KVR::Rotate(KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, -0.2617994f), KVR::Vector3Front);
        return m_picker.pick(
            KVR::Rotate(head, KVR::Vector3Front), KVR::Rotate(head, left), KVR::Rotate(head, right));
    }

    KVR::SourcePicker m_picker;
    std::unique_ptr<KVR::SourcePicker::MetadataMap> m_map;
    std::vector<std::unique_ptr<KVR::VideoMetadataContainer>> m_containers;
};

TEST_F(SourcePickerTest, PanoramasFollowTheirEyeMarks)
{
    const struct {
        const char* label;
        std::vector<std::pair<uint8_t, uint8_t>> sources; // id, eye
        List left, right;
    } cases[] = {
        { "first eye only", { { 4, 1 } }, { 4 }, { 4 } },
        { "second eye only", { { 4, 2 } }, { 4 }, { 4 } },
        { "stereo", { { 1, 1 }, { 2, 2 } }, { 1 }, { 2 } },
        // No mark at all: the first panorama for both eyes rather than nothing.
        { "no eye marks", { { 6, 0 }, { 5, 0 } }, { 5 }, { 5 } },
        { "marked and unmarked", { { 3, 0 }, { 7, 2 } }, { 7 }, { 7 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        m_map.reset();
        m_containers.clear();
        for (const auto& s : c.sources)
            add(scenetest::imageSource(s.first, KVR::LensType::Equirectangular, s.second, kWhole));
        const auto picked = pickAt(123, -40);
        EXPECT_EQ(toList(picked.leftSources), c.left);
        EXPECT_EQ(toList(picked.rightSources), c.right);
    }
}

TEST_F(SourcePickerTest, EveryWholeSphereAndFlatKindCountsAsAPanorama)
{
    // Lambert, cube maps of both records and flat frames have no camera direction to search by.
    for (uint8_t kind :
        { KVR::LensType::Equirectangular, KVR::LensType::Lambert, KVR::LensType::LambertAlternate,
            KVR::LensType::CubeMap, KVR::LensType::CubeMapAlternate, KVR::LensType::Flat }) {
        SCOPED_TRACE(int(kind));
        m_map.reset();
        m_containers.clear();
        add(scenetest::imageSource(3, kind, 1, kWhole));
        add(scenetest::imageSource(4, kind, 2, kWhole));
        const auto picked = pickAt(0);
        EXPECT_EQ(toList(picked.leftSources), List({ 3 }));
        EXPECT_EQ(toList(picked.rightSources), List({ 4 }));
    }
    m_map.reset();
    m_containers.clear();
    for (uint8_t id : { 3, 4 }) {
        KVR::VRVideoMetadataStruct cube;
        cube.projectionType = 6;
        cube.eye = id == 3 ? 1 : 2;
        add(scenetest::cubeMapSource(id, cube));
    }
    const auto picked = pickAt(0);
    EXPECT_EQ(toList(picked.leftSources), List({ 3 }));
    EXPECT_EQ(toList(picked.rightSources), List({ 4 }));
}

TEST_F(SourcePickerTest, EightCamerasOnTheHorizonGiveEachEyeItsOwnCamera)
{
    // Camera k looks 45 k degrees to the right; opposite cameras are k and k + 4.
    for (uint8_t k = 0; k < 8; ++k)
        addCamera(k, 45.0f * k);
    m_picker.setImageSources(m_map.get());
    EXPECT_EQ(toList(m_picker.getOppositePairs()), List({ 0, 4, 1, 5, 2, 6, 3, 7 }));

    const struct {
        float yaw;
        List left, right;
    } cases[] = {
        // Between cameras 0 and 1: left eye camera 0, right eye camera 1, each filled by the
        // other, behind them the first opposite pair.
        { 22.5f, { 4, 1, 0 }, { 4, 0, 1 } },
        { 22.5f + 180.0f, { 0, 5, 4 }, { 0, 4, 5 } },
        { 22.5f + 90.0f, { 4, 0, 3, 2 }, { 4, 0, 2, 3 } },
        { -22.5f, { 4, 0, 7 }, { 4, 7, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        const auto picked = pickAt(c.yaw);
        EXPECT_EQ(toList(picked.leftSources), c.left);
        EXPECT_EQ(toList(picked.rightSources), c.right);
    }
}

TEST_F(SourcePickerTest, TwoCamerasFortyFiveDegreesApartArePickedAsAPair)
{
    addCamera(1, -22.5f);
    addCamera(2, 22.5f);
    const auto picked = pickAt(0);
    EXPECT_EQ(toList(picked.leftSources), List({ 2, 1 }));
    EXPECT_EQ(toList(picked.rightSources), List({ 1, 2 }));
    // Turned 60 degrees right no pair serves both eyes: the camera nearest the view, within 40.
    const auto aside = pickAt(60);
    EXPECT_EQ(toList(aside.leftSources), List({ 2 }));
    EXPECT_EQ(toList(aside.rightSources), List({ 2 }));
    EXPECT_TRUE(pickAt(180).leftSources.isEmpty()) << "nothing near and no opposite pair";
}

TEST_F(SourcePickerTest, ASingleCameraIsNoPairWithItself)
{
    addCamera(3, 10.0f);
    // Within 40 degrees: that camera for both eyes, behind the single-source pair (0, 0).
    auto picked = pickAt(0);
    EXPECT_EQ(toList(picked.leftSources), List({ 0, 3 }));
    EXPECT_EQ(toList(picked.rightSources), List({ 0, 3 }));
    // Beyond 40 degrees: only that pair.
    picked = pickAt(90);
    EXPECT_EQ(toList(picked.leftSources), List({ 0, 0 }));
    EXPECT_EQ(toList(picked.rightSources), List({ 0, 0 }));
}

TEST_F(SourcePickerTest, ListsAndPairsStopAtTheirCapacity)
{
    for (uint8_t id = 0; id < 12; ++id)
        add(scenetest::imageSource(id, KVR::LensType::Equirectangular, 1, kWhole));
    auto picked = pickAt(0);
    EXPECT_EQ(picked.leftSources.getSize(), 8u);
    EXPECT_EQ(picked.rightSources.getSize(), 1u);

    m_map.reset();
    m_containers.clear();
    for (uint8_t id = 0; id < 12; ++id)
        addCamera(id, 30.0f * id);
    m_picker.setImageSources(m_map.get());
    EXPECT_EQ(m_picker.getOppositePairs().getSize(), 8u) << "four pairs at most";
}

TEST_F(SourcePickerTest, NoSourcesPickNothing)
{
    EXPECT_TRUE(pickAt(0).leftSources.isEmpty());
    m_map = std::make_unique<KVR::SourcePicker::MetadataMap>(KVR::MemorySystem::DefaultHeapAllocator());
    const auto picked = pickAt(0);
    EXPECT_TRUE(picked.leftSources.isEmpty());
    EXPECT_TRUE(picked.rightSources.isEmpty());
}

} // namespace
