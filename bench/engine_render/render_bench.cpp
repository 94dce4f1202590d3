// The render backend on the surfaceless EGL context (Mesa llvmpipe here), in one run:
//  1. OpenGL calls of a steady two-eye frame (one NV12 source per eye, the rendering manager's
//     state pattern) through the state cache, against the same frame with every state setter forced;
//  2. a 2048x1024 NV12 picture uploaded into wrapped rectangle planes plus one draw, against a plain
//     glTexSubImage2D of the same bytes into one R8 texture and against memcpy of those bytes.
//   engine_render_bench [RUNS]   default 40
#include "gl_call_counter.h"
#include "gl_host.h"

#include <kvr/RenderBackend.h>

#include "gl/RenderContextGL.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using KVR::GenericHandle;
using kvrtest::GLCallCounter;

// The picture size used by every step. The luma plane is W x H bytes and the chroma plane is W/2 x
// H/2 two-byte pairs, so one NV12 picture is 2048 * 1024 * 3 / 2 = 3,145,728 bytes. The eye target
// is also W x H, and its two 1024-wide viewports sit side by side.
constexpr int W = 2048;
constexpr int H = 1024;

// Maps each quad corner from [-1, 1] to [0, 1], scales that by uTextureRect.zw, offsets it by
// uTextureRect.xy, then transforms it by uST. With the rect { 0, 0, 1, 1 } used here, corner (1,
// 1) gives texture coordinate (1, 1).
const char* const kVertex
    = "#version 150\n"
      "in vec2 aPosition;\n"
      "uniform mat4 uMVP;\n"
      "uniform mat4 uST;\n"
      "uniform vec4 uTextureRect;\n"
      "out vec2 vTexCoord;\n"
      "void main() {\n"
      "  vec2 t = aPosition * 0.5 + 0.5;\n"
      "  vTexCoord = (uST * vec4(t * uTextureRect.zw + uTextureRect.xy, 0.0, 1.0)).xy;\n"
      "  gl_Position = uMVP * vec4(aPosition, 0.0, 1.0);\n"
      "}\n";
// Rectangle textures are sampled in texels, not in [0, 1]. So the normalised coordinate is scaled
// by the hard-coded 2048x1024, which must match W and H. The chroma plane is half that size, so it
// is sampled at p * 0.5.
const char* const kFragment
    = "#version 150\n"
      "in vec2 vTexCoord;\n"
      "uniform sampler2DRect uSourceY;\n"
      "uniform sampler2DRect uSourceUV;\n"
      "out vec4 fragColor;\n"
      "void main() {\n"
      "  vec2 p = vTexCoord * vec2(2048.0, 1024.0);\n"
      "  float y = texture(uSourceY, p).r - 16.0 / 255.0;\n"
      "  vec2 uv = texture(uSourceUV, p * 0.5).rg - 0.5;\n"
      "  fragColor = vec4(1.164 * y + 1.596 * uv.y, 1.164 * y - 0.392 * uv.x - 0.813 * uv.y,\n"
      "                   1.164 * y + 2.017 * uv.x, 1.0);\n"
      "}\n";

// Runs the work `runs` times and keeps the shortest wall-clock time. A single slow run disturbed
// by other activity does not raise the result. With runs of 0 it returns 1e30.
template <class Work> double bestSeconds(int runs, Work work)
{
    // The starting value is larger than any real duration, so the first run always replaces it.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Builds an equal value on every call. The cached frame therefore hands the context the same blend
// state each time, and the forced frame sends it again anyway.
KVR::BlendState opaqueBlend()
{
    KVR::BlendState s;
    s.srcColor = s.srcAlpha = KVR::BlendFunction::One;
    s.dstColor = s.dstAlpha = KVR::BlendFunction::OneMinusSrcAlpha;
    s.colorEquation = s.alphaEquation = KVR::BlendEquation::Add;
    s.writeMask = 15;
    std::memset(s.blendColor, 255, 4);
    return s;
}

// Enables the stencil test with the given reference and a full mask. The front and back faces get
// different functions and operations, and the depth function is Less.
KVR::DepthStencilState stencilFrontToBack(uint8_t reference)
{
    KVR::DepthStencilState s;
    s.depthFunction = KVR::DepthFunction::Less;
    s.stencilTestEnabled = true;
    s.stencilReference = reference;
    s.stencilMask = 0xFF;
    s.front = { KVR::StencilFunction::Greater, KVR::StencilOperation::Keep, KVR::StencilOperation::Keep,
        KVR::StencilOperation::Replace };
    s.back = { KVR::StencilFunction::Always, KVR::StencilOperation::Keep, KVR::StencilOperation::Keep,
        KVR::StencilOperation::Keep };
    return s;
}

// Only the cull mode varies between callers. The frame sets Back and then None within each eye, so
// consecutive rasterizer settings differ even in a steady frame.
KVR::RasterizerState rasterizer(KVR::CullMode::Enum cull)
{
    KVR::RasterizerState s;
    s.cullMode = cull;
    s.fillMode = KVR::FillMode::Solid;
    s.frontFace = KVR::FrontFace::CounterClockwise;
    s.scissorTestEnabled = true;
    return s;
}

// Slots of the resources of the frame below.
enum : uint32_t { Quad = 1, Indices = 1, Program = 1, LumaPlane = 1, ChromaPlane = 2, Eye = 1 };
// Slot indexes of the five shader constants, SourceY = 1 through ST = 5. Each is tied to its
// uniform name by createShaderConstant in benchCalls.
enum : uint32_t { SourceY = 1, SourceUV, TextureRect, MVP, ST };

// Every resource in the call count is addressed through this helper, so each create call and the
// later bind or set call for that slot build equal handles.
GenericHandle slot(uint32_t index)
{
    return GenericHandle::make(index, 1);
}

// GL call counts of one frame, split so the fixed cost of the context bracket stays separate from
// the per-eye work.
struct FrameCalls {
    // Calls made by activate plus those made by deactivate.
    uint64_t bracket; // activate and deactivate
    // Calls made by both eyes together.
    uint64_t body; // the two eyes between them
};

// Calls per frame of the rendering manager's pattern: per eye, bind the target, surface state,
// clears; then the one source's opaque pass (states, program, planes, constants, buffers, draw).
FrameCalls frameCalls(KVR::IRenderContext& c, bool force)
{
    // These arrays are static, so the pointers handed to setShaderConstant are the same on every
    // frame.
    static const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    static const float rect[4] = { 0, 0, 1, 1 };
    // Sampler values: luma is on unit 0 and chroma on unit 1, matching the bindTexture units
    // below.
    static const int units[2] = { 0, 1 };
    FrameCalls calls;
    // The counter is reset before activate, so bracket holds only activate's calls at this point.
    GLCallCounter::reset();
    c.activate();
    calls.bracket = GLCallCounter::total();
    GLCallCounter::reset();
    for (uint16_t eye = 0; eye < 2; ++eye) {
        c.bindRenderTarget(slot(Eye));
        // With force false, the state cache may skip a setter whose state equals the last one set.
        // With force true, every setter's state is sent.
        c.setRasterizerState(rasterizer(KVR::CullMode::Back), force);
        // Eye 0 covers x 0 to 1023 and eye 1 covers x 1024 to 2047 of the 2048-wide target.
        c.setViewport(KVR::Viewport { uint16_t(eye * 1024), 0, 1024, 1024 }, force);
        c.setScissors(KVR::Scissors { uint16_t(eye * 1024), 0, 1024, 1024 }, force);
        c.clearColor(0x000000FFu);
        c.clearStencil(0);
        c.setRasterizerState(rasterizer(KVR::CullMode::None), force);
        c.setBlendState(opaqueBlend(), force);
        c.setDepthStencilState(stencilFrontToBack(2), force);
        c.bindShader(slot(Program));
        c.bindTexture(slot(LumaPlane), 0);
        c.bindTexture(slot(ChromaPlane), 1);
        c.setShaderConstant(slot(SourceY), &units[0], 1);
        c.setShaderConstant(slot(SourceUV), &units[1], 1);
        c.setShaderConstant(slot(TextureRect), rect, 1);
        c.setShaderConstant(slot(MVP), identity, 1);
        c.setShaderConstant(slot(ST), identity, 1);
        c.bindVertexBuffer(slot(Quad));
        c.bindIndexBuffer(slot(Indices));
        // DrawAll draws the whole index buffer: six indices, two triangles.
        c.drawIndexed(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    }
    calls.body = GLCallCounter::total();
    GLCallCounter::reset();
    c.deactivate();
    // Deactivate's calls are added to activate's, so bracket covers both ends of the frame.
    calls.bracket += GLCallCounter::total();
    return calls;
}

// Drives a RenderContextGL directly instead of the static RenderBackend, so every counted call
// comes from this one context. It exits the process if the context or any frame resource cannot be
// created.
void benchCalls(kvrtest::VideoPlanes& planes)
{
    KVR::RenderBackendParameters parameters;
    auto c = std::make_unique<KVR::RenderContextGL>(KVR::RendererType::OpenGL, parameters);
    if (!c->create()) {
        std::fprintf(stderr, "the OpenGL context cannot be created\n");
        std::exit(1);
    }
    // Corners in counter-clockwise order. Indices 0,1,2 and 0,2,3 split the square into two
    // triangles along its diagonal.
    const float quad[] = { -1, -1, 1, -1, 1, 1, -1, 1 };
    KVR::VertexBufferDesc vb;
    vb.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 2, false);
    vb.data = quad;
    vb.size = sizeof(quad);
    const uint32_t indices[] = { 0, 1, 2, 0, 2, 3 };
    // The 24 is six uint32_t indices of 4 bytes each. The && chain stops at the first create call
    // that fails. The two textures and the target are built from the descriptions in planes, which
    // benchUpload reuses.
    bool ok = c->createVertexBuffer(slot(Quad), vb)
        && c->createIndexBuffer(
            slot(Indices), KVR::IndexBufferDesc { KVR::BufferAccess::Static, indices, 24 })
        && c->createShader(slot(Program), kVertex, kFragment)
        && c->createNativeTexture2D(slot(LumaPlane),
            KVR::NativeTextureDesc {
                KVR::TextureType::TextureRectangle, W, H, KVR::TextureFormat::R8, &planes.planes[0] })
        && c->createNativeTexture2D(slot(ChromaPlane),
            KVR::NativeTextureDesc { KVR::TextureType::TextureRectangle, W / 2, H / 2,
                KVR::TextureFormat::RG8, &planes.planes[1] })
        && c->createNativeRenderTarget(slot(Eye), KVR::NativeRenderTargetDesc { W, H, &planes.eye });
    // Maps each constant slot to its uniform name and type, in the order of the slot enum.
    const struct {
        uint32_t index;
        const char* name;
        KVR::ShaderConstantType::Enum type;
    } constants[] = { { SourceY, "uSourceY", KVR::ShaderConstantType::Sampler2D },
        { SourceUV, "uSourceUV", KVR::ShaderConstantType::Sampler2D },
        { TextureRect, "uTextureRect", KVR::ShaderConstantType::Float4 },
        { MVP, "uMVP", KVR::ShaderConstantType::Matrix4 }, { ST, "uST", KVR::ShaderConstantType::Matrix4 } };
    // Once ok is false, no further constants are created.
    for (const auto& constant : constants)
        ok = ok && c->createShaderConstant(slot(constant.index), constant.name, constant.type);
    if (!ok) {
        std::fprintf(stderr, "frame resources cannot be created\n");
        std::exit(1);
    }
    frameCalls(*c, false); // warm-up: the first frame sets everything
    // The cached count is taken on the second frame, when the cache already holds every state. The
    // forced frame follows; it sends every state whatever the cache holds.
    const FrameCalls cached = frameCalls(*c, false);
    const FrameCalls forced = frameCalls(*c, true);
    const uint64_t cachedTotal = cached.bracket + cached.body;
    const uint64_t forcedTotal = forced.bracket + forced.body;
    // A ratio below 1 means the cache removed that share of the calls.
    std::printf("GL calls per steady two-eye frame (activate .. deactivate):\n");
    std::printf("  cached %llu, every setter forced %llu, ratio %.3f\n", (unsigned long long)cachedTotal,
        (unsigned long long)forcedTotal, double(cachedTotal) / double(forcedTotal));
    std::printf("  between activate and deactivate: cached %llu, forced %llu, ratio %.3f\n",
        (unsigned long long)cached.body, (unsigned long long)forced.body,
        double(cached.body) / double(forced.body));
    // Only the cached bracket is printed; it comes from the same activate and deactivate calls as
    // the forced one.
    std::printf("  activate + deactivate: %llu\n", (unsigned long long)cached.bracket);
    c->destroy();
}

// Uses the static RenderBackend, created and destroyed here. It times four things, each as the
// best of runs: plane upload alone, upload plus one draw, one plain R8 texture upload, and memcpy
// of the same bytes.
void benchUpload(kvrtest::VideoPlanes& planes, int runs)
{
    KVR::RenderBackendParameters parameters;
    if (!KVR::RenderBackend::create(KVR::RendererType::OpenGL, parameters)) {
        std::fprintf(stderr, "the render backend cannot be created\n");
        std::exit(1);
    }
    // 2048 * 1024 * 3 / 2 = 3,145,728 bytes: the luma plane followed by the interleaved chroma
    // plane.
    const size_t bytes = size_t(W) * H * 3 / 2;
    std::vector<uint8_t> nv12(bytes);
    // The picture is computed from each byte's index, so every run uploads the same bytes.
    for (size_t i = 0; i < bytes; ++i)
        nv12[i] = uint8_t((i * 2654435761u) >> 24);

    // Strip order, unlike the indexed quad in benchCalls. The corners go bottom-left,
    // bottom-right, top-left, top-right, making two triangles with no index buffer.
    const float quad[] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    KVR::VertexBufferDesc vb;
    vb.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 2, false);
    vb.data = quad;
    vb.size = sizeof(quad);
    const KVR::VertexBufferID strip = KVR::RenderBackend::createVertexBuffer(vb);
    const KVR::ShaderID shader = KVR::RenderBackend::createShader(kVertex, kFragment);
    const KVR::TextureID luma = KVR::RenderBackend::createNativeTexture2D(KVR::NativeTextureDesc {
        KVR::TextureType::TextureRectangle, W, H, KVR::TextureFormat::R8, &planes.planes[0] });
    const KVR::TextureID chroma = KVR::RenderBackend::createNativeTexture2D(KVR::NativeTextureDesc {
        KVR::TextureType::TextureRectangle, W / 2, H / 2, KVR::TextureFormat::RG8, &planes.planes[1] });
    const KVR::RenderTargetID eye = KVR::RenderBackend::createNativeRenderTarget({ W, H, &planes.eye });
    // No constant is made for uSourceY. In GL a sampler uniform starts at 0, which is the unit
    // luma is bound to.
    const KVR::ShaderConstantID sourceUV
        = KVR::RenderBackend::createShaderConstant("uSourceUV", KVR::ShaderConstantType::Sampler2D);
    const KVR::ShaderConstantID mvp
        = KVR::RenderBackend::createShaderConstant("uMVP", KVR::ShaderConstantType::Matrix4);
    const KVR::ShaderConstantID st
        = KVR::RenderBackend::createShaderConstant("uST", KVR::ShaderConstantType::Matrix4);
    const KVR::ShaderConstantID rect
        = KVR::RenderBackend::createShaderConstant("uTextureRect", KVR::ShaderConstantType::Float4);
    // Only the shader and the render target are checked before timing.
    if (shader == KVR::ShaderID::Invalid || eye == KVR::RenderTargetID::Invalid) {
        std::fprintf(stderr, "upload resources cannot be created\n");
        std::exit(1);
    }
    static const float identity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
    static const float whole[4] = { 0, 0, 1, 1 };
    const int unitOne = 1;

    // glFinish inside the timed work makes each time include the GL implementation finishing the
    // upload, not only queuing it.
    const double planesOnly = bestSeconds(runs, [&] {
        planes.upload(nv12.data());
        glFinish();
    });
    // The backend is activated only around the draw loop. The upload-alone timing above runs
    // outside this bracket.
    KVR::RenderBackend::activate();
    const double planesAndDraw = bestSeconds(runs, [&] {
        planes.upload(nv12.data());
        KVR::RenderBackend::bindRenderTarget(eye);
        KVR::RenderBackend::bindShader(shader);
        KVR::RenderBackend::bindTexture(luma, 0);
        KVR::RenderBackend::bindTexture(chroma, 1);
        // Chroma is bound to unit 1 just above, so its sampler is set to 1.
        KVR::RenderBackend::setShaderConstant(shader, sourceUV, &unitOne, 1);
        KVR::RenderBackend::setShaderConstant(shader, mvp, identity, 1);
        KVR::RenderBackend::setShaderConstant(shader, st, identity, 1);
        KVR::RenderBackend::setShaderConstant(shader, rect, whole, 1);
        KVR::RenderBackend::bindVertexBuffer(strip);
        KVR::RenderBackend::draw(KVR::PrimitiveType::TriangleStrip, 0, KVR::DrawAll);
        glFinish();
    });
    KVR::RenderBackend::deactivate();

    // One R8 texture of 2048 x 1536 holds all NV12 bytes as a single image: the same 3,145,728
    // bytes the planes receive.
    GLuint plain = 0;
    glGenTextures(1, &plain);
    glBindTexture(GL_TEXTURE_2D, plain);
    // A null data pointer allocates the storage once, outside the timing, so the loop measures
    // only the sub-image copy.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, W, H * 3 / 2, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    const double plainUpload = bestSeconds(runs, [&] {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, W, H * 3 / 2, GL_RED, GL_UNSIGNED_BYTE, nv12.data());
        glFinish();
    });
    glDeleteTextures(1, &plain);

    std::vector<uint8_t> copy(bytes);
    // Adding one copied byte into a volatile makes the memcpy result used, so the copy stays in
    // the timed work.
    volatile uint8_t sink = 0;
    const double memcpyTime = bestSeconds(runs, [&] {
        std::memcpy(copy.data(), nv12.data(), bytes);
        sink = sink + copy[bytes / 2];
    });

    // Every ratio divides times, so a value above 1 means the first term is slower.
    std::printf("2048x1024 NV12 (%.2f MB), best of %d:\n", double(bytes) / 1e6, runs);
    std::printf("  planes upload + draw   %8.3f ms   (upload alone %.3f ms)\n", planesAndDraw * 1e3,
        planesOnly * 1e3);
    std::printf("  plain R8 upload        %8.3f ms   ratio planes+draw / plain  %.3f\n", plainUpload * 1e3,
        planesAndDraw / plainUpload);
    std::printf("  memcpy                 %8.3f ms   ratio planes+draw / memcpy %.3f, plain / memcpy %.3f,"
                " planes alone / memcpy %.3f\n",
        memcpyTime * 1e3, planesAndDraw / memcpyTime, plainUpload / memcpyTime, planesOnly / memcpyTime);

    // Releases every resource made above before the backend itself is destroyed.
    KVR::RenderBackend::destroyVertexBuffer(strip);
    KVR::RenderBackend::destroyShader(shader);
    KVR::RenderBackend::destroyTexture(luma);
    KVR::RenderBackend::destroyTexture(chroma);
    KVR::RenderBackend::destroyRenderTarget(eye);
    for (KVR::ShaderConstantID c : { sourceUV, mvp, st, rect })
        KVR::RenderBackend::destroyShaderConstant(c);
    KVR::RenderBackend::destroy();
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric argument makes atoi return 0, which is raised to 1 run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    kvrtest::GLHost host;
    // A non-empty error from GLHost means no usable OpenGL context. Nothing below can run, so the
    // program stops.
    if (!host.error().empty()) {
        std::fprintf(stderr, "no OpenGL: %s\n", host.error().c_str());
        return 1;
    }
    // Printed first so the figures below can be read against the GL implementation that produced
    // them.
    std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The plane textures and the eye target are shared by both benchmarks.
    kvrtest::VideoPlanes planes(W, H);
    benchCalls(planes);
    benchUpload(planes, runs);
    return 0;
}
