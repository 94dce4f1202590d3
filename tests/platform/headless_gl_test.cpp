// The surfaceless EGL context that engine render tests build on: a real 3.2 core
// context that renders into a framebuffer object and enforces core-profile rules.
#include "egl_context.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class HeadlessGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_ctx.isValid()) << m_ctx.error(); }
    void TearDown() override
    {
        glDeleteFramebuffers(1, &m_fbo);
        glDeleteTextures(1, &m_tex);
    }

    // Surfaceless contexts have no default framebuffer: draw into a 4x4 texture.
    void bindTarget()
    {
        glGenTextures(1, &m_tex);
        glBindTexture(GL_TEXTURE_2D, m_tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_tex, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, 4, 4);
    }

    vexotest::EglContext m_ctx;
    GLuint m_tex = 0;
    GLuint m_fbo = 0;
};

TEST_F(HeadlessGl, IsCoreProfileAtLeast32)
{
    GLint major = 0, minor = 0, mask = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_GE(major * 10 + minor, 32);
    EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
}

TEST_F(HeadlessGl, ClearsFramebufferAndReadsBack)
{
    bindTarget();
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> px(4 * 4 * 4);
    glReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px[0], 255);
    EXPECT_NEAR(px[1], 128, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
}

// A driver that forgives missing vertex arrays would hide engine mistakes.
TEST_F(HeadlessGl, DrawWithoutVertexArrayIsAnError)
{
    bindTarget();
    while (glGetError() != GL_NO_ERROR) {
    }
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION));
}

} // namespace
