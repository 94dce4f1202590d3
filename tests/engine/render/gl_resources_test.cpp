// OpenGL resource objects checked by reading back what OpenGL holds: texture levels, reflected
// shader inputs and uniform values, frame buffers and their attachments.
#include "gl_fixtures.h"

#include <kvr/FNVHash.h>

#include <numeric>

namespace {

using KVR::GenericHandle;
using KVR::TextureFormat;
using kvrtest::GLCallCounter;
using kvrtest::glInteger;

// Helpers that read back what OpenGL itself holds, so the tests don't depend on what the engine
// reports about its objects.
class GLResources : public kvrtest::GLContextTest {
protected:
    // RGBA bytes of one level of a 2D texture, read through a frame buffer of the test's own.
    std::vector<uint8_t> readLevel(GLuint texture, int level, int width, int height)
    {
        // The level is attached to a temporary frame buffer and read from there. Afterwards the
        // host frame buffer is bound, whatever was bound before. width and height should be the
        // level's own size.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        std::vector<uint8_t> pixels = kvrtest::readPixels(0, 0, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, m_host.framebuffer());
        glDeleteFramebuffers(1, &fbo);
        return pixels;
    }
    static GLint levelParameter(GLuint texture, int level, GLenum name)
    {
        GLint value = 0;
        // Binds on the active texture unit and leaves GL_TEXTURE_2D bound to 0 there.
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
        glBindTexture(GL_TEXTURE_2D, 0);
        return value;
    }
    static KVR::TextureDesc rgba(
        uint16_t width, uint16_t height, uint8_t mipLevels, const std::vector<uint8_t>& data)
    {
        KVR::TextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.mipLevels = mipLevels;
        desc.format = TextureFormat::RGBA8;
        // Empty data gives a null pointer and size 0, so the engine gets no image.
        desc.data = data.empty() ? nullptr : data.data();
        desc.size = data.size();
        return desc;
    }
};

// Each case lists the whole chain down to 1x1: 64+16+4 = 84 bytes for 4x4, and 64+16+8+4 = 92
// bytes for 8x2.
TEST_F(GLResources, ExplicitMipLevelsAreUploadedLevelByLevel)
{
    struct Case {
        uint16_t width, height;
        std::vector<std::pair<int, int>> levels;
    } const cases[] = {
        { 4, 4, { { 4, 4 }, { 2, 2 }, { 1, 1 } } }, // 64 + 16 + 4 bytes
        { 8, 2, { { 8, 2 }, { 4, 1 }, { 2, 1 }, { 1, 1 } } }, // a side stops at 1 while the other halves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        size_t bytes = 0;
        for (auto [w, h] : c.levels)
            bytes += size_t(w) * h * 4;
        std::vector<uint8_t> data(bytes);
        // Every byte differs (1 to 92 at most), so a level read from the wrong offset shows up as
        // a mismatch.
        std::iota(data.begin(), data.end(), uint8_t(1));
        // The descriptor counts the levels after the base, while getMipLevels counts all of them:
        // 2 here for 4x4, against 3 levels.
        const auto levels = uint8_t(c.levels.size() - 1);

        // One byte short of the chain. The engine must refuse it before it generates a texture
        // name.
        std::vector<uint8_t> short_(data.begin(), data.end() - 1);
        GLCallCounter::reset();
        EXPECT_FALSE(m_context->createTexture2D(handle(1), rgba(c.width, c.height, levels, short_)));
        EXPECT_EQ(GLCallCounter::count("glGenTextures"), 0u) << "refused before anything is made";

        ASSERT_TRUE(m_context->createTexture2D(handle(1), rgba(c.width, c.height, levels, data)));
        const KVR::TextureGL& texture = *m_context->texture(handle(1));
        EXPECT_EQ(texture.getMipLevels(), c.levels.size());
        size_t offset = 0;
        for (size_t l = 0; l < c.levels.size(); ++l) {
            const auto [w, h] = c.levels[l];
            // Each level's bytes follow the previous level's. In the 4x4 case, level 1 starts at
            // 64 and level 2 at 80.
            const std::vector<uint8_t> expected(
                data.begin() + long(offset), data.begin() + long(offset) + w * h * 4);
            EXPECT_EQ(readLevel(texture.getHandle(), int(l), w, h), expected) << "level " << l;
            offset += size_t(w) * h * 4;
        }
        // Freed so the next case can use handle(1) again.
        m_context->destroyTexture(handle(1));
    }
}

TEST_F(GLResources, NullDataGivesStorageForEveryLevel)
{
    // Four levels after the base give 5 levels, each side halved and clamped at 1: 16x8, 8x4, 4x2,
    // 2x1, 1x1.
    ASSERT_TRUE(m_context->createTexture2D(handle(1), rgba(16, 8, 4, {})));
    const GLuint name = m_context->texture(handle(1))->getHandle();
    for (int l = 0; l <= 4; ++l) {
        EXPECT_EQ(levelParameter(name, l, GL_TEXTURE_WIDTH), std::max(1, 16 >> l)) << l;
        EXPECT_EQ(levelParameter(name, l, GL_TEXTURE_HEIGHT), std::max(1, 8 >> l)) << l;
    }
    // Levels past a full chain are not asked of OpenGL, and the count fits its 8 bits.
    ASSERT_TRUE(m_context->createTexture2D(handle(2), rgba(4, 4, 255, {})));
    // A 4x4 chain stops at 4, 2 and 1, however many levels are asked for.
    EXPECT_EQ(m_context->texture(handle(2))->getMipLevels(), 3);
}

TEST_F(GLResources, GeneratedMipmapsAverageTheBaseLevel)
{
    std::vector<uint8_t> base(256 * 128 * 4);
    for (size_t i = 0; i < base.size(); i += 4) {
        base[i] = 200;
        base[i + 1] = 100;
        base[i + 2] = 50;
        base[i + 3] = 255;
    }
    // With mipLevels 0 and generation on, a 256x128 base gives 9 levels (256 down to 1). The 1x1
    // top of a one-colour image must keep that colour.
    KVR::TextureDesc desc = rgba(256, 128, 0, base);
    desc.generateMipmaps = true;
    ASSERT_TRUE(m_context->createTexture2D(handle(1), desc));
    EXPECT_EQ(m_context->texture(handle(1))->getMipLevels(), 9);
    EXPECT_EQ(readLevel(m_context->texture(handle(1))->getHandle(), 8, 1, 1),
        (std::vector<uint8_t> { 200, 100, 50, 255 }));

    // Each texel has a different channel set. Averaging gives red 100/4 = 25, green 200/4 = 50 and
    // blue 40/4 = 10, with 1 allowed for driver rounding.
    const std::vector<uint8_t> four = { 0, 0, 0, 255, 100, 0, 0, 255, 0, 200, 0, 255, 0, 0, 40, 255 };
    desc = rgba(2, 2, 0, four);
    desc.generateMipmaps = true;
    ASSERT_TRUE(m_context->createTexture2D(handle(2), desc));
    const std::vector<uint8_t> top = readLevel(m_context->texture(handle(2))->getHandle(), 1, 1, 1);
    EXPECT_NEAR(top[0], 25, 1);
    EXPECT_NEAR(top[1], 50, 1);
    EXPECT_NEAR(top[2], 10, 1);
}

TEST_F(GLResources, UploadsReadExactlyTheBytesGiven)
{
    // Rows of 3 bytes: OpenGL's default row alignment of 4 would read past the data.
    const std::vector<uint8_t> rows = { 10, 20, 30, 40, 50, 60, 70, 80, 90 };
    KVR::TextureDesc desc;
    desc.width = desc.height = 3;
    desc.format = TextureFormat::R8;
    desc.data = rows.data();
    desc.size = rows.size();
    ASSERT_TRUE(m_context->createTexture2D(handle(1), desc));
    const std::vector<uint8_t> pixels = readLevel(m_context->texture(handle(1))->getHandle(), 0, 3, 3);
    // The R8 value appears as the red byte of each RGBA pixel read back. Upload and readback both
    // start at the bottom row, so source order is kept.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixels[size_t(i) * 4], 10 * (i + 1)) << i;
    // 4 is OpenGL's initial value, so the engine must have put it back after its own change.
    EXPECT_EQ(glInteger(GL_UNPACK_ALIGNMENT), 4) << "the host's unpack state is restored";

    // R16F is uploaded from 32-bit floats, so 2x2 needs 16 bytes, not the 8 its bit depth suggests.
    const float values[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    desc.width = desc.height = 2;
    desc.format = TextureFormat::R16F;
    desc.data = values;
    // 8 bytes is 2x2 at 16 bits per value, and it is refused.
    desc.size = 8;
    EXPECT_FALSE(m_context->createTexture2D(handle(2), desc));
    desc.size = sizeof(values);
    EXPECT_TRUE(m_context->createTexture2D(handle(2), desc));

    // A width or height of 0 is refused before OpenGL is asked.
    GLCallCounter::reset();
    desc.width = 0;
    EXPECT_FALSE(m_context->createTexture2D(handle(3), desc));
    desc.width = 2;
    desc.height = 0;
    // With data also null, the zero height is the only reason left for refusal. Neither refusal
    // may make any OpenGL call.
    desc.data = nullptr;
    EXPECT_FALSE(m_context->createTexture2D(handle(3), desc));
    EXPECT_EQ(GLCallCounter::total(), 0u);
}

// The host's texture sits on unit 2. If the engine left another unit active, or left another
// texture bound on unit 2, the binding read below would differ. Cleanup leaves unit 2 active.
TEST_F(GLResources, TextureCreationLeavesTheHostBindingAlone)
{
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    ASSERT_TRUE(m_context->createTexture2D(handle(1), rgba(4, 4, 0, {})));
    m_context->setSamplerState(handle(1), KVR::SamplerState());
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), hostTexture);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &hostTexture);
}

// Uniform values set through the context, read back from the program.
TEST_F(GLResources, ReflectsAttributesAndUploadsEveryUniformType)
{
    // The loop over uWeights and the use of gl_VertexID keep every uniform active. The GLSL
    // compiler may drop an unused uniform, and it then has no location.
    const char* vertex = "#version 150\n"
                         "in vec3 aPosition;\n"
                         "in vec2 aTexCoord;\n"
                         "uniform mat4 uMVP;\n"
                         "uniform float uWeights[8];\n"
                         "out vec2 vTexCoord;\n"
                         "void main() {\n"
                         "  float w = float(gl_VertexID);\n"
                         "  for (int i = 0; i < 8; ++i) w += uWeights[i];\n"
                         "  vTexCoord = aTexCoord * w;\n"
                         "  gl_Position = uMVP * vec4(aPosition, 1.0);\n"
                         "}\n";
    // Each uniform and sampler feeds fragColor, for the same reason.
    const char* fragment
        = "#version 150\n"
          "in vec2 vTexCoord;\n"
          "uniform float uF; uniform vec2 uV2; uniform vec3 uV3; uniform vec4 uV4;\n"
          "uniform int uI; uniform ivec2 uI2; uniform ivec3 uI3; uniform ivec4 uI4;\n"
          "uniform bool uB; uniform mat2 uM2; uniform mat3 uM3;\n"
          "uniform sampler2D uSource; uniform sampler2DRect uSourceY; uniform samplerCube uCube;\n"
          "out vec4 fragColor;\n"
          "void main() {\n"
          "  vec4 s = texture(uSource, vTexCoord) + texture(uSourceY, vTexCoord)\n"
          "         + texture(uCube, vec3(vTexCoord, 1.0));\n"
          "  float i = float(uI + uI2.x + uI3.y + uI4.w) + (uB ? 1.0 : 0.0);\n"
          "  fragColor = s + vec4(uF, uV2, 0.0) * i + vec4(uV3, 1.0) + uV4\n"
          "            + vec4((uM2 * vTexCoord), (uM3 * vec3(vTexCoord, 1.0)).xy);\n"
          "}\n";
    ASSERT_TRUE(m_context->createShader(handle(1), vertex, fragment));
    KVR::ShaderGL& shader = *m_context->shader(handle(1));
    EXPECT_EQ(shader.getAttributes().getSize(), 2u) << "gl_VertexID is not recorded";
    ASSERT_NE(shader.getAttribute(KVR::FNVHash()("aPosition")), nullptr);
    ASSERT_NE(shader.getAttribute(KVR::FNVHash()("aTexCoord")), nullptr);
    EXPECT_EQ(shader.getAttribute(KVR::FNVHash()("gl_VertexID")), nullptr);
    // The values below are set with this program bound.
    m_context->bindShader(handle(1));

    using T = KVR::ShaderConstantType;
    const GLuint program = shader.getHandle();
    struct Case {
        const char* name;
        T::Enum type;
        uint32_t count;
        // count is the array length. Samplers, bools and integers take ints, and a sampler's value
        // is its texture unit.
        std::vector<float> floats; // floats, or integers when ints is set
        std::vector<GLint> ints;
    } const cases[] = {
        { "uF", T::Float, 1, { 0.5f }, {} },
        { "uV2", T::Float2, 1, { 1, 2 }, {} },
        { "uV3", T::Float3, 1, { 1, 2, 3 }, {} },
        { "uV4", T::Float4, 1, { 1, 2, 3, 4 }, {} },
        { "uM2", T::Matrix2, 1, { 1, 2, 3, 4 }, {} },
        { "uM3", T::Matrix3, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, {} },
        { "uMVP", T::Matrix4, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }, {} },
        { "uWeights", T::Float, 8, { 1, 2, 3, 4, 5, 6, 7, 8 }, {} },
        { "uI", T::Int, 1, {}, { -3 } },
        { "uI2", T::Int2, 1, {}, { 1, 2 } },
        { "uI3", T::Int3, 1, {}, { 1, 2, 3 } },
        { "uI4", T::Int4, 1, {}, { 1, 2, 3, 4 } },
        { "uB", T::Bool, 1, {}, { 1 } },
        { "uSource", T::Sampler2D, 1, {}, { 3 } },
        { "uSourceY", T::Sampler2D, 1, {}, { 1 } },
        { "uCube", T::SamplerCube, 1, {}, { 4 } },
    };
    // Each case gets its own constant handle, counting up from 1.
    uint32_t slot = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_context->createShaderConstant(handle(slot), c.name, c.type));
        const void* data = c.ints.empty() ? static_cast<const void*>(c.floats.data()) : c.ints.data();
        // The shader's own setter and the context's constant are given the same values, so the
        // values read back must be these.
        EXPECT_TRUE(shader.setUniform(c.type, KVR::FNVHash()(c.name), data, c.count));
        m_context->setShaderConstant(handle(slot), data, c.count);
        ++slot;
        const size_t values = c.ints.empty() ? c.floats.size() : c.ints.size();
        // Values per element: uWeights has 8/8 = 1, uMVP has 16/1 = 16.
        const size_t perElement = values / c.count;
        for (uint32_t e = 0; e < c.count; ++e) {
            // Array elements are looked up one at a time, as "uWeights[3]".
            const std::string element
                = c.count > 1 ? std::string(c.name) + "[" + std::to_string(e) + "]" : c.name;
            const GLint location = glGetUniformLocation(program, element.c_str());
            ASSERT_GE(location, 0);
            if (c.ints.empty()) {
                // Room for the largest type (mat4, 16 floats), then trimmed to one element for the
                // comparison.
                std::vector<float> back(16);
                glGetUniformfv(program, location, back.data());
                back.resize(perElement);
                EXPECT_EQ(back,
                    std::vector<float>(c.floats.begin() + long(e * perElement),
                        c.floats.begin() + long((e + 1) * perElement)));
            } else {
                std::vector<GLint> back(4);
                glGetUniformiv(program, location, back.data());
                back.resize(perElement);
                // Every integer case has count 1, so the whole ints vector is the single element.
                EXPECT_EQ(back, c.ints);
            }
        }
    }

    const float nine[9] = {};
    // uWeights holds 8 floats, so 9 is refused. The next two calls give the wrong type for uSource
    // and a name the program does not have.
    EXPECT_FALSE(shader.setUniform(T::Float, KVR::FNVHash()("uWeights"), nine, 9))
        << "more than the array holds";
    EXPECT_FALSE(shader.setUniform(T::Sampler3D, KVR::FNVHash()("uSource"), nine, 1)) << "type 16";
    EXPECT_FALSE(shader.setUniform(T::Float, KVR::FNVHash()("uMissing"), nine, 1));
}

TEST_F(GLResources, AFailedShaderLeavesNoOpenGLObjectBehind)
{
    // The missing semicolon stops the compile. outVec2 and inVec3 compile but declare vX with
    // different types, so linking fails.
    const char* brokenVertex = "#version 150\nvoid main() { gl_Position = vec4(1.0) }\n";
    const char* outVec2
        = "#version 150\nout vec2 vX;\nvoid main() { vX = vec2(0.0); gl_Position = vec4(0.0); }\n";
    const char* inVec3 = "#version 150\nin vec3 vX;\nout vec4 c;\nvoid main() { c = vec4(vX, 1.0); }\n";
    struct Case {
        const char* what;
        const char* vertex;
        const char* fragment;
    } const cases[] = {
        { "vertex does not compile", brokenVertex, kvrtest::kFlatFragmentShader },
        { "fragment does not compile", kvrtest::kFlatVertexShader,
            "#version 150\nvoid main() { nonsense; }\n" },
        { "stages do not link", outVec2, inVec3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GLCallCounter::reset();
        // After each failure the slot holds handle 0, every program made has been deleted, and no
        // program or shader object answers to names 1 to 63.
        EXPECT_FALSE(m_context->createShader(handle(1), c.vertex, c.fragment));
        EXPECT_EQ(m_context->shader(handle(1))->getHandle(), 0u);
        EXPECT_EQ(GLCallCounter::count("glCreateProgram"), GLCallCounter::count("glDeleteProgram"));
        for (GLuint name = 1; name < 64; ++name) {
            EXPECT_FALSE(glIsProgram(name)) << name;
            EXPECT_FALSE(glIsShader(name)) << name;
        }
    }
}

TEST_F(GLResources, UniformsBeyondThirtyTwoAreNotRecorded)
{
    std::string fragment = "#version 150\nout vec4 c;\n";
    std::string sum = "0.0";
    // All 40 uniforms are summed into c, so all of them stay active. Only 32 may be recorded.
    for (int i = 0; i < 40; ++i) {
        fragment += "uniform float u" + std::to_string(i) + ";\n";
        sum += " + u" + std::to_string(i);
    }
    fragment += "void main() { c = vec4(" + sum + "); }\n";
    ASSERT_TRUE(m_context->createShader(handle(1), kvrtest::kFlatVertexShader, fragment.c_str()));
    EXPECT_EQ(m_context->shader(handle(1))->getUniforms().getSize(), 32u);
}

TEST_F(GLResources, TargetsFromFormatsOwnTheirAttachments)
{
    using Kind = KVR::RenderTargetGL::AttachmentKind;
    struct Case {
        TextureFormat::Enum color, depth;
        std::vector<Kind> kinds;
        // When nothing is attached at a point, OpenGL reports GL_NONE as its object type. D24S8
        // puts one renderbuffer at both points, and D24 puts one at the depth point only.
        GLenum depthPoint, stencilPoint; // object type at each point
    } const cases[] = {
        { TextureFormat::RGBA8, TextureFormat::D24S8, { Kind::ColorTexture, Kind::DepthStencil },
            GL_RENDERBUFFER, GL_RENDERBUFFER },
        { TextureFormat::RGBA8, TextureFormat::None, { Kind::ColorTexture }, GL_NONE, GL_NONE },
        { TextureFormat::None, TextureFormat::D24, { Kind::Depth }, GL_RENDERBUFFER, GL_NONE },
    };
    // The texture binding found before is compared after each creation.
    const GLint texture2D = glInteger(GL_TEXTURE_BINDING_2D);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.color << "/" << c.depth);
        ASSERT_TRUE(m_context->createRenderTarget(handle(1), c.color, c.depth, 16, 8, 0, 0));
        EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer()) << "bindings are restored";
        EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), texture2D);
        const KVR::RenderTargetGL& target = *m_context->renderTarget(handle(1));
        ASSERT_EQ(target.getAttachmentCount(), c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i)
            EXPECT_EQ(target.getAttachment(uint32_t(i)).kind, c.kinds[i]);

        glBindFramebuffer(GL_FRAMEBUFFER, target.getHandle());
        GLint type = 0;
        glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(GLenum(type), c.depthPoint);
        glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(GLenum(type), c.stencilPoint);
        glBindFramebuffer(GL_FRAMEBUFFER, m_host.framebuffer());

        // The names are taken before destruction. Attachment 0 is the colour texture when there is
        // colour, else the depth renderbuffer.
        const GLuint names[] = { target.getHandle(), target.getAttachment(0).name };
        m_context->destroyRenderTarget(handle(1));
        EXPECT_FALSE(glIsFramebuffer(names[0]));
        EXPECT_FALSE(c.color != TextureFormat::None ? glIsTexture(names[1]) : glIsRenderbuffer(names[1]));
    }
}

TEST_F(GLResources, IncompleteTargetsLeaveNothingBehind)
{
    const GLint renderbuffer = glInteger(GL_RENDERBUFFER_BINDING);
    // No attachment, or attachments of no size, are incomplete; a colour format as depth is refused.
    struct Case {
        TextureFormat::Enum color, depth;
        uint16_t width;
    } const cases[] = {
        { TextureFormat::None, TextureFormat::None, 16 },
        { TextureFormat::RGBA8, TextureFormat::D24S8, 0 },
        { TextureFormat::RGBA8, TextureFormat::RGBA8, 16 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.color << "/" << c.depth << " " << c.width);
        // Each case starts from zero, so equal generate and delete counts show that everything
        // made was freed.
        GLCallCounter::reset();
        EXPECT_FALSE(m_context->createRenderTarget(handle(1), c.color, c.depth, c.width, 8, 0, 0));
        // Errors raised by the refused creation are discarded here, since TearDown fails on any
        // error left.
        kvrtest::GLHost::takeErrors();
        EXPECT_EQ(GLCallCounter::count("glGenFramebuffers"), GLCallCounter::count("glDeleteFramebuffers"));
        EXPECT_EQ(GLCallCounter::count("glGenTextures"), GLCallCounter::count("glDeleteTextures"));
        EXPECT_EQ(GLCallCounter::count("glGenRenderbuffers"), GLCallCounter::count("glDeleteRenderbuffers"));
        EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer());
        EXPECT_EQ(glInteger(GL_RENDERBUFFER_BINDING), renderbuffer);
        // A refused target leaves its slot with handle 0.
        EXPECT_EQ(m_context->renderTarget(handle(1))->getHandle(), 0u);
    }
}

TEST_F(GLResources, TargetFromTexturesDrawsIntoItsColourAttachmentsOnly)
{
    ASSERT_TRUE(m_context->createTexture2D(handle(1), rgba(16, 8, 0, {})));
    KVR::TextureDesc depth = rgba(16, 8, 0, {});
    depth.format = TextureFormat::D24S8;
    ASSERT_TRUE(m_context->createTexture2D(handle(2), depth));
    const GenericHandle textures[] = { handle(1), handle(2) };
    // Built from a colour texture and a D24S8 texture. The kinds and the width come from those
    // textures.
    ASSERT_TRUE(m_context->createRenderTarget(handle(1), textures, 2, 0));
    const KVR::RenderTargetGL& target = *m_context->renderTarget(handle(1));
    EXPECT_EQ(target.getAttachment(0).kind, KVR::RenderTargetGL::ColorTexture);
    EXPECT_EQ(target.getAttachment(1).kind, KVR::RenderTargetGL::DepthStencil);
    EXPECT_EQ(target.getWidth(), 16);
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer());

    m_context->bindRenderTarget(handle(1));
    // Only the colour attachment is a draw buffer; the depth texture is not.
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER0), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(glInteger(GL_DRAW_BUFFER1), GL_NONE);
    // The packed value is written high byte first, as bytes 0x10, 0x20, 0x30, 0x40.
    m_context->clearColor(0x10203040u);
    m_context->bindRenderTarget(GenericHandle::Invalid);
    EXPECT_EQ(readLevel(m_context->texture(handle(1))->getHandle(), 0, 1, 1),
        (std::vector<uint8_t> { 0x10, 0x20, 0x30, 0x40 }));

    m_context->destroyRenderTarget(handle(1));
    EXPECT_TRUE(glIsTexture(m_context->texture(handle(1))->getHandle()))
        << "the textures keep their own handles";
}

TEST_F(GLResources, IncompleteTargetFromTexturesIsRefusedAndUnbound)
{
    KVR::TextureDesc compressed = rgba(16, 8, 0, {});
    // A compressed format with no image cannot serve as a colour attachment, so the frame buffer
    // is incomplete. The engine must delete the one frame buffer it made and rebind the host's.
    compressed.format = TextureFormat::RGB_DXT1; // made without an image
    ASSERT_TRUE(m_context->createTexture2D(handle(1), compressed));
    const GenericHandle textures[] = { handle(1) };
    GLCallCounter::reset();
    EXPECT_FALSE(m_context->createRenderTarget(handle(1), textures, 1, 0));
    EXPECT_EQ(GLCallCounter::count("glDeleteFramebuffers"), 1u);
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer());

    // The same texture repeated 33 times is also refused.
    std::vector<GenericHandle> many(33, handle(1));
    EXPECT_FALSE(m_context->createRenderTarget(handle(1), many.data(), 33, 0));
}

} // namespace
