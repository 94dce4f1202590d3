// The renderers apart from their pictures: the base's create and destroy, the lens description a
// fisheye camera takes from its record, and the cube-map tiles taken from the VR video record.
#include "CameraRenderer.h"
#include "CubeMapRenderer.h"

#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265f;

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
        ASSERT_TRUE(KVR::RenderBackend::create(KVR::RendererType::Null, m_parameters));
    }
    void TearDown() override
    {
        KVR::RenderBackend::destroy();
        KVR::MemorySystem::Destroy();
    }
    KVR::RenderBackendParameters m_parameters;
};

class CountingRenderer : public KVR::VideoRenderer {
public:
    int32_t getType() const override { return 0; }
    bool hasTranslucentFaces() const override { return false; }
    void render(const KVR::EyeSurface&) override { }
    void renderTranslucent() override { }
    int creates = 0, destroys = 0;

protected:
    void createImpl(const KVR::VideoMetadataContainer&) override { ++creates; }
    void destroyImpl() override { ++destroys; }
};

// Calls destroy once before create and twice after it; the count shows destroyImpl runs only for a
// created renderer and only once per create, and isCreated falls back to false.
TEST_F(RendererTest, DestroyRunsOnlyAfterCreateAndOnlyOnce)
{
    CountingRenderer renderer;
    renderer.destroy();
    EXPECT_EQ(renderer.destroys, 0);
    renderer.create(KVR::VideoMetadataContainer());
    EXPECT_TRUE(renderer.isCreated()) << "whatever createImpl made";
    renderer.destroy();
    renderer.destroy();
    EXPECT_EQ(renderer.destroys, 1);
    EXPECT_FALSE(renderer.isCreated());
}

// Builds a container holding one image-source record, with the second distortion coefficient fixed
// at 0.001 so only k1 varies between cases.
KVR::VideoMetadataContainer lensRecord(
    uint8_t format, uint8_t eye, float fov, float focal, int32_t width, float k1)
{
    KVR::ImageSourceMetadata0 record;
    record.lensKind = format;
    record.eye = eye;
    record.fieldOfView = fov;
    record.focalLength = focal;
    record.imageWidth = width;
    record.distortion[0] = k1;
    record.distortion[1] = 0.001f;
    KVR::VideoMetadataContainer container;
    container.setMetadata(record);
    return container;
}

// For each analytic mapping the constructor derives the focal length that maps half of a pi field
// of view (pi/2) to radius 1. For example, stereographic gives 2 * 0.5 * tan(pi/4) = 1,
// equidistant gives (pi/2) * (2/pi) = 1, and equisolid gives 2 * 0.7071068 * sin(pi/4) = 1.
TEST_F(RendererTest, AnalyticLensesReachTheImageEdgeAtHalfTheFieldOfView)
{
    const struct {
        KVR::LensMappingType::Enum mapping;
        float focal;
        double (*radius)(double phi, double f);
    } lenses[] = {
        { KVR::LensMappingType::Stereographic, 0.5f,
            [](double phi, double f) { return 2 * f * std::tan(phi / 2); } },
        { KVR::LensMappingType::Equidistant, float(2 / kPi), [](double phi, double f) { return phi * f; } },
        { KVR::LensMappingType::Equisolid, 0.7071068f,
            [](double phi, double f) { return 2 * f * std::sin(phi / 2); } },
    };
    for (const auto& lens : lenses) {
        SCOPED_TRACE(lens.mapping);
        KVR::CameraRenderer camera(kPi, lens.mapping);
        EXPECT_NEAR(camera.getFocalLength(), lens.focal, 1e-6);
        EXPECT_NEAR(lens.radius(kPi / 2, camera.getFocalLength()), 1.0, 1e-6);
    }
    // A texture-mapped lens has no analytic radius, so its focal length stays zero.
    EXPECT_EQ(KVR::CameraRenderer(kPi, KVR::LensMappingType::Texture).getFocalLength(), 0.0f);
}

TEST_F(RendererTest, CameraTakesItsLensFromTheRecord)
{
    // A renderer built as stereographic with a pi field of view is the starting state for every
    // case, so "kept" means create left both values unchanged.
    const int equisolid = KVR::LensMappingType::Equisolid, table = KVR::LensMappingType::Texture;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* label;
        uint8_t format, eye;
        float fov, focal;
        int32_t width;
        float k1;
        int mapping;
        size_t tableSize;
        float fieldOfView;
    } cases[] = {
        { "format 1: equisolid", 1, 0, 0, 0, 0, 0, equisolid, 0, kPi },
        { "format 2: kept", 2, 0, 0, 0, 0, 0, KVR::LensMappingType::Stereographic, 0, kPi },
        // 950 single-precision steps of 0.1 stay just below 95.
        { "no eye: 190 degrees", 0, 0, 0, 700, 1920, -0.05f, table, 951, 190 * 0.01745329f },
        { "eye: its own field of view", 0, 1, 120, 700, 1920, -0.05f, table, 601, 120 * 0.01745329f },
        { "eye, no field of view: kept", 0, 1, 0, 700, 1920, -0.05f, KVR::LensMappingType::Stereographic, 0,
            kPi },
        { "eye, NaN field of view: kept", 0, 1, nan, 700, 1920, -0.05f, KVR::LensMappingType::Stereographic,
            0, kPi },
        { "no polynomial: equisolid", 0, 1, 180, 700, 1920, 0, equisolid, 0, kPi },
        { "no image width: equisolid", 0, 1, 180, 700, 0, -0.05f, equisolid, 0, kPi },
        { "negative image width: equisolid", 0, 1, 180, 700, -1920, -0.05f, equisolid, 0, kPi },
        { "negative focal length: equisolid", 0, 1, 180, -700, 1920, -0.05f, equisolid, 0, kPi },
        { "endless field of view: the table stops", 0, 1, inf, 700, 1920, -0.05f, table, 2048, inf },
        { "huge field of view: the table stops", 0, 1, 1e30f, 700, 1920, -0.05f, table, 2048,
            1e30f * 0.01745329f },
        { "no eye, no focal length: built-in profile", 0, 0, 0, 0, 1920, -0.05f, table, 652, 3.3161256f },
    };
    // Each case starts from a fresh camera and destroys it afterwards, so no table or lens carries
    // over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        KVR::CameraRenderer camera(kPi, KVR::LensMappingType::Stereographic);
        camera.create(lensRecord(c.format, c.eye, c.fov, c.focal, c.width, c.k1));
        EXPECT_EQ(camera.getLensMappingType(), c.mapping);
        EXPECT_EQ(camera.getMappingTable().getSize(), c.tableSize);
        EXPECT_FLOAT_EQ(camera.getFieldOfView(), c.fieldOfView);
        // Every fallback to equisolid also resets the focal length to the half-sphere value.
        if (c.mapping == equisolid) {
            EXPECT_FLOAT_EQ(camera.getFocalLength(), 0.7071068f);
        }
        camera.destroy();
    }
}

// With a 180-degree eye the table has 90 / 0.1 + 1 = 901 entries. Entry 600 is therefore 60
// degrees, and its value is theta(1 + k1 t^2 + k2 t^4) scaled by the focal length over half the
// image width, 700 / 960.
TEST_F(RendererTest, RadiusTableFollowsThePolynomialAndTheBuiltInProfileItsSamples)
{
    KVR::CameraRenderer camera(kPi, KVR::LensMappingType::Equisolid);
    camera.create(lensRecord(0, 1, 180, 700, 1920, -0.05f));
    const auto& table = camera.getMappingTable();
    ASSERT_EQ(table.getSize(), 901u);
    EXPECT_EQ(table[0], 0.0f);
    const double theta = 60 * 0.01745329;
    const double t2 = theta * theta;
    EXPECT_NEAR(table[600], theta * (1 - 0.05 * t2 + 0.001 * t2 * t2) * 700 / 960, 1e-4);
    camera.destroy();

    KVR::CameraRenderer builtIn(kPi, KVR::LensMappingType::Equisolid);
    // With no eye, no focal length and no width, create uses the built-in profile. It has 652
    // entries ending at exactly 1, and its values must rise strictly from entry to entry.
    builtIn.create(lensRecord(0, 0, 0, 0, 0, 0));
    const auto& profile = builtIn.getMappingTable();
    ASSERT_EQ(profile.getSize(), 652u);
    const double samples[][2]
        = { { 0, 0 }, { 1, 0.0018918 }, { 2, 0.0037836 }, { 3, 0.0056754 }, { 4, 0.0075671 },
              { 5, 0.0094589 }, { 6, 0.0113507 }, { 7, 0.0132425 }, { 100, 0.18843 }, { 200, 0.37236 },
              { 300, 0.54735 }, { 400, 0.70854 }, { 500, 0.84932 }, { 600, 0.95936 }, { 651, 1 } };
    for (const auto& s : samples)
        EXPECT_NEAR(profile[size_t(s[0])], s[1], 1e-6) << s[0];
    for (size_t i = 1; i < profile.getSize(); ++i)
        ASSERT_GT(profile[i], profile[i - 1]) << i;
    builtIn.destroy();
}

// Rendering with an NV12 texture makes the table's texture, so destroy has a table texture to
// release. Afterwards the mapping reads Released and the field of view reads zero.
TEST_F(RendererTest, DestroyingACameraWithATableReleasesItsLens)
{
    KVR::CameraRenderer camera(kPi, KVR::LensMappingType::Equisolid);
    camera.create(lensRecord(0, 1, 180, 700, 1920, -0.05f));
    KVR::ImageSourceTexture texture;
    texture.format = KVR::ImageSourceTexture::NV12;
    camera.setTexture(texture);
    camera.render(KVR::EyeSurface()); // makes the table's texture
    camera.destroy();
    EXPECT_EQ(camera.getLensMappingType(), KVR::LensMappingType::Released);
    EXPECT_EQ(camera.getFieldOfView(), 0.0f);
}

// Fills every face slot, including those past the face count. Face slot f is labelled face 5 - f,
// tile t of face f has source rectangle (f, t, 0.1, 0.2), and every target is the whole unit
// square. The counts alone therefore decide how many tiles the renderer takes.
KVR::VideoMetadataContainer cubeRecord(
    uint8_t faces, uint8_t tilesPerFace, float yaw = 0, float pitch = 0, float roll = 0)
{
    KVR::VRVideoMetadataStruct record;
    record.projectionType = 6;
    record.cubemapYaw = yaw;
    record.cubemapPitch = pitch;
    record.cubemapRoll = roll;
    record.cubeFaceCount = faces;
    for (uint8_t f = 0; f < KVR::VRVideoMetadataStruct::MaxCubeFaces; ++f) {
        record.cubeFaces[f].face = uint8_t(5 - f);
        record.cubeFaces[f].tileCount = tilesPerFace;
        for (uint8_t t = 0; t < KVR::CubeFace::MaxTiles; ++t)
            record.cubeFaces[f].tiles[t] = { { float(f), float(t), 0.1f, 0.2f }, { 0, 0, 1, 1 } };
    }
    KVR::VideoMetadataContainer container;
    container.setMetadata(record, 0);
    return container;
}

// The tile count is the face count clamped to 6 times the tiles per face clamped to 4. For
// example, 3 faces of 2 tiles give 6, 255 faces of 1 give 6, 6 of 9 give 24, and a zero on either
// side gives no tiles and a null face array.
TEST_F(RendererTest, CubeMapTakesAtMostSixFacesOfFourTiles)
{
    const struct {
        uint8_t faces, tiles;
        uint32_t expected;
    } cases[] = { { 6, 1, 6 }, { 3, 2, 6 }, { 255, 1, 6 }, { 6, 9, 24 }, { 255, 255, 24 }, { 0, 4, 0 },
        { 6, 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.faces) << " faces of " << int(c.tiles));
        KVR::CubeMapRenderer cube;
        cube.create(cubeRecord(c.faces, c.tiles));
        const auto& data = cube.getFaceData();
        ASSERT_EQ(data.tileCount, c.expected);
        EXPECT_EQ(data.tileFaces == nullptr, c.expected == 0);
        // perFace repeats the clamp to 4 so that tile i can be traced back to its slot: face label
        // 5 - i / perFace and tile index i % perFace.
        const uint32_t perFace = c.tiles > 4 ? 4 : c.tiles;
        for (uint32_t i = 0; i < data.tileCount; ++i) {
            EXPECT_EQ(data.tileFaces[i], int32_t(5 - i / perFace));
            EXPECT_EQ(data.tileSources[4 * i + 1], float(i % perFace));
            EXPECT_EQ(data.tileTargets[4 * i + 2], 1.0f);
        }
        cube.destroy();
        // destroy must leave no tiles behind.
        EXPECT_EQ(cube.getFaceData().tileCount, 0u);
    }
}

// The orientation is the forward direction after the record's angles. Zero angles look along +z, a
// 90-degree yaw turns it to -x, a 90-degree pitch turns it to +y, and roll about the forward axis
// leaves it unchanged.
TEST_F(RendererTest, CubeMapOrientationFromYawPitchAndRoll)
{
    const struct {
        float yaw, pitch, roll;
        float x, y, z;
    } cases[]
        = { { 0, 0, 0, 0, 0, 1 }, { 90, 0, 0, -1, 0, 0 }, { 0, 0, 45, 0, 0, 1 }, { 0, 90, 0, 0, 1, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch << " " << c.roll);
        KVR::CubeMapRenderer cube;
        cube.create(cubeRecord(6, 1, c.yaw, c.pitch, c.roll));
        const float* o = cube.getFaceData().orientation;
        EXPECT_NEAR(o[0], c.x, 1e-6);
        EXPECT_NEAR(o[1], c.y, 1e-6);
        EXPECT_NEAR(o[2], c.z, 1e-6);
        cube.destroy();
    }
}

} // namespace
