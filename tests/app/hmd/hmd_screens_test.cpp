// The headset window on the second of two X screens: the screen shows what the runtime draws (the
// eye buffers' clear colours, then what was rendered).
#include "FakeHmdSession.h"
#include "hmd_harness.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using VEXO::GraphicsAPI;
using VEXO::HMDDeviceDK2;
using VEXO::Result;
using namespace hmdtest;

// The root window of X screen `screen`, as `import` sees it.
QImage screenShot(int screen)
{
    const QString file = QStringLiteral("/tmp/hmd_screen_%1.png").arg(QCoreApplication::applicationPid());
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY")) + QStringLiteral(".%1").arg(screen);
    QProcess::execute(QStringLiteral("import"), { "-display", display, "-window", "root", file });
    QImage shot(file);
    QFile::remove(file);
    return shot;
}

// Left and right halves' centres as 0xRRGGBBAA.
std::pair<uint32_t, uint32_t> halves(const QImage& shot)
{
    const auto at = [&](int x) {
        const QRgb p = shot.pixel(x, shot.height() / 2);
        return uint32_t(qRed(p)) << 24 | uint32_t(qGreen(p)) << 16 | uint32_t(qBlue(p)) << 8 | 0xFF;
    };
    return { at(shot.width() / 4), at(shot.width() * 3 / 4) };
}

TEST(HmdScreens, WindowOpensOnTheHeadsetsScreenAndShowsBothEyes)
{
    GlContext context;
    ASSERT_TRUE(context.isCurrent());
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    FakeHmdSession fake("display 1\n");
    PaintingFacade facade;
    facade.paint = false;
    HMDDeviceDK2 device(&facade);
    ASSERT_EQ(device.initialize(GraphicsAPI::OpenGL), Result::OK);
    ASSERT_TRUE(processUntil([] { return headsetWindow() && headsetWindow()->isExposed(); }));
    EXPECT_EQ(headsetWindow()->screen(), QGuiApplication::screens()[1]);
    EXPECT_EQ(headsetWindow()->geometry(), QGuiApplication::screens()[1]->geometry());

    // Buffers 0, 1 and 2 submitted: the screen shows the third's shades.
    for (int i = 0; i < 3; ++i)
        renderFrame(device, facade);
    QImage shot = screenShot(1);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(1920, 1080));
    EXPECT_EQ(halves(shot), std::make_pair(0x800000FFu, 0x008000FFu));

    facade.paint = true;
    renderFrame(device, facade);
    shot = screenShot(1);
    EXPECT_EQ(halves(shot), std::make_pair(paintColour(4, 0, 0.0f), paintColour(4, 1, 0.0f)));
    EXPECT_NE(halves(screenShot(0)).first, paintColour(4, 0, 0.0f)) << "the first screen is left alone";
    EXPECT_EQ(fake.count(FakeEndFrame), 4u);
}

} // namespace
