// The OpenGL context's cache: which OpenGL calls each change costs, and that frame bracketing
// leaves OpenGL's bindings equal to the cache.
#include "gl_fixtures.h"

#include <functional>

namespace {

using KVR::GenericHandle;
using kvrtest::GLCallCounter;
using kvrtest::glInteger;

// Empty subclass that gives these tests their own suite name on the kvrtest::GLContextTest
// fixture; m_context, m_host, handle(), makePositions and makeFlatShader used below come from that
// base.
class GLStateCache : public kvrtest::GLContextTest { };

// One field changed from the cached record must cost exactly one call of the function that sets it.
template <typename Record> struct FieldCase {
    // Label that SCOPED_TRACE attaches to any failure in this case.
    const char* field;
    // Mutates a copy of the cached record so that it differs in exactly one field.
    std::function<void(Record&)> change;
    // Name of the OpenGL function whose count GLCallCounter is asked for.
    const char* call;
    // Expected count both for that function and for all calls together; 2 for the stencil
    // reference, because both faces are sent.
    uint64_t calls;
};

// Each case starts from the same baseline: the changed record is set once unforced and must cost
// exactly c.calls calls, all of them to c.call; setting it again must cost nothing; then cached is
// set back so the next case differs only in its own field.
template <typename Record, typename Set>
void expectOneCallPerField(const Record& cached, Set set, const std::vector<FieldCase<Record>>& cases)
{
    for (const FieldCase<Record>& c : cases) {
        SCOPED_TRACE(c.field);
        // A copy, so cached stays the baseline for every case.
        Record changed = cached;
        c.change(changed);
        // Discards earlier calls, including those made by restoring cached at the end of the
        // previous pass.
        GLCallCounter::reset();
        set(changed, false);
        EXPECT_EQ(GLCallCounter::count(c.call), c.calls) << GLCallCounter::summary();
        // The total check rules out extra calls: for "blending", a total of 1 means glEnable
        // alone, with no blend function or equation sent again.
        EXPECT_EQ(GLCallCounter::total(), c.calls) << GLCallCounter::summary();
        GLCallCounter::reset();
        set(changed, false);
        // The cache now holds the changed record, so an identical unforced set must not reach
        // OpenGL.
        EXPECT_EQ(GLCallCounter::total(), 0u) << GLCallCounter::summary();
        set(cached, false);
    }
}

// Each table lists fields of one state group with the single OpenGL call it should cost; blending
// and alpha to coverage both expect glEnable, so each capability is toggled on its own.
TEST_F(GLStateCache, EachChangedFieldCostsOnlyItsOwnCall)
{
    // Adapts the member function to the Set parameter; the helper always passes force as false.
    auto setBlend = [&](const KVR::BlendState& s, bool force) { m_context->setBlendState(s, force); };
    expectOneCallPerField<KVR::BlendState>(m_context->getBlendState(), setBlend,
        {
            { "blending", [](auto& s) { s.blendEnabled = true; }, "glEnable", 1 },
            { "source colour", [](auto& s) { s.srcColor = KVR::BlendFunction::SrcAlpha; },
                "glBlendFuncSeparate", 1 },
            { "alpha equation", [](auto& s) { s.alphaEquation = KVR::BlendEquation::Max; },
                "glBlendEquationSeparate", 1 },
            { "write mask", [](auto& s) { s.writeMask = 7; }, "glColorMask", 1 },
            { "constant", [](auto& s) { s.blendColor[1] = 3; }, "glBlendColor", 1 },
            { "alpha to coverage", [](auto& s) { s.alphaToCoverageEnabled = true; }, "glEnable", 1 },
        });
    auto setDepth
        = [&](const KVR::DepthStencilState& s, bool force) { m_context->setDepthStencilState(s, force); };
    expectOneCallPerField<KVR::DepthStencilState>(m_context->getDepthStencilState(), setDepth,
        {
            { "depth test", [](auto& s) { s.depthTestEnabled = true; }, "glEnable", 1 },
            { "depth write", [](auto& s) { s.depthWrite = 1; }, "glDepthMask", 1 },
            { "depth function", [](auto& s) { s.depthFunction = KVR::DepthFunction::Greater; }, "glDepthFunc",
                1 },
            { "stencil test", [](auto& s) { s.stencilTestEnabled = true; }, "glEnable", 1 },
            { "front pass", [](auto& s) { s.front.pass = KVR::StencilOperation::Replace; },
                "glStencilOpSeparate", 1 },
            { "back function", [](auto& s) { s.back.function = KVR::StencilFunction::Never; },
                "glStencilFuncSeparate", 1 },
            // Reference and mask are shared by both faces.
            { "reference", [](auto& s) { s.stencilReference = 3; }, "glStencilFuncSeparate", 2 },
        });
    // "cull none" expects one glDisable and nothing else, so the baseline record has culling on
    // and switching to None only turns the capability off.
    auto setRaster
        = [&](const KVR::RasterizerState& s, bool force) { m_context->setRasterizerState(s, force); };
    expectOneCallPerField<KVR::RasterizerState>(m_context->getRasterizerState(), setRaster,
        {
            { "fill", [](auto& s) { s.fillMode = KVR::FillMode::Wireframe; }, "glPolygonMode", 1 },
            { "cull none", [](auto& s) { s.cullMode = KVR::CullMode::None; }, "glDisable", 1 },
            { "front face", [](auto& s) { s.frontFace = KVR::FrontFace::Clockwise; }, "glFrontFace", 1 },
            { "scissor", [](auto& s) { s.scissorTestEnabled = true; }, "glEnable", 1 },
        });
}

// An unforced set of the current record costs nothing; a forced set resends the whole group even
// though nothing differs.
TEST_F(GLStateCache, ForceSendsEveryGroupAgain)
{
    const KVR::BlendState blend = m_context->getBlendState();
    m_context->setBlendState(blend, false);
    // No reset precedes this check, so it relies on the counter being empty when the test body
    // starts.
    EXPECT_EQ(GLCallCounter::total(), 0u);
    m_context->setBlendState(blend, true);
    // 6 matches one call for each of the six blend cases in the table above.
    EXPECT_EQ(GLCallCounter::total(), 6u) << GLCallCounter::summary();

    GLCallCounter::reset();
    m_context->setDepthStencilState(m_context->getDepthStencilState(), true);
    // 8 fits the depth-stencil table with the per-face stencil calls counted twice: two enables,
    // depth mask, depth function, and two each of glStencilOpSeparate and glStencilFuncSeparate.
    EXPECT_EQ(GLCallCounter::total(), 8u) << GLCallCounter::summary();

    GLCallCounter::reset();
    const KVR::Viewport viewport { 0, 0, 10, 10 };
    m_context->setViewport(viewport, false);
    m_context->setViewport(viewport, false);
    m_context->setViewport(viewport, true);
    // The first unforced set sends the new viewport, the second matches the cache and sends
    // nothing, and the forced one sends it again: 1 + 0 + 1 = 2.
    EXPECT_EQ(GLCallCounter::count("glViewport"), 2u);
}

TEST_F(GLStateCache, ClearValuesAreSetOnlyWhenTheyChangeButEveryClearClears)
{
    // The colour is packed as RGBA from the high byte down: 0xFF0000FF reads back as 255, 0, 0,
    // 255 in the check below.
    m_context->clearColor(0xFF0000FFu);
    m_context->clearColor(0xFF0000FFu);
    m_context->clearStencil(0);
    EXPECT_EQ(GLCallCounter::count("glClearColor"), 1u);
    // glClearStencil is never called because 0 already equals the cached clear stencil, and the
    // repeated colour costs no second glClearColor.
    EXPECT_EQ(GLCallCounter::count("glClearStencil"), 0u);
    // Every clear call issues glClear even when no clear value changed: three calls, three clears.
    EXPECT_EQ(GLCallCounter::count("glClear"), 3u);
    EXPECT_EQ(kvrtest::readPixels(5, 5, 1, 1), (std::vector<uint8_t> { 255, 0, 0, 255 }));

    GLCallCounter::reset();
    // The colour matches the cache, so only the new depth of 0.5 is sent; both flags go out in a
    // single glClear.
    m_context->clear(KVR::ClearFlags::Color | KVR::ClearFlags::Depth, 0xFF0000FFu, 0.5f, 0);
    EXPECT_EQ(GLCallCounter::count("glClearDepth"), 1u);
    EXPECT_EQ(GLCallCounter::count("glClear"), 1u);
    EXPECT_EQ(m_context->getClearDepth(), 0.5f);
}

TEST_F(GLStateCache, BindingInvalidUnbindsOnlyWhatTheUnitHolds)
{
    // One RGBA8 texel of 4 bytes, hence size 4.
    const uint32_t texel = 0;
    KVR::TextureDesc desc;
    desc.width = desc.height = 1;
    desc.data = &texel;
    desc.size = 4;
    ASSERT_TRUE(m_context->createTexture2D(handle(1), desc));
    GLCallCounter::reset();

    m_context->bindTexture(GenericHandle::Invalid, 3);
    // Unit 3 holds nothing yet, so unbinding it costs no call.
    EXPECT_EQ(GLCallCounter::total(), 0u);

    m_context->bindTexture(handle(1), 3);
    m_context->bindTexture(handle(1), 3);
    // The second bind of the same handle to the same unit is answered from the cache.
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 1u);
    // The test selects unit 3 itself to read OpenGL's real binding, bypassing the cache.
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), m_context->texture(handle(1))->getHandle());

    GLCallCounter::reset();
    m_context->bindTexture(GenericHandle::Invalid, 3);
    // Unit 3 now holds a texture, so unbinding costs one unit selection and one bind of 0.
    EXPECT_EQ(GLCallCounter::count("glActiveTexture"), 1u);
    EXPECT_EQ(GLCallCounter::count("glBindTexture"), 1u);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(m_context->getBoundTexture(3), GenericHandle::Invalid);
}

// Both units are cleared in the cache, and every counted call is glDeleteTextures, so destroying
// issues no unbinding binds.
TEST_F(GLStateCache, DestroyingATextureClearsEveryUnitHoldingIt)
{
    ASSERT_TRUE(m_context->createTexture2D(handle(2), KVR::TextureDesc { 4, 4 }));
    m_context->bindTexture(handle(2), 0);
    m_context->bindTexture(handle(2), 5);
    GLCallCounter::reset();
    m_context->destroyTexture(handle(2));
    EXPECT_EQ(m_context->getBoundTexture(0), GenericHandle::Invalid);
    EXPECT_EQ(m_context->getBoundTexture(5), GenericHandle::Invalid);
    EXPECT_EQ(GLCallCounter::total(), GLCallCounter::count("glDeleteTextures"));
}

TEST_F(GLStateCache, UnitsBeyondTheCacheAreBoundButNotRemembered)
{
    // Unit 40 needs at least 41 combined units.
    if (glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) <= 40)
        GTEST_SKIP() << "fewer than 41 texture units";
    ASSERT_TRUE(m_context->createTexture2D(handle(2), KVR::TextureDesc { 4, 4 }));
    m_context->bindTexture(handle(2), 40);
    glActiveTexture(GL_TEXTURE0 + 40);
    // OpenGL holds the texture on unit 40, while the cache reports nothing there because it does
    // not cover that unit.
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), m_context->texture(handle(2))->getHandle());
    EXPECT_EQ(m_context->getBoundTexture(40), GenericHandle::Invalid);
}

// The video planes are rectangle textures: changing their sampling must not unbind them behind
// the cache, or the next frame's cached bind would leave the unit empty.
TEST_F(GLStateCache, SamplerStateKeepsTheRectangleBindingOfTheActiveUnit)
{
    GLuint planes[2];
    glGenTextures(2, planes);
    for (GLuint plane : planes) {
        glBindTexture(GL_TEXTURE_RECTANGLE, plane);
        // A null pointer allocates 4×4 R8 storage without uploading data.
        glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_R8, 4, 4, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
    }
    // Leaves the rectangle binding empty, so anything bound later comes from the context.
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    for (uint32_t i = 0; i < 2; ++i) {
        KVR::NativeTextureDesc desc { KVR::TextureType::TextureRectangle, 4, 4, KVR::TextureFormat::R8,
            &planes[i] };
        // The context wraps the existing OpenGL names rather than creating its own.
        ASSERT_TRUE(m_context->createNativeTexture2D(handle(10 + i), desc));
    }
    KVR::SamplerState sampler;
    sampler.filter = KVR::TextureFilterMode::Nearest;
    sampler.addressU = KVR::TextureAddressMode::Repeat; // rectangles only clamp: no error, clamped
    sampler.addressV = KVR::TextureAddressMode::MirroredRepeat;

    m_context->bindTexture(handle(10), 0);
    m_context->setSamplerState(handle(10), sampler);
    m_context->setSamplerState(handle(11), sampler);
    // Unit 0 still holds handle(10) in the cache; if setting handle(11)'s sampler had rebound unit
    // 0, OpenGL would no longer match, and this cached bind would not repair it.
    m_context->bindTexture(handle(10), 0); // cached: no call
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_RECTANGLE)), planes[0]);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[1]);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    GLint wrap[2] = {};
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, &wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, &wrap[1]);
    // Repeat and MirroredRepeat were asked for, yet both axes read back as clamp to edge, as
    // rectangle textures allow.
    EXPECT_EQ(wrap[0], GL_CLAMP_TO_EDGE);
    EXPECT_EQ(wrap[1], GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_RECTANGLE, planes[0]);

    m_context->destroyTexture(handle(10));
    m_context->destroyTexture(handle(11));
    // Destroying wrapped handles leaves the OpenGL names alive, so the test deletes them itself.
    EXPECT_TRUE(glIsTexture(planes[0]) && glIsTexture(planes[1])) << "wrapped textures belong to their maker";
    glDeleteTextures(2, planes);
}

TEST_F(GLStateCache, AfterDeactivateAndActivateOpenGLHoldsWhatTheCacheHolds)
{
    const GenericHandle vb = makePositions(1, { -1, -1, 1, -1, 0, 1 });
    const uint32_t indices[] = { 0, 1, 2 };
    // 12 bytes are the three 32-bit indices.
    ASSERT_TRUE(m_context->createIndexBuffer(
        handle(1), KVR::IndexBufferDesc { KVR::BufferAccess::Static, indices, 12 }));
    const GenericHandle program = makeFlatShader(1);
    ASSERT_TRUE(m_context->createTexture2D(handle(1), KVR::TextureDesc { 4, 4 }));
    GLuint rectangle = 0;
    glGenTextures(1, &rectangle);
    glBindTexture(GL_TEXTURE_RECTANGLE, rectangle);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RG8, 2, 2, 0, GL_RG, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    KVR::NativeTextureDesc native { KVR::TextureType::TextureRectangle, 2, 2, KVR::TextureFormat::RG8,
        &rectangle };
    ASSERT_TRUE(m_context->createNativeTexture2D(handle(2), native));
    // A 16×8 target, so its viewport differs from the host's after deactivation.
    ASSERT_TRUE(m_context->createRenderTarget(
        handle(1), KVR::TextureFormat::RGBA8, KVR::TextureFormat::D24S8, 16, 8, 0, 0));

    m_context->bindVertexBuffer(vb);
    m_context->bindIndexBuffer(handle(1));
    m_context->bindShader(program);
    m_context->bindTexture(handle(1), 0);
    m_context->bindTexture(handle(2), 3);
    m_context->bindRenderTarget(handle(1));

    // Deactivation hands OpenGL back in the host's state: host framebuffer, no program, buffer or
    // vertex array, the host-sized viewport and empty units.
    m_context->deactivate();
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_host.framebuffer());
    EXPECT_EQ(glInteger(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(glInteger(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kvrtest::GLHost::Width);
    EXPECT_EQ(viewport[3], kvrtest::GLHost::Height);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(glInteger(GL_TEXTURE_BINDING_RECTANGLE), 0);
    // Only OpenGL is reset; the cached bindings remain for the next activation.
    EXPECT_EQ(m_context->getBoundShader(), program) << "the cache survives deactivation";

    // Activation rebinds everything from the cache, including a vertex array of its own and the
    // rectangle on unit 3.
    m_context->activate();
    EXPECT_NE(glInteger(GL_VERTEX_ARRAY_BINDING), 0);
    EXPECT_EQ(GLuint(glInteger(GL_ARRAY_BUFFER_BINDING)), m_context->vertexBuffer(vb)->getHandle());
    EXPECT_EQ(
        GLuint(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING)), m_context->indexBuffer(handle(1))->getHandle());
    EXPECT_EQ(GLuint(glInteger(GL_CURRENT_PROGRAM)), m_context->shader(program)->getHandle());
    EXPECT_EQ(GLuint(glInteger(GL_FRAMEBUFFER_BINDING)), m_context->renderTarget(handle(1))->getHandle());
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_2D)), m_context->texture(handle(1))->getHandle());
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(GLuint(glInteger(GL_TEXTURE_BINDING_RECTANGLE)), rectangle);

    // The wrapped handle is destroyed before the test deletes the OpenGL name it wraps.
    m_context->destroyTexture(handle(2));
    glDeleteTextures(1, &rectangle);
}

TEST_F(GLStateCache, WrappedFramebufferSetsTheViewportToItsWrappedSize)
{
    // The host's own framebuffer is wrapped with a size of 20×10.
    const GLuint name = m_host.framebuffer();
    ASSERT_TRUE(
        m_context->createNativeRenderTarget(handle(3), KVR::NativeRenderTargetDesc { 20, 10, &name }));
    m_context->bindRenderTarget(handle(3));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 20);
    EXPECT_EQ(viewport[3], 10);
    // Binding a wrapped target sets the viewport to the given size but leaves its draw buffers
    // alone.
    EXPECT_EQ(GLCallCounter::count("glDrawBuffers"), 0u)
        << "a wrapped frame buffer keeps its own draw buffers";

    GLCallCounter::reset();
    m_context->bindRenderTarget(handle(3));
    EXPECT_EQ(GLCallCounter::total(), 0u);
    // Binding Invalid returns to the host framebuffer with the host-sized viewport.
    m_context->bindRenderTarget(GenericHandle::Invalid);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kvrtest::GLHost::Width);
    m_context->destroyRenderTarget(handle(3));
    // Destroying a wrapped target leaves the host's framebuffer name in place.
    EXPECT_TRUE(glIsFramebuffer(name));
}

// Ten points from a buffer of 120 bytes with a stride of 12.
TEST_F(GLStateCache, DrawAllTakesEveryVertexOfTheBoundBuffer)
{
    std::vector<float> points;
    for (int i = 0; i < 10; ++i) {
        // Maps pixel x = 2i + 1.5 to clip space: i = 0 lands in column 1 and i = 9 in column 19,
        // so no two points share a pixel.
        points.push_back((2.0f * i + 1.5f) / kvrtest::GLHost::Width * 2 - 1);
        // Every point sits at y = 1.5, in row 1.
        points.push_back(1.5f / kvrtest::GLHost::Height * 2 - 1);
        points.push_back(0.0f);
    }
    KVR::VertexBufferDesc desc;
    desc.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 3, false);
    desc.data = points.data();
    // 10 points of three 4-byte floats: 10 × 12 = 120 bytes, so the vertex count derives as 120 /
    // 12 = 10.
    desc.size = 120;
    ASSERT_TRUE(m_context->createVertexBuffer(handle(1), desc));
    EXPECT_EQ(m_context->vertexBuffer(handle(1))->getNumVertices(), 10u);
    const GenericHandle program = makeFlatShader(1);
    m_context->bindShader(program);
    const float white[] = { 1, 1, 1, 1 };
    m_context->setShaderConstant(handle(1), white, 1);
    m_context->bindVertexBuffer(handle(1));
    m_context->clearColor(0x000000FFu);
    GLCallCounter::reset();
    m_context->draw(KVR::PrimitiveType::Points, 0, KVR::DrawAll);
    // The single attribute is enabled for the draw and disabled again afterwards.
    EXPECT_EQ(GLCallCounter::count("glEnableVertexAttribArray"), 1u);
    EXPECT_EQ(GLCallCounter::count("glDisableVertexAttribArray"), 1u);

    const std::vector<uint8_t> pixels
        = kvrtest::readPixels(0, 0, kvrtest::GLHost::Width, kvrtest::GLHost::Height);
    int lit = 0;
    // A red channel of 255 marks a pixel lit by a white point against the black clear.
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] == 255;
    EXPECT_EQ(lit, 10);

    // No index buffer: nothing is drawn and no attribute array is touched.
    GLCallCounter::reset();
    m_context->drawIndexed(KVR::PrimitiveType::Points, 0, KVR::DrawAll);
    EXPECT_EQ(GLCallCounter::total(), 0u) << GLCallCounter::summary();
}

TEST_F(GLStateCache, IndexedDrawsStartAtAByteOffset)
{
    // Corners 0 to 3 are bottom-left, bottom-right, top-right and top-left.
    const GenericHandle vb = makePositions(1, { -1, -1, 1, -1, 1, 1, -1, 1 });
    const uint32_t indices[] = { 0, 1, 2, 0, 2, 3 };
    ASSERT_TRUE(m_context->createIndexBuffer(
        handle(1), KVR::IndexBufferDesc { KVR::BufferAccess::Static, indices, 24 }));
    const GenericHandle program = makeFlatShader(1);
    m_context->bindShader(program);
    const float green[] = { 0, 1, 0, 1 };
    m_context->setShaderConstant(handle(1), green, 1);
    m_context->bindVertexBuffer(vb);
    m_context->bindIndexBuffer(handle(1));
    KVR::RasterizerState noCull = m_context->getRasterizerState();
    noCull.cullMode = KVR::CullMode::None;
    // Culling is off so that the winding of either triangle does not matter.
    m_context->setRasterizerState(noCull, false);

    const int w = kvrtest::GLHost::Width;
    const int h = kvrtest::GLHost::Height;
    m_context->clearColor(0x000000FFu);
    // 12 is a byte offset: 12 / 4 = 3 indices skipped, so the draw uses {0, 2, 3}, the upper-left
    // triangle; read as an index count it would lie past the six indices.
    m_context->drawIndexed(KVR::PrimitiveType::Triangles, 12, 3); // the upper-left triangle only
    // readPixels counts rows from the bottom, so (0, h - 1) is the top-left corner, inside the
    // triangle, and (w - 1, 0) is the bottom-right, outside it.
    EXPECT_EQ(kvrtest::readPixels(0, h - 1, 1, 1)[1], 255);
    EXPECT_EQ(kvrtest::readPixels(w - 1, 0, 1, 1)[1], 0);

    m_context->clearColor(0x000000FFu);
    m_context->drawIndexed(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    const std::vector<uint8_t> pixels = kvrtest::readPixels(0, 0, w, h);
    // Both triangles together cover every pixel.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i + 1], 255) << "pixel " << i / 4;
}

TEST_F(GLStateCache, ProbesTheFormatsOfThisDriver)
{
    KVR::RendererCapabilities caps;
    m_context->getCapabilities(caps);
    EXPECT_EQ(caps.rendererType, uint32_t(KVR::RendererType::OpenGL));
    EXPECT_GE(caps.maxTextureUnits, 16);
    EXPECT_GT(caps.maxTextureSize, 2048);
    EXPECT_GE(caps.maxDrawBuffers, 1);
    ASSERT_NE(caps.renderer, nullptr);
    std::string supported;
    // Builds the indices of the supported formats for the test report and the printout.
    for (uint32_t f = 0; f < KVR::TextureFormat::Count; ++f)
        supported += caps.textureFormats[f] ? std::to_string(f) + " " : "";
    RecordProperty("supportedFormats", supported);
    std::printf("renderer %s, %s; formats supported: %s\n", caps.renderer, caps.version, supported.c_str());

    using F = KVR::TextureFormat;
    for (F::Enum yes : { F::R8, F::RG8, F::RGBA8, F::R16F, F::D24S8 })
        EXPECT_TRUE(caps.textureFormats[yes]) << yes;
    for (F::Enum no : { F::A8, F::LATC1, F::LATC2, F::PVRTC_RGB_2BPP, F::PVRTC2_RGBA_4BPP, F::ETC1 })
        EXPECT_FALSE(caps.textureFormats[no]) << no;
    for (bool renderTarget : caps.renderTargetFormats)
        EXPECT_FALSE(renderTarget);
    EXPECT_FALSE(m_context->supportsTextureFormat(F::RGBA8));
}

using GLStateCacheDeathTest = GLStateCache;

// The handle index equals MaxRenderTargets, one past the last slot.
TEST_F(GLStateCacheDeathTest, HandleIndexOutsideItsArrayIsIgnored)
{
    // The threadsafe style makes the death child re-execute the test binary instead of only
    // forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const GenericHandle outside = GenericHandle::make(KVR::RenderBackend::MaxRenderTargets, 1);
    // Debug builds must die with the message; other builds run the block here, where each call
    // must ignore the handle.
    EXPECT_DEBUG_DEATH(
        {
            m_context->bindRenderTarget(outside);
            EXPECT_EQ(m_context->getNativeRenderTargetHandle(outside), 0u);
            m_context->destroyRenderTarget(outside);
        },
        "outside its pool");
    // Whichever build ran the block, the bound target must still be Invalid.
    EXPECT_EQ(m_context->getBoundRenderTarget(), GenericHandle::Invalid);
}

} // namespace
