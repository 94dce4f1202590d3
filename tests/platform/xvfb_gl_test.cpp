// The shared Xvfb fixture: Qt code gets a real 3.2 core context through xcb.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <gtest/gtest.h>

namespace {

TEST(XvfbDisplay, QtGetsCoreProfileContext)
{
    ASSERT_NE(qgetenv("DISPLAY"), QByteArray()) << "the Xvfb fixture did not run";
    int argc = 1;
    char arg0[] = "xvfb_gl_test";
    char* argv[] = {arg0, nullptr};
    QGuiApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    QSurfaceFormat fmt;
    fmt.setVersion(3, 2);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext ctx;
    ctx.setFormat(fmt);
    ASSERT_TRUE(ctx.create());
    QOffscreenSurface surface;
    surface.setFormat(ctx.format());
    surface.create();
    ASSERT_TRUE(ctx.makeCurrent(&surface));

    // Ask the driver itself: Qt's own format report is not proof of the profile.
    GLint mask = 0;
    ctx.functions()->glGetIntegerv(0x9126 /* GL_CONTEXT_PROFILE_MASK */, &mask);
    EXPECT_TRUE(mask & 0x1 /* core bit */);
    const auto v = ctx.format().version();
    EXPECT_GE(v.first * 10 + v.second, 32);
    ctx.doneCurrent();
}

} // namespace
