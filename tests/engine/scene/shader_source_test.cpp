// Every program the renderers compose starts with "#version 150" and builds on a core-profile
// context, for every frame format and lens; drivers stricter than Mesa refuse sources without it.
#include "engine/core/test_allocator.h"
#include "engine/render/gl_fixtures.h"

#include "CameraRenderer.h"
#include "CubeMapRenderer.h"
#include "IdentityRenderer.h"
#include "PanoramaShader.h"
#include "ShaderSource.h"
#include "WaterMarkRenderer.h"

#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A program to check: the label names it in the trace, compose fills vertex and fragment text, and
// builds says whether the backend is expected to accept the result.
struct Composer {
    std::string label;
    std::function<bool(KVR::ShaderText&, KVR::ShaderText&)> compose;
    bool builds = true;
};

std::vector<Composer> everyProgram()
{
    std::vector<Composer> programs;
    const int formats[] = { -1, 1, 2, 3, 4, 5 };
    // Each format yields two panorama programs, one cube, five camera lenses and two identity
    // types, ten in all. Six formats give 60 programs, and the watermark makes 61.
    for (int format : formats) {
        const std::string f = " format " + std::to_string(format);
        for (bool wrap : { false, true }) {
            programs.push_back({ std::string("panorama") + (wrap ? " wrapping" : "") + f,
                [=](KVR::ShaderText& v, KVR::ShaderText& s) {
                    return KVR::PanoramaShader::composeSources(format, wrap, v, s);
                } });
        }
        programs.push_back({ "cube" + f, [=](KVR::ShaderText& v, KVR::ShaderText& s) {
                                return KVR::CubeMapRenderer::Shader::composeSources(format, v, s);
                            } });
        for (int lens = -1; lens <= 3; ++lens) {
            // Without a lens there is no mapping function: such a camera cannot be made.
            programs.push_back({ "camera lens " + std::to_string(lens) + f,
                [=](KVR::ShaderText& v, KVR::ShaderText& s) {
                    return KVR::CameraRenderer::Shader::composeSources(format, lens, v, s);
                },
                lens >= 0 });
        }
        for (int type : { 0, 1 }) {
            programs.push_back(
                { "identity type " + std::to_string(type) + f, [=](KVR::ShaderText& v, KVR::ShaderText& s) {
                     return KVR::IdentityRenderer::Shader::composeSources(type, format, v, s);
                 } });
        }
    }
    programs.push_back({ "watermark", [](KVR::ShaderText& v, KVR::ShaderText& s) {
                            return KVR::WaterMarkRenderer::composeSources(v, s);
                        } });
    return programs;
}

class ShaderSources : public kvrtest::GLBackendTest { };

TEST_F(ShaderSources, EveryComposedSourceStartsWithTheVersionAndBuilds)
{
    for (const Composer& program : everyProgram()) {
        SCOPED_TRACE(program.label);
        KVR::ShaderText vertex, fragment;
        ASSERT_TRUE(program.compose(vertex, fragment));
        // 13 is the length of "#version 150\n", so both sources must open with exactly that line.
        EXPECT_EQ(std::strncmp(vertex.getData(), "#version 150\n", 13), 0);
        EXPECT_EQ(std::strncmp(fragment.getData(), "#version 150\n", 13), 0);
        const KVR::ShaderID shader = KVR::RenderBackend::createShader(vertex.getData(), fragment.getData());
        // The handle is valid exactly when the program is expected to build.
        EXPECT_EQ(shader != KVR::ShaderID::Invalid, program.builds);
        KVR::RenderBackend::destroyShader(shader);
    }
}

TEST_F(ShaderSources, FormatDefineFollowsTheVersionAndUnknownFormatsHaveNone)
{
    KVR::ShaderText vertex, fragment;
    // Format 5 must put its NV12 and ST-matrix defines right after the version line.
    ASSERT_TRUE(KVR::PanoramaShader::composeSources(5, false, vertex, fragment));
    EXPECT_EQ(std::strncmp(
                  fragment.getData(), "#version 150\n#define TEXTURE_NV12\n#define ENABLE_ST_MATRIX\n", 58),
        0);
    ASSERT_TRUE(KVR::IdentityRenderer::Shader::composeSources(0, 3, vertex, fragment));
    // Identity type 0 with format 3 must carry no TEXTURE_ define anywhere.
    EXPECT_EQ(std::strstr(fragment.getData(), "#define TEXTURE_"), nullptr);
    // Camera lens 0 with format 4 puts the YUV 4:2:0 define before the lens-map define.
    ASSERT_TRUE(KVR::CameraRenderer::Shader::composeSources(4, 0, vertex, fragment));
    EXPECT_EQ(std::strncmp(
                  fragment.getData(), "#version 150\n#define TEXTURE_YUV_420\n#define LENSMAP_TEXTURE\n", 60),
        0);
}

// A program the backend refuses (here: its shader pool is full) leaves no constant handle
// behind; renderers rebuild their program on every metadata change.
TEST(ShaderPrograms, ARefusedProgramTakesNoConstants)
{
    kvrtest::CountingAllocator allocator;
    KVR::MemorySystem::Create(&allocator, 0);
    KVR::RenderBackendParameters parameters;
    ASSERT_TRUE(KVR::RenderBackend::create(KVR::RendererType::Null, parameters));
    std::vector<KVR::ShaderID> shaders;
    // Shaders are created until the pool refuses one. The handles are kept so the pool stays full.
    for (KVR::ShaderID s = KVR::RenderBackend::createShader("v", "f"); s != KVR::ShaderID::Invalid;
         s = KVR::RenderBackend::createShader("v", "f"))
        shaders.push_back(s);

    const KVR::ShaderText vertex("v"), fragment("f");
    KVR::PlaneSamplers samplers;
    KVR::ShaderConstantID mvp, st, rect;
    auto build = [&] {
        return KVR::createProgram(vertex, fragment, &samplers,
            { { &mvp, "uMVP", KVR::ShaderConstantType::Matrix4 }, { &st, "uST", KVR::ShaderConstantType::Matrix4 },
                { &rect, "uTextureRect", KVR::ShaderConstantType::Float4 } });
    };
    // Eight constants a build: far more builds than the constant pool has slots.
    for (int i = 0; i < 300; ++i) {
        KVR::ShaderID program = build();
        ASSERT_EQ(program, KVR::ShaderID::Invalid);
        // destroyProgram is run after each refused build, as renderers do before rebuilding.
        KVR::destroyProgram(program, &samplers, { &mvp, &st, &rect });
    }
    // With room for the program again, it gets all its constants.
    KVR::RenderBackend::destroyShader(shaders.back());
    shaders.pop_back();
    KVR::ShaderID program = build();
    ASSERT_NE(program, KVR::ShaderID::Invalid);
    for (KVR::ShaderConstantID c :
        { mvp, st, rect, samplers.source, samplers.y, samplers.u, samplers.v, samplers.uv })
        EXPECT_NE(c, KVR::ShaderConstantID::Invalid);
    KVR::destroyProgram(program, &samplers, { &mvp, &st, &rect });
    // destroyProgram sets the handles it releases back to Invalid.
    EXPECT_EQ(mvp, KVR::ShaderConstantID::Invalid);

    // The remaining shaders go before the backend and the memory system are destroyed.
    for (KVR::ShaderID s : shaders)
        KVR::RenderBackend::destroyShader(s);
    KVR::RenderBackend::destroy();
    KVR::MemorySystem::Destroy();
}

} // namespace
