// What the player item shows: a 2048 x 1024 window filled by the item, playing a still frame, is
// grabbed at three view directions and compared (luma PSNR) with the engine's own rendering of the
// frame through the same eye surface, made by a separate program on a surfaceless context.
#include "player_support.h"
#include "scene_support.h"

#include <player/PlayItem.h>

#include <QProcess>
#include <QQuaternion>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using playertest::ScriptedMovie;
using playertest::TestWindow;
using playertest::waitFor;

struct View {
    float yaw;
    float pitch;
};

// The engine's picture of the test frame at view, as luma bytes, top row first.
std::vector<uint8_t> reference(const View& view, const QTemporaryDir& dir)
{
    const QQuaternion q = QQuaternion::fromEulerAngles(view.pitch, view.yaw, 0.0f);
    const QString out = dir.filePath(QStringLiteral("reference_%1_%2.gray").arg(view.yaw).arg(view.pitch));
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(VEXO_EYE_REFERENCE),
        { QString::fromStdString(playertest::media("testsrc2_2048x1024.nv12")), QString::number(q.x(), 'g', 9),
            QString::number(q.y(), 'g', 9), QString::number(q.z(), 'g', 9), QString::number(q.scalar(), 'g', 9),
            out });
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    std::ifstream in(out.toStdString(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<float> lumaOf(const QImage& shot)
{
    const QImage rgba = shot.convertToFormat(QImage::Format_RGBA8888);
    std::vector<uint8_t> bytes(size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y)
        std::copy_n(rgba.constScanLine(y), size_t(rgba.width()) * 4, &bytes[size_t(y) * rgba.width() * 4]);
    return scenetest::lumaOf(bytes);
}

TEST(PlayItemPicture, ShowsTheEnginesViewAtEachDirection)
{
    playertest::app();
    ScriptedMovie scripted;
    TestWindow w(playertest::playerWindow(playertest::movie(), 2048, 1024));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying() && ScriptedMovie::framesPrepared() > 2; }));

    QTemporaryDir dir;
    const View views[] = { { 0, 0 }, { 90, 0 }, { -45, 30 } };
    std::vector<std::vector<float>> shots;
    for (const View& view : views) {
        SCOPED_TRACE(testing::Message() << "yaw " << view.yaw << " pitch " << view.pitch);
        player->setYaw(view.yaw);
        player->setPitch(view.pitch);
        const QImage shot = w.window()->grabWindow();
        ASSERT_EQ(shot.size(), QSize(2048, 1024));
        const std::vector<uint8_t> expected = reference(view, dir);
        ASSERT_EQ(expected.size(), size_t(2048) * 1024) << "the reference program failed";
        shots.push_back(lumaOf(shot));
        const double db = scenetest::psnr(shots.back(), expected);
        std::printf("[ picture  ] yaw %g pitch %g: %.2f dB\n", double(view.yaw), double(view.pitch), db);
        EXPECT_GE(db, 35.0);
    }
    // The comparison tells views apart: the first view's shot against the second's reference.
    const double other = scenetest::psnr(shots[0], reference(views[1], dir));
    std::printf("[ picture  ] yaw 0 shot against yaw 90 reference: %.2f dB\n", other);
    EXPECT_LT(other, 25.0);
}

} // namespace
