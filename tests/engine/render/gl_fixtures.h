// Fixtures of the OpenGL tests: the OpenGL context driven directly (for its cache and call
// counts), or the whole backend. Both draw into the host frame buffer of GLHost by default and
// fail a test that leaves an OpenGL error behind.
#pragma once

#include "gl_call_counter.h"
#include "gl_host.h"

#include <kvr/RenderBackend.h>

#include "gl/RenderContextGL.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kvrtest {

class GLContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_host.error(), "");
        m_context = std::make_unique<KVR::RenderContextGL>(KVR::RendererType::OpenGL, m_parameters);
        ASSERT_TRUE(m_context->create());
        m_context->activate();
        ASSERT_EQ(GLHost::takeErrors(), "");
        GLCallCounter::reset();
    }
    void TearDown() override
    {
        if (m_context)
            m_context->destroy();
        EXPECT_EQ(GLHost::takeErrors(), "");
    }

    // Handles are the backend's business; here any slot with generation 1 will do.
    static KVR::GenericHandle handle(uint32_t index) { return KVR::GenericHandle::make(index, 1); }

    // A vertex buffer of 2D positions ("aPosition", two floats each).
    KVR::GenericHandle makePositions(uint32_t index, const std::vector<float>& xy)
    {
        KVR::VertexBufferDesc desc;
        desc.declaration.addAttribute("aPosition", KVR::VertexAttributeFormat::Float, 2, false);
        desc.data = xy.data();
        desc.size = xy.size() * sizeof(float);
        EXPECT_TRUE(m_context->createVertexBuffer(handle(index), desc));
        return handle(index);
    }
    // The flat-colour program with its "uColor" constant in slot index.
    KVR::GenericHandle makeFlatShader(uint32_t index)
    {
        EXPECT_TRUE(m_context->createShader(handle(index), kFlatVertexShader, kFlatFragmentShader));
        EXPECT_TRUE(
            m_context->createShaderConstant(handle(index), "uColor", KVR::ShaderConstantType::Float4));
        return handle(index);
    }

    GLHost m_host;
    KVR::RenderBackendParameters m_parameters;
    std::unique_ptr<KVR::RenderContextGL> m_context;
};

class GLBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_host.error(), "");
        ASSERT_TRUE(KVR::RenderBackend::create(KVR::RendererType::OpenGL, m_parameters));
        KVR::RenderBackend::activate();
        ASSERT_EQ(GLHost::takeErrors(), "");
    }
    void TearDown() override
    {
        KVR::RenderBackend::deactivate();
        KVR::RenderBackend::destroy();
        EXPECT_EQ(GLHost::takeErrors(), "");
    }

    GLHost m_host;
    KVR::RenderBackendParameters m_parameters;
};

} // namespace kvrtest
