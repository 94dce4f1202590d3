// What every render context promises, run over the null and the OpenGL context.
#include "gl_host.h"

#include <kvr/RenderContextNull.h>

#include "gl/RenderContextGL.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KVR::GenericHandle;
using KVR::IRenderContext;

// The kind with no device behind it: it is ready at once and has no error source to drain.
struct NullContext {
    std::unique_ptr<IRenderContext> make(KVR::RenderBackendParameters& parameters)
    {
        return std::make_unique<KVR::RenderContextNull>(KVR::RendererType::Null, parameters);
    }
    bool ready() const { return true; }
    std::string deviceErrors() const { return ""; }
    // Whatever name is wrapped, the null context is expected to hand back 0 as the native handle.
    unsigned int expectedNativeName(unsigned int) const { return 0; }
    // A fixed name, since there is no host framebuffer to ask for.
    unsigned int hostFramebuffer() const { return 7; }
};

// Runs the same tests on the OpenGL context, with the GLHost member as the source of readiness,
// device errors and a framebuffer to wrap.
struct GLContext {
    std::unique_ptr<IRenderContext> make(KVR::RenderBackendParameters& parameters)
    {
        return std::make_unique<KVR::RenderContextGL>(KVR::RendererType::OpenGL, parameters);
    }
    // Tests only run when the host came up without an error message.
    bool ready() const { return host.error().empty(); }
    // Read in TearDown; any non-empty string fails the test.
    std::string deviceErrors() const { return kvrtest::GLHost::takeErrors(); }
    // OpenGL is expected to hand back the wrapped framebuffer's own name unchanged.
    unsigned int expectedNativeName(unsigned int name) const { return name; }
    unsigned int hostFramebuffer() const { return host.framebuffer(); }
    kvrtest::GLHost host;
};

// Typed fixture: Kind supplies make, ready, deviceErrors, expectedNativeName and hostFramebuffer,
// so every test below runs once for each type in Kinds.
template <typename Kind> class RenderContextConformance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked before make, so a host that failed to start stops the test before any context
        // exists.
        ASSERT_TRUE(m_kind.ready());
        m_context = m_kind.make(m_parameters);
        // A failed create stops the test, but TearDown still runs.
        ASSERT_TRUE(m_context->create());
    }
    void TearDown() override
    {
        // m_context is null when SetUp stopped at the first assertion, so destroy is only called
        // on a context that was made.
        if (m_context)
            m_context->destroy();
        // Errors are read after destroy, so faults raised while tearing down also fail the test.
        EXPECT_EQ(m_kind.deviceErrors(), "");
    }

    // Equal indices give equal handles, so a resource created through handle(1) is later bound and
    // destroyed through handle(1).
    static GenericHandle handle(uint32_t index) { return GenericHandle::make(index, 1); }

    // One resource of every kind in slot 1, bound where it can be.
    void createAndBindOneOfEach()
    {
        // Three 2-float vertices: 24 bytes at the 8-byte stride of the declaration below.
        const float triangle[] = { -1, -1, 1, -1, 0, 1 };
        KVR::VertexBufferDesc vb;
        vb.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 2, false);
        vb.data = triangle;
        vb.size = sizeof(triangle);
        ASSERT_TRUE(m_context->createVertexBuffer(handle(1), vb));
        // 32-bit indices that cover the three vertices once.
        const uint32_t indices[] = { 0, 1, 2 };
        KVR::IndexBufferDesc ib;
        ib.data = indices;
        ib.size = sizeof(indices);
        ASSERT_TRUE(m_context->createIndexBuffer(handle(1), ib));
        ASSERT_TRUE(
            m_context->createShader(handle(1), kvrtest::kFlatVertexShader, kvrtest::kFlatFragmentShader));
        ASSERT_TRUE(m_context->createShaderConstant(handle(1), "uColor", KVR::ShaderConstantType::Float4));
        // One 4-byte texel for a 1x1 texture, so size equals sizeof(texel).
        const uint32_t texel = 0xFF00FF00u;
        KVR::TextureDesc texture;
        texture.width = 1;
        texture.height = 1;
        texture.data = &texel;
        texture.size = sizeof(texel);
        ASSERT_TRUE(m_context->createTexture2D(handle(1), texture));
        // An 8x8 colour target with a D24S8 depth-stencil buffer; the frame test sizes its
        // viewport and scissors to fit it.
        ASSERT_TRUE(m_context->createRenderTarget(
            handle(1), KVR::TextureFormat::RGBA8, KVR::TextureFormat::D24S8, 8, 8, 0, 0));

        m_context->bindVertexBuffer(handle(1));
        m_context->bindIndexBuffer(handle(1));
        m_context->bindShader(handle(1));
        // Bound on units 0 and 5, so expectNothingBound, which walks every unit, has more than one
        // unit to find cleared.
        m_context->bindTexture(handle(1), 0);
        m_context->bindTexture(handle(1), 5);
        m_context->bindRenderTarget(handle(1));
    }

    // Every getter must report GenericHandle::Invalid; texture units 0 to MaxTextureUnits - 1 are
    // walked, and a failing unit is named in the message.
    void expectNothingBound()
    {
        EXPECT_EQ(m_context->getBoundVertexBuffer(), GenericHandle::Invalid);
        EXPECT_EQ(m_context->getBoundIndexBuffer(), GenericHandle::Invalid);
        EXPECT_EQ(m_context->getBoundShader(), GenericHandle::Invalid);
        for (uint16_t unit = 0; unit < IRenderContext::MaxTextureUnits; ++unit)
            EXPECT_EQ(m_context->getBoundTexture(unit), GenericHandle::Invalid) << unit;
        EXPECT_EQ(m_context->getBoundRenderTarget(), GenericHandle::Invalid);
    }

    Kind m_kind;
    KVR::RenderBackendParameters m_parameters;
    std::unique_ptr<IRenderContext> m_context;
};

using Kinds = ::testing::Types<NullContext, GLContext>;
TYPED_TEST_SUITE(RenderContextConformance, Kinds);

// These are the context's own starting values, not a default-constructed record: the formats test
// shows that Less, Back and 255 all differ from a fresh record.
TYPED_TEST(RenderContextConformance, StartsFromTheDefaultRecord)
{
    IRenderContext& c = *this->m_context;
    EXPECT_EQ(c.getDepthStencilState().depthFunction, KVR::DepthFunction::Less);
    EXPECT_EQ(c.getDepthStencilState().stencilMask, 255);
    EXPECT_EQ(c.getDepthStencilState().front.function, KVR::StencilFunction::Always);
    EXPECT_EQ(c.getBlendState().writeMask, 15u);
    EXPECT_EQ(c.getBlendState().srcColor, KVR::BlendFunction::One);
    EXPECT_EQ(c.getBlendState().blendColor[2], 255);
    EXPECT_EQ(c.getRasterizerState().cullMode, KVR::CullMode::Back);
    EXPECT_EQ(c.getRasterizerState().frontFace, KVR::FrontFace::CounterClockwise);
    EXPECT_EQ(c.getClearDepth(), 1.0f);
    EXPECT_EQ(c.getClearColor(), 0u);
    this->expectNothingBound();
}

TYPED_TEST(RenderContextConformance, ResetDefaultsForgetsEveryBindingAndState)
{
    this->createAndBindOneOfEach();
    // Greater differs from the starting Less, so the last check can only pass if resetDefaults
    // restores the depth state.
    KVR::DepthStencilState depth = this->m_context->getDepthStencilState();
    depth.depthFunction = KVR::DepthFunction::Greater;
    this->m_context->setDepthStencilState(depth, false);
    this->m_context->resetDefaults();
    this->expectNothingBound();
    EXPECT_EQ(this->m_context->getDepthStencilState().depthFunction, KVR::DepthFunction::Less);
}

// Each resource is destroyed while still bound, and each binding must fall back to Invalid,
// including units 0 and 5, which share one texture.
TYPED_TEST(RenderContextConformance, DestroyingBoundResourcesLeavesNothingBound)
{
    this->createAndBindOneOfEach();
    this->m_context->destroyVertexBuffer(this->handle(1));
    this->m_context->destroyIndexBuffer(this->handle(1));
    this->m_context->destroyShader(this->handle(1));
    this->m_context->destroyShaderConstant(this->handle(1));
    this->m_context->destroyTexture(this->handle(1));
    this->m_context->destroyRenderTarget(this->handle(1));
    this->expectNothingBound();
}

// Nothing is asserted here: the frame passes when TearDown finds no device errors after the whole
// call sequence.
TYPED_TEST(RenderContextConformance, AFrameRunsCleanly)
{
    IRenderContext& c = *this->m_context;
    this->createAndBindOneOfEach();
    c.activate();
    KVR::BlendState blend = c.getBlendState();
    blend.blendEnabled = true;
    blend.dstColor = KVR::BlendFunction::OneMinusSrcAlpha;
    c.setBlendState(blend, false);
    // The viewport matches the 8x8 target bound by createAndBindOneOfEach, and the scissor box
    // lies one pixel inside each edge.
    c.setViewport(KVR::Viewport { 0, 0, 8, 8 }, false);
    c.setScissors(KVR::Scissors { 1, 1, 6, 6 }, false);
    c.clear(KVR::ClearFlags::Color | KVR::ClearFlags::Depth | KVR::ClearFlags::Stencil, 0x000000FFu, 1.0f, 0);
    const float color[] = { 1, 0, 0, 1 };
    // A count of 1 for the Float4 constant, i.e. four floats.
    c.setShaderConstant(this->handle(1), color, 1);
    c.setSamplerState(this->handle(1), KVR::SamplerState());
    // DrawAll from start 0 over the three-vertex buffer, then the three-index buffer, both bound
    // above.
    c.draw(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    c.drawIndexed(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    c.pushDebugMarker("frame");
    c.popDebugMarker();
    // Activating again after deactivate checks that a context can be made current a second time.
    c.deactivate();
    c.activate();
    c.deactivate();
}

// Every call gets GenericHandle::Invalid and must neither bind anything nor raise a device error;
// the last check and TearDown confirm both.
TYPED_TEST(RenderContextConformance, InvalidHandlesAreIgnored)
{
    IRenderContext& c = *this->m_context;
    const GenericHandle none = GenericHandle::Invalid;
    c.activate();
    c.bindVertexBuffer(none);
    c.bindIndexBuffer(none);
    c.bindShader(none);
    c.bindTexture(none, 0);
    c.bindRenderTarget(none);
    const float value = 1.0f;
    c.setShaderConstant(none, &value, 1);
    c.setShaderConstant(none, none, &value, 1);
    c.setSamplerState(none, KVR::SamplerState());
    // An indexed draw with no index buffer bound.
    c.drawIndexed(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    c.destroyVertexBuffer(none);
    c.destroyIndexBuffer(none);
    c.destroyShader(none);
    c.destroyShaderConstant(none);
    c.destroyTexture(none);
    c.destroyRenderTarget(none);
    // An invalid handle has no native target, so 0 is expected from both kinds.
    EXPECT_EQ(c.getNativeRenderTargetHandle(none), 0u);
    c.deactivate();
    this->expectNothingBound();
}

// Wraps the host's framebuffer under slot 2, apart from slot 1, and reads its native name back
// through the context.
TYPED_TEST(RenderContextConformance, WrappedFramebufferKeepsItsName)
{
    const unsigned int name = this->m_kind.hostFramebuffer();
    KVR::NativeRenderTargetDesc desc;
    desc.width = 16;
    desc.height = 8;
    // desc.native points at the local name, which outlives the create call.
    desc.native = &name;
    ASSERT_TRUE(this->m_context->createNativeRenderTarget(this->handle(2), desc));
    // 0 for the null kind, and the host's own name for OpenGL.
    EXPECT_EQ(
        this->m_context->getNativeRenderTargetHandle(this->handle(2)), this->m_kind.expectedNativeName(name));
    // A wrapped target is released through the ordinary destroyRenderTarget.
    this->m_context->destroyRenderTarget(this->handle(2));
}

} // namespace
