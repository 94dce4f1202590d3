// The player item with a headset of the tests' fake runtime: the view follows the headset's pose
// (each eye handed to the runtime shows the part of a four-coloured movie that its render pose looks
// at), and a headset unplugged while in use leaves the headset view through QML.
#include "FakeHmdSession.h"
#include "player_support.h"
#include "time_scale.h"

#include <player/PlayItem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using playertest::ScriptedMovie;
using playertest::TestWindow;
using playertest::waitFor;

constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

struct Colour {
    const char* name;
    uint8_t y, u, v; // BT.601 limited range
};
// Sectors of 90 degrees from the frame's left edge.
const Colour kSectors[4] = { { "red", 81, 90, 240 }, { "green", 145, 54, 34 }, { "blue", 41, 240, 110 },
    { "white", 235, 128, 128 } };

std::vector<uint8_t> fourSectors()
{
    std::vector<uint8_t> nv12(size_t(kWidth) * kHeight * 3 / 2);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            nv12[size_t(y) * kWidth + x] = kSectors[x * 4 / kWidth].y;
    }
    uint8_t* chroma = nv12.data() + size_t(kWidth) * kHeight;
    for (int y = 0; y < kHeight / 2; ++y) {
        for (int x = 0; x < kWidth / 2; ++x) {
            chroma[(size_t(y) * kWidth / 2 + x) * 2] = kSectors[x * 8 / kWidth].u;
            chroma[(size_t(y) * kWidth / 2 + x) * 2 + 1] = kSectors[x * 8 / kWidth].v;
        }
    }
    return nv12;
}

// The sector a head turned yaw degrees to the left looks at: straight ahead is the frame's middle.
int sectorAt(float yaw)
{
    double u = 0.5 - double(yaw) / 360.0;
    u -= std::floor(u);
    return int(u * 4) % 4;
}

// The sector whose colour a pixel (0xRRGGBBAA) shows, or -1.
int sectorOf(uint32_t pixel)
{
    const int r = pixel >> 24, g = pixel >> 16 & 0xFF, b = pixel >> 8 & 0xFF;
    if (r > 200 && g > 200 && b > 200)
        return 3;
    if (r > 150 && g < 100 && b < 100)
        return 0;
    if (g > 150 && r < 100 && b < 100)
        return 1;
    if (b > 150 && r < 100 && g < 100)
        return 2;
    return -1;
}

TEST(PlayItemHeadset, ShowsEachEyeAtItsRenderPoseAndLeavesTheHeadsetWhenUnplugged)
{
    playertest::app();
    // Views half-way into each sector, so a picture from another pose shows another colour.
    FakeHmdSession fake("count 1\nconnected 1\ntracked 1\nyaws 45 135 225 315\n");
    ASSERT_TRUE(fake.loaded());
    ScriptedMovie scripted({}, fourSectors(), kWidth, kHeight);
    TestWindow w(playertest::playerWindow(
        playertest::movie(), 640, 320, "onDeviceFoundChanged: if (!deviceFound) disableHmd()"));
    auto* player = w.find<PlayItem>("player");
    ASSERT_TRUE(player) << w.errors().toStdString();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }, testtime::ms(10000)));
    EXPECT_TRUE(player->deviceFound());

    player->enableHmd();
    // A frame into the headset's window can take a second on a loaded machine under the
    // sanitizers (the software renderer maps that window's buffers anew each time).
    ASSERT_TRUE(waitFor([&] { return fake.count(FakeEndFrame) >= 12; }, testtime::ms(60000)));
    const std::vector<FakeHmdCall> frames = fake.calls(FakeEndFrame);
    int checked = 0;
    for (const FakeHmdCall& frame : frames) {
        for (int eye = 0; eye < 2; ++eye) {
            // The first frames of a ring show its clear colours until the engine draws.
            if (sectorOf(frame.centre[eye]) < 0)
                continue;
            SCOPED_TRACE(testing::Message() << "frame " << frame.frame << " eye " << eye << " yaw " << frame.yaw[eye]);
            EXPECT_EQ(sectorOf(frame.centre[eye]), sectorAt(frame.yaw[eye]));
            ++checked;
        }
    }
    EXPECT_GE(checked, 16);

    // Unplugged: discovery notices within its poll, and the document leaves the headset view.
    const int prepared = ScriptedMovie::framesPrepared();
    fake.writeScript("count 0\n");
    EXPECT_TRUE(waitFor([&] { return !player->deviceFound(); }, testtime::ms(8000)));
    EXPECT_TRUE(waitFor([&] { return fake.count(FakeDestroy) >= 1; }, testtime::ms(10000)));
    EXPECT_TRUE(waitFor([&] { return ScriptedMovie::framesPrepared() > prepared + 5; }, testtime::ms(10000)));
    EXPECT_EQ(fake.overlaps(), 0);
    w.close();
    ::unsetenv("VEXO_HMD_RUNTIME");
}

} // namespace
