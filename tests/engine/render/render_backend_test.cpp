// The render backend over the null context: handle allocation, refusals and the state without a
// context. Pools are process-wide, so every test gives back what it takes.
#include <kvr/GLContext.h>
#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>

#include "engine/core/test_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using KVR::RenderBackend;

// Each test creates a Null backend on a counting allocator and must destroy everything it creates,
// or TearDown's balance check fails.
class NullBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        KVR::MemorySystem::Create(&m_allocator, 0);
        // Taken after the memory system is created, so its own allocation is left out of the
        // balance.
        m_liveBefore = m_allocator.live;
        ASSERT_TRUE(RenderBackend::create(KVR::RendererType::Null, m_parameters));
    }
    void TearDown() override
    {
        RenderBackend::destroy();
        // The backend must free everything it allocated.
        EXPECT_EQ(m_allocator.live, m_liveBefore);
        KVR::MemorySystem::Destroy();
    }

    kvrtest::CountingAllocator m_allocator;
    int m_liveBefore = 0;
    KVR::RenderBackendParameters m_parameters;
};

TEST_F(NullBackend, DestroyedSlotIsReusedWithTheNextGeneration)
{
    const KVR::TextureID first = RenderBackend::createTexture2D(KVR::TextureDesc());
    ASSERT_NE(first, KVR::TextureID::Invalid);
    RenderBackend::destroyTexture(first);
    const KVR::TextureID second = RenderBackend::createTexture2D(KVR::TextureDesc());
    EXPECT_EQ(second.getIndex(), first.getIndex());
    // The expected generation uses the same wrap from 65535 to 1 as the pool.
    EXPECT_EQ(second.getGeneration(), first.getGeneration() % 65535 + 1);
    RenderBackend::destroyTexture(second);
}

TEST_F(NullBackend, DestroyingInvalidOrStaleHandlesIsHarmless)
{
    const KVR::ShaderID shader = RenderBackend::createShader("v", "f");
    ASSERT_NE(shader, KVR::ShaderID::Invalid);
    RenderBackend::destroyShader(shader);
    RenderBackend::destroyShader(shader);
    RenderBackend::destroyShader(KVR::ShaderID::Invalid);
    // The slot went back once: the next two creations get two different slots.
    const KVR::ShaderID a = RenderBackend::createShader("v", "f");
    const KVR::ShaderID b = RenderBackend::createShader("v", "f");
    // Had the slot been freed twice, the two creations could have landed on the same slot.
    EXPECT_EQ(a.getIndex(), shader.getIndex());
    EXPECT_NE(b.getIndex(), a.getIndex());
    RenderBackend::destroyShader(a);
    RenderBackend::destroyShader(b);
}

TEST_F(NullBackend, ShaderPoolHolds512)
{
    std::vector<KVR::ShaderID> shaders;
    for (int i = 0; i < 512; ++i) {
        shaders.push_back(RenderBackend::createShader("v", "f"));
        ASSERT_NE(shaders.back(), KVR::ShaderID::Invalid) << i;
    }
    // The 513th shader is refused.
    EXPECT_EQ(RenderBackend::createShader("v", "f"), KVR::ShaderID::Invalid);
    RenderBackend::destroyShader(shaders.back());
    // Freeing one slot lets creation succeed again.
    shaders.back() = RenderBackend::createShader("v", "f");
    EXPECT_NE(shaders.back(), KVR::ShaderID::Invalid);
    for (KVR::ShaderID s : shaders)
        RenderBackend::destroyShader(s);
}

TEST_F(NullBackend, EveryKindOfResourceGetsAHandle)
{
    const KVR::VertexBufferID vb = RenderBackend::createVertexBuffer(KVR::VertexBufferDesc());
    const KVR::IndexBufferID ib = RenderBackend::createIndexBuffer(KVR::IndexBufferDesc());
    const KVR::ShaderConstantID constant
        = RenderBackend::createShaderConstant("uColor", KVR::ShaderConstantType::Float4);
    const KVR::TextureID texture = RenderBackend::createNativeTexture2D(KVR::NativeTextureDesc());
    const KVR::RenderTargetID target
        = RenderBackend::createRenderTarget(KVR::TextureFormat::RGBA8, KVR::TextureFormat::D24S8, 4, 4);
    const KVR::RenderTargetID native = RenderBackend::createNativeRenderTarget(KVR::NativeRenderTargetDesc());
    const KVR::RenderTargetID fromTextures = RenderBackend::createRenderTarget(&texture, 1);
    for (uint32_t handle : { vb.getValue(), ib.getValue(), constant.getValue(), texture.getValue(),
             target.getValue(), native.getValue(), fromTextures.getValue() })
        EXPECT_NE(handle, 0u);
    // The null context gives no native handle for a wrapped target.
    EXPECT_EQ(RenderBackend::getNativeRenderTargetHandle(native), 0u);
    EXPECT_EQ(RenderBackend::getCapabilities().rendererType, 0xFFFFFFFFu);
    RenderBackend::destroyVertexBuffer(vb);
    RenderBackend::destroyIndexBuffer(ib);
    RenderBackend::destroyShaderConstant(constant);
    RenderBackend::destroyTexture(texture);
    RenderBackend::destroyRenderTarget(target);
    RenderBackend::destroyRenderTarget(native);
    RenderBackend::destroyRenderTarget(fromTextures);
}

TEST_F(NullBackend, RenderTargetFromMoreThan32TexturesIsRefused)
{
    std::vector<KVR::TextureID> textures(33, KVR::TextureID::Invalid);
    // 33 entries exceed the limit of 32, and a null array is refused even with a count of 1.
    EXPECT_EQ(RenderBackend::createRenderTarget(textures.data(), 33), KVR::RenderTargetID::Invalid);
    EXPECT_EQ(RenderBackend::createRenderTarget(nullptr, 1), KVR::RenderTargetID::Invalid);
}

TEST_F(NullBackend, SecondCreateIsRefusedAndKeepsTheContext)
{
    EXPECT_FALSE(RenderBackend::create(KVR::RendererType::Null, m_parameters));
    // The refused second create leaves the first context in place.
    EXPECT_TRUE(RenderBackend::isCreated());
}

// Sets up its own memory system and backend, since this suite does not use the NullBackend
// fixture.
TEST(NullBackendDeathTest, HandleIndexOutsideItsPoolIsIgnored)
{
    kvrtest::CountingAllocator allocator;
    KVR::MemorySystem::Create(&allocator, 0);
    KVR::RenderBackendParameters parameters;
    ASSERT_TRUE(RenderBackend::create(KVR::RendererType::Null, parameters));
    // Render-target handles come back from the application as plain numbers.
    const KVR::RenderTargetID outside(KVR::GenericHandle::make(RenderBackend::MaxRenderTargets + 5, 1));
    // Debug builds die with the message; other builds must ignore the out-of-range index.
    EXPECT_DEBUG_DEATH(RenderBackend::destroyRenderTarget(outside), "outside its pool");
    RenderBackend::destroy();
    KVR::MemorySystem::Destroy();
}

// With no context, every operation does nothing and answers Invalid, 0 or false.
void expectNothingWithoutContext()
{
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_FALSE(RenderBackend::isCreated());
    RenderBackend::activate();
    RenderBackend::setViewport(0, 0, 4, 4);
    RenderBackend::clearColor(1, 1, 1, 1);
    RenderBackend::bindTexture(KVR::TextureID::Invalid, 0);
    RenderBackend::draw(KVR::PrimitiveType::Triangles, 0, KVR::DrawAll);
    RenderBackend::deactivate();
    EXPECT_EQ(RenderBackend::createTexture2D(KVR::TextureDesc()), KVR::TextureID::Invalid);
    EXPECT_EQ(RenderBackend::createShader("v", "f"), KVR::ShaderID::Invalid);
    EXPECT_EQ(
        RenderBackend::createNativeRenderTarget(KVR::NativeRenderTargetDesc()), KVR::RenderTargetID::Invalid);
    EXPECT_EQ(RenderBackend::getNativeRenderTargetHandle(KVR::RenderTargetID::Invalid), 0u);
    // A made-up handle must be ignored when there is no context.
    RenderBackend::destroyTexture(KVR::TextureID(KVR::GenericHandle::make(3, 1)));
    // Destroy must also be harmless when there is no context.
    RenderBackend::destroy();
}

TEST(RenderBackendWithoutContext, RendererTypesWithoutAContextAreRefused)
{
    kvrtest::CountingAllocator allocator;
    KVR::MemorySystem::Create(&allocator, 0);
    KVR::RenderBackendParameters parameters;
    // Count is not a real renderer type and must be refused like the others.
    for (auto type : { KVR::RendererType::Direct3D9, KVR::RendererType::Direct3D11, KVR::RendererType::Metal,
             KVR::RendererType::Vulkan, KVR::RendererType::Count }) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(RenderBackend::create(type, parameters));
        expectNothingWithoutContext();
    }
    // Every refused attempt freed whatever it allocated, leaving only this one allocation.
    EXPECT_EQ(allocator.live, 1); // the memory system's own debug allocator
    KVR::MemorySystem::Destroy();
}

TEST(RenderBackendWithoutContext, FailedContextAllocationLeavesNoContext)
{
    kvrtest::CountingAllocator allocator;
    KVR::MemorySystem::Create(&allocator, 0);
    KVR::RenderBackendParameters parameters;
    // Makes the context's own allocation fail, so creation must return false and keep nothing.
    allocator.failNextAllocation();
    EXPECT_FALSE(RenderBackend::create(KVR::RendererType::Null, parameters));
    expectNothingWithoutContext();
    KVR::MemorySystem::Destroy();
}

// Without loaded OpenGL entry points the OpenGL context cannot work: refused, nothing called.
TEST(RenderBackendWithoutContext, OpenGLWithoutEntryPointsIsRefused)
{
    kvrtest::CountingAllocator allocator;
    KVR::MemorySystem::Create(&allocator, 0);
    KVR::RenderBackendParameters parameters;
    // Null loader arguments load no entry points.
    EXPECT_FALSE(KVR::GLContext::loadFunctions(nullptr, nullptr));
    EXPECT_FALSE(RenderBackend::create(KVR::RendererType::OpenGL, parameters));
    expectNothingWithoutContext();
    EXPECT_EQ(allocator.live, 1);
    KVR::MemorySystem::Destroy();
}

TEST(RenderBackendWithoutContext, NoMemorySystemNoContext)
{
    KVR::RenderBackendParameters parameters;
    // Without MemorySystem::Create there is nothing to allocate the context from.
    EXPECT_FALSE(RenderBackend::create(KVR::RendererType::Null, parameters));
    expectNothingWithoutContext();
}

} // namespace
