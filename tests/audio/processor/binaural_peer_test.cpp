// The binaural processor beside libspatialaudio (first order, same SOFA set, same sources and
// yaw): the signs of the level and time differences, and head rotation. Samples are not
// compared: first order smears the image.
#include "binaural_render.h"
#include "spatialaudio_peer.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace vexotest;

constexpr size_t kSettle = 12 * kFrame;

TEST(BinauralPeer, CueSignsAgreeWithTheAmbisonicRenderer)
{
    const std::vector<float> noise = pinkNoise(28 * kFrame, 21);
    std::printf("azimuth  ILD ours (peer)    ITD ms ours (peer)\n");
    // One peer for every direction (its set-up is slow); what the last direction left in it is
    // past before the measured stretch.
    PeerRenderer peer;
    ASSERT_TRUE(peer.configure(1));
    peer.setYaw(0.0f);
    for (int az = -150; az <= 180; az += 30) {
        ProcessorPtr p = makeBinaural(1);
        ASSERT_TRUE(p);
        setPosition(p.get(), 0, az, 0);
        const Ears ours = render(p.get(), { noise });
        peer.setSource(0, float(az), 0.0f);
        const Ears theirs = peer.render(noise);
        const double ildOurs = ild(ours, kSettle), ildPeer = ild(theirs, kSettle);
        const double itdOurs = itdMs(ours, kSettle), itdPeer = itdMs(theirs, kSettle);
        std::printf("%5d   %6.2f (%6.2f)   %6.3f (%6.3f)\n", az, ildOurs, ildPeer, itdOurs, itdPeer);
        if (std::fabs(ildPeer) > 1.0) {
            SCOPED_TRACE(az);
            EXPECT_EQ(ildOurs > 0, ildPeer > 0);
            EXPECT_EQ(itdOurs > 0, itdPeer > 0);
        }
    }
}

TEST(BinauralPeer, YawBringsASideSourceToTheFrontInBoth)
{
    const std::vector<float> noise = pinkNoise(32 * kFrame, 22);
    double ours[2], theirs[2];
    PeerRenderer peer;
    ASSERT_TRUE(peer.configure(1));
    peer.setSource(0, 90.0f, 0.0f);
    for (int turned = 0; turned < 2; ++turned) {
        ProcessorPtr p = makeBinaural(1);
        setPosition(p.get(), 0, 90, 0);
        setYaw(p.get(), turned ? 90 : 0);
        ours[turned] = ild(render(p.get(), { noise }), kSettle);
        peer.setYaw(turned ? 90.0f : 0.0f);
        theirs[turned] = ild(peer.render(noise), kSettle);
    }
    std::printf("source at +90: ILD ours %.2f -> %.2f dB, peer %.2f -> %.2f dB with yaw +90\n", ours[0],
        ours[1], theirs[0], theirs[1]);
    EXPECT_GT(ours[0], 6.0);
    EXPECT_GT(theirs[0], 3.0);
    EXPECT_LT(std::fabs(ours[1]), 1.5);
    EXPECT_LT(std::fabs(theirs[1]), 1.5);
}

} // namespace
