// The whole backend on OpenGL: clears, the default frame buffer, and decoded NV12 pictures in
// wrapped rectangle planes drawn 1:1 and compared with ffmpeg's own conversion.
#include "gl_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using KVR::RenderBackend;
using kvrtest::glInteger;

// Takes its GL context and host from kvrtest::GLBackendTest.
class GLBackend : public kvrtest::GLBackendTest { };

TEST_F(GLBackend, ClearColourIsClampedAndPackedRedFirst)
{
    // 1.5 clamps to 255 and -0.2 to 0, while 0.5 reads back as 127; the bytes come red, green,
    // blue, alpha.
    RenderBackend::clearColor(1.5f, -0.2f, 0.5f, 1.0f);
    EXPECT_EQ(kvrtest::readPixels(3, 3, 1, 1), (std::vector<uint8_t> { 255, 0, 127, 255 }));
}

TEST_F(GLBackend, UnbindingTheTargetReturnsToTheHostFramebufferAndItsSize)
{
    // A 16 × 8 target, smaller than the host, so a viewport left at the target's size would show
    // in the checks below.
    const KVR::RenderTargetID target
        = RenderBackend::createRenderTarget(KVR::TextureFormat::RGBA8, KVR::TextureFormat::D24S8, 16, 8);
    ASSERT_NE(target, KVR::RenderTargetID::Invalid);
    RenderBackend::bindRenderTarget(target);
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), RenderBackend::getNativeRenderTargetHandle(target));
    RenderBackend::unbindRenderTarget();
    // Unbinding goes to the host's own frame buffer, not necessarily 0, and restores the host's
    // full viewport.
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer());
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kvrtest::GLHost::Width);
    EXPECT_EQ(viewport[3], kvrtest::GLHost::Height);
    RenderBackend::destroyRenderTarget(target);
}

// Mode 0: the picture's colour by the renderers' NV12 formula; mode 1: the plane samples themselves.
const char* const kPlaneVertexShader = "#version 150\n"
                                       "in vec2 aPosition;\n"
                                       "void main() { gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
const char* const kPlaneFragmentShader
    = "#version 150\n"
      "uniform sampler2DRect uSourceY;\n"
      "uniform sampler2DRect uSourceUV;\n"
      "uniform int uMode;\n"
      "out vec4 fragColor;\n"
      "void main() {\n"
      "  float Y = texture(uSourceY, gl_FragCoord.xy).r;\n"
      "  vec2 UV = texture(uSourceUV, gl_FragCoord.xy * 0.5).rg;\n"
      "  if (uMode == 1) { fragColor = vec4(Y, UV, 1.0); return; }\n"
      "  float y = Y - 16.0 / 255.0;\n"
      "  float u = UV.r - 0.5;\n"
      "  float v = UV.g - 0.5;\n"
      "  fragColor = vec4(1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v,\n"
      "                   1.164 * y + 2.017 * u, 1.0);\n"
      "}\n";

// The directory comes from VEXO_TEST_MEDIA, else build/media. A file that cannot be opened yields
// an empty vector, which the size checks in the test catch.
std::vector<uint8_t> readMedia(const std::string& name)
{
    const char* dir = std::getenv("VEXO_TEST_MEDIA");
    std::ifstream file(std::string(dir ? dir : "build/media") + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Planes as the video decoder makes them: rectangle textures, luma R8 w x h, chroma RG8 w/2 x h/2,
// wrapped as engine textures; an eye-sized target of the host's, wrapped too.
class NV12Picture : public GLBackend {
protected:
    static constexpr int W = 2048;
    static constexpr int H = 1024;

    void SetUp() override
    {
        GLBackend::SetUp();
        // Stops when the base SetUp failed fatally, before any GL object is made.
        if (HasFatalFailure())
            return;
        // These wrap GL textures held by m_video rather than making new ones; TearDown checks that
        // the GL texture still exists after the engine has destroyed its wrapper.
        m_luma = RenderBackend::createNativeTexture2D(KVR::NativeTextureDesc {
            KVR::TextureType::TextureRectangle, W, H, KVR::TextureFormat::R8, &m_video.planes[0] });
        m_chroma = RenderBackend::createNativeTexture2D(KVR::NativeTextureDesc {
            KVR::TextureType::TextureRectangle, W / 2, H / 2, KVR::TextureFormat::RG8, &m_video.planes[1] });
        ASSERT_NE(m_luma, KVR::TextureID::Invalid);
        ASSERT_NE(m_chroma, KVR::TextureID::Invalid);
        // The eye target wraps the frame buffer m_video made, at the picture's full size.
        m_target
            = RenderBackend::createNativeRenderTarget(KVR::NativeRenderTargetDesc { W, H, &m_video.eye });
        ASSERT_NE(m_target, KVR::RenderTargetID::Invalid);

        // Four corners in triangle-strip order cover the whole target, so every pixel gets a
        // fragment.
        const float quad[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
        KVR::VertexBufferDesc vb;
        vb.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 2, false);
        vb.data = quad;
        vb.size = sizeof(quad);
        m_quad = RenderBackend::createVertexBuffer(vb);
        m_shader = RenderBackend::createShader(kPlaneVertexShader, kPlaneFragmentShader);
        ASSERT_NE(m_shader, KVR::ShaderID::Invalid);
        m_sourceY = RenderBackend::createShaderConstant("uSourceY", KVR::ShaderConstantType::Sampler2D);
        m_sourceUV = RenderBackend::createShaderConstant("uSourceUV", KVR::ShaderConstantType::Sampler2D);
        m_mode = RenderBackend::createShaderConstant("uMode", KVR::ShaderConstantType::Int);
    }
    void TearDown() override
    {
        for (KVR::TextureID t : { m_luma, m_chroma })
            RenderBackend::destroyTexture(t);
        RenderBackend::destroyRenderTarget(m_target);
        RenderBackend::destroyVertexBuffer(m_quad);
        RenderBackend::destroyShader(m_shader);
        for (KVR::ShaderConstantID c : { m_sourceY, m_sourceUV, m_mode })
            RenderBackend::destroyShaderConstant(c);
        // Checked after every engine object is destroyed: the wrapped texture and frame buffer
        // must survive.
        EXPECT_TRUE(glIsTexture(m_video.planes[0]) && glIsFramebuffer(m_video.eye))
            << "wrapped objects belong to the test";
        GLBackend::TearDown();
    }

    // Draws the whole picture into the eye target and reads it back, top row first like the file.
    std::vector<uint8_t> draw(int mode, KVR::TextureFilterMode::Enum filter, bool swapPlanes = false)
    {
        KVR::SamplerState sampler;
        sampler.filter = filter;
        RenderBackend::setSamplerState(m_luma, sampler);
        RenderBackend::setSamplerState(m_chroma, sampler);
        RenderBackend::bindRenderTarget(m_target);
        RenderBackend::clearColor(0, 0, 0, 1);
        RenderBackend::bindShader(m_shader);
        // swapPlanes exchanges the textures only; the samplers still read units 0 and 1, so luma
        // is read as chroma and chroma as luma.
        RenderBackend::bindTexture(swapPlanes ? m_chroma : m_luma, 0);
        RenderBackend::bindTexture(swapPlanes ? m_luma : m_chroma, 1);
        // Sampler constants take texture unit numbers.
        const int units[] = { 0, 1 };
        RenderBackend::setShaderConstant(m_shader, m_sourceY, &units[0], 1);
        RenderBackend::setShaderConstant(m_shader, m_sourceUV, &units[1], 1);
        RenderBackend::setShaderConstant(m_shader, m_mode, &mode, 1);
        RenderBackend::bindVertexBuffer(m_quad);
        RenderBackend::draw(KVR::PrimitiveType::TriangleStrip, 0, KVR::DrawAll);
        // Four bytes per pixel, read while the eye target is still bound.
        std::vector<uint8_t> pixels = kvrtest::readPixels(0, 0, W, H);
        RenderBackend::unbindRenderTarget();
        return pixels;
    }

    // Made with the picture's size, it holds the two plane textures and the eye frame buffer that
    // the test owns.
    kvrtest::VideoPlanes m_video { W, H };
    KVR::TextureID m_luma, m_chroma;
    KVR::RenderTargetID m_target;
    KVR::VertexBufferID m_quad;
    KVR::ShaderID m_shader;
    KVR::ShaderConstantID m_sourceY, m_sourceUV, m_mode;
};

// Pixels whose 5x5 neighbourhood in ffmpeg's picture is one colour (chroma is shared by 2x2).
std::vector<size_t> flatPixels(const std::vector<uint8_t>& rgb, int w, int h)
{
    std::vector<size_t> flat;
    for (int y = 2; y < h - 2; ++y) {
        for (int x = 2; x < w - 2; ++x) {
            const uint8_t* centre = &rgb[(size_t(y) * w + x) * 3];
            bool same = true;
            for (int dy = -2; dy <= 2 && same; ++dy) {
                for (int dx = -2; dx <= 2 && same; ++dx) {
                    const uint8_t* p = &rgb[(size_t(y + dy) * w + x + dx) * 3];
                    same = p[0] == centre[0] && p[1] == centre[1] && p[2] == centre[2];
                }
            }
            if (same)
                flat.push_back(size_t(y) * w + x);
        }
    }
    return flat;
}

TEST_F(NV12Picture, PlanesLandWhereTheyBelongAndColoursMatchFfmpeg)
{
    for (const char* pattern : { "smptehdbars", "testsrc2" }) {
        SCOPED_TRACE(pattern);
        const std::vector<uint8_t> nv12 = readMedia(std::string(pattern) + "_2048x1024.nv12");
        const std::vector<uint8_t> rgb = readMedia(std::string(pattern) + "_2048x1024.rgb");
        // NV12 holds w × h luma bytes followed by w × h / 2 interleaved chroma bytes: 2048 × 1024
        // × 3 / 2 = 3145728.
        ASSERT_EQ(nv12.size(), size_t(W) * H * 3 / 2) << "made by tools/make_test_media.sh";
        ASSERT_EQ(rgb.size(), size_t(W) * H * 3);
        m_video.upload(nv12.data());

        // Every luma byte exact, every pixel on its own 2x2 chroma pair.
        const std::vector<uint8_t> planes = draw(1, KVR::TextureFilterMode::Nearest);
        size_t lumaWrong = 0;
        size_t chromaWrong = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = &planes[(size_t(y) * W + x) * 4];
                // Chroma begins after W × H luma bytes, and each chroma row is W bytes holding W /
                // 2 pairs. For x = 5, y = 3 the pair sits at W × H + 2048 + 4.
                const uint8_t* uv = &nv12[size_t(W) * H + size_t(y / 2) * W + size_t(x / 2) * 2];
                lumaWrong += p[0] != nv12[size_t(y) * W + x];
                chromaWrong += p[1] != uv[0] || p[2] != uv[1];
            }
        }
        EXPECT_EQ(lumaWrong, 0u);
        EXPECT_EQ(chromaWrong, 0u);

        // Only the colour bars take the colour check.
        if (std::string(pattern) != "smptehdbars")
            continue;
        const std::vector<size_t> flat = flatPixels(rgb, W, H);
        // With half or fewer of the pixels flat, the comparison would rest on too little.
        ASSERT_GT(flat.size(), size_t(W) * H / 2) << "the colour bars are mostly flat";
        // Linear filtering is used here; limiting the check to flat pixels keeps out the edges,
        // where filtering and the 2 × 2 chroma sharing change colours.
        const std::vector<uint8_t> colour = draw(0, KVR::TextureFilterMode::Linear);
        int worst = 0;
        size_t within3 = 0;
        for (size_t i : flat) {
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(colour[i * 4 + size_t(c)]) - int(rgb[i * 3 + size_t(c)])));
            worst = std::max(worst, d);
            within3 += d <= 3;
        }
        std::printf("%s: %zu flat pixels, largest difference from ffmpeg %d, %.1f%% within 3\n", pattern,
            flat.size(), worst, 100.0 * double(within3) / double(flat.size()));
        // The test fails only on the largest difference; the share within 3 is printed, not
        // checked.
        EXPECT_LE(worst, 8);

        // The same check fails by far with the planes swapped.
        const std::vector<uint8_t> swapped = draw(0, KVR::TextureFilterMode::Linear, true);
        // Only red is compared with the planes swapped; a mean difference above 20 shows that the
        // colour check can tell the planes apart.
        double error = 0;
        for (size_t i : flat)
            error += std::abs(int(swapped[i * 4]) - int(rgb[i * 3]));
        std::printf("%s with the planes swapped: mean red difference %.1f\n", pattern, error / double(flat.size()));
        EXPECT_GT(error / double(flat.size()), 20.0);
    }
}

} // namespace
