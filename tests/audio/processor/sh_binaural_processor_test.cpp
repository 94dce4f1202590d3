// The SH headphone renderer: its configurations, gain and mute, head rotation, agreement with
// the SOFA set at low frequencies, and its cues beside libspatialaudio's first-order renderer on
// the same B-format field.
#include "binaural_render.h"
#include "sofa_reference.h"
#include "spatialaudio_peer.h"

#include <processor/control_factory.h>
#include <processor/sh_binaural_processor.h>

#include <dsp/sh_binaural_filter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace vexotest;
using vrprocessor::ProcessorConfig;

using Field = std::vector<std::vector<float>>; // W, Y, Z, X

ProcessorConfig shConfig()
{
    return binauralConfig(4);
}

ProcessorPtr makeSh()
{
    ProcessorPtr p(vrprocessor::ShBinauralProcessor::Create());
    if (p && p->Init(shConfig()) != 0)
        p.reset();
    return p;
}

// A plane wave of the signal from (azimuth, elevation) in degrees.
Field planeWave(const std::vector<float>& s, double azimuth, double elevation)
{
    const double a = azimuth * M_PI / 180.0, e = elevation * M_PI / 180.0;
    const double g[4] = { 1.0, std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e) };
    Field f(4, std::vector<float>(s.size()));
    for (size_t c = 0; c < 4; ++c)
        for (size_t k = 0; k < s.size(); ++k)
            f[c][k] = float(g[c] * s[k]);
    return f;
}

double peak(const Ears& e)
{
    double p = 0;
    for (size_t k = 0; k < e.left.size(); ++k)
        p = std::max({ p, double(std::fabs(e.left[k])), double(std::fabs(e.right[k])) });
    return p;
}

// Largest difference of the two renderings from sample `from` on.
double largestDifference(const Ears& a, const Ears& b, size_t from)
{
    double d = 0;
    for (size_t k = from; k < a.left.size(); ++k)
        d = std::max(
            { d, double(std::fabs(a.left[k] - b.left[k])), double(std::fabs(a.right[k] - b.right[k])) });
    return d;
}

TEST(ShBinauralProcessor, AcceptsFourChannelsToTwoEarsOnly)
{
    struct Case {
        const char* name;
        void (*change)(ProcessorConfig&);
    };
    const Case cases[] = {
        { "three inputs", [](ProcessorConfig& c) { c.inputChannelCount = 3; } },
        { "five inputs", [](ProcessorConfig& c) { c.inputChannelCount = 5; } },
        { "one output", [](ProcessorConfig& c) { c.outputChannelCount = 1; } },
        { "a device name", [](ProcessorConfig& c) { c.deviceName = "trelk1"; } },
        { "1024-sample frames", [](ProcessorConfig& c) { c.frameSize = 1024; } },
        { "44.1 kHz", [](ProcessorConfig& c) { c.sampleRate = 44100; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorConfig config = shConfig();
        c.change(config);
        ProcessorPtr p(vrprocessor::ShBinauralProcessor::Create());
        EXPECT_EQ(p->Init(config), 1);
    }
    ProcessorPtr p = makeSh();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetInputChannelControl(), nullptr); // no per-channel input gains
}

TEST(ShBinauralProcessor, UnturnedOutputIsTheFilteredFieldTimesHalfTheGain)
{
    ProcessorPtr p = makeSh();
    vrprocessor::ControlFactory().GetControl<vrprocessor::IOutputChannelControl>(p.get())->SetGain(0.8);
    Field field(4);
    for (size_t c = 0; c < 4; ++c)
        field[c] = pinkNoise(3 * kFrame, 40 + uint32_t(c));
    const Ears ours = render(p.get(), field);

    ShBinauralFFTFilterData* filter = nullptr;
    initShBinauralFFTFilterData(&filter, 1, kFrame);
    std::vector<float> left(kFrame), right(kFrame);
    float* ears[] = { left.data(), right.data() };
    for (size_t f = 0; f < 3; ++f) {
        const float* in[4];
        for (size_t c = 0; c < 4; ++c)
            in[c] = field[c].data() + f * kFrame;
        processShBinauralFFTFilter(filter, in, ears);
        for (size_t k = 0; k < kFrame; ++k) {
            ASSERT_NEAR(ours.left[f * kFrame + k], 0.4f * left[k], 1e-5);
            ASSERT_NEAR(ours.right[f * kFrame + k], 0.4f * right[k], 1e-5);
        }
    }
    freeShBinauralFFTFilterData(filter);
}

TEST(ShBinauralProcessor, MuteIsSilenceAtOnceWhileTheStatesRunOn)
{
    ProcessorPtr muted = makeSh(), plain = makeSh();
    const Field field = planeWave(pinkNoise(4 * kFrame, 3), 60, 10);
    auto* control = vrprocessor::ControlFactory().GetControl<vrprocessor::IOutputChannelControl>(muted.get());
    std::vector<float> a(2 * kFrame), b(2 * kFrame);
    for (size_t f = 0; f < 4; ++f) {
        control->SetMute(f == 1 || f == 2);
        const void* in[4];
        for (size_t c = 0; c < 4; ++c)
            in[c] = field[c].data() + f * kFrame;
        const void* outA[] = { a.data() };
        const void* outB[] = { b.data() };
        for (auto [p, out] : { std::pair { muted.get(), outA }, std::pair { plain.get(), outB } }) {
            p->SetInputBuffer(in);
            p->SetOutputBuffer(out);
            ASSERT_EQ(p->Process(), 0);
        }
        if (f == 1 || f == 2)
            EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 0.0f; })) << f;
        else
            EXPECT_EQ(a, b) << f; // unmuted, it carries on as if never muted
    }
}

TEST(ShBinauralProcessor, TurnedFieldEqualsTheSourceTurnedBack)
{
    struct Case {
        double source, yaw, equalSource, equalYaw;
    };
    const Case cases[] = { { 50, 20, 30, 0 }, { -100, -45, -55, 0 }, { 170, 90, 80, 0 }, { 30, 360, 30, 0 } };
    const std::vector<float> noise = pinkNoise(4 * kFrame, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " at yaw " << c.yaw);
        ProcessorPtr turned = makeSh(), reference = makeSh();
        setYaw(turned.get(), c.yaw);
        setYaw(reference.get(), c.equalYaw);
        const Ears a = render(turned.get(), planeWave(noise, c.source, 20));
        const Ears b = render(reference.get(), planeWave(noise, c.equalSource, 20));
        // The first frame fades in from no rotation; its tail rings into the second.
        EXPECT_LT(largestDifference(a, b, 2 * kFrame), 1e-4 * peak(b));
    }
}

// Ear responses of a plane-wave impulse from each horizontal measurement direction beside the
// set's own: below 500 Hz (from 187.5 Hz, where the set's measurements start to hold the head
// rather than its loudspeaker's roll-off) the levels agree within 1.5 dB, the table's one scale
// aside.
TEST(ShBinauralProcessor, HorizontalPlaneMatchesTheSetBelow500Hz)
{
    std::vector<float> impulse(2 * kFrame, 0.0f);
    impulse[0] = 1.0f;
    std::vector<double> ratios;
    for (int az = 0; az < 360; az += 15) {
        ProcessorPtr p = makeSh();
        const Ears ours = render(p.get(), planeWave(impulse, az, 0));
        const Ears set = sofaEars(impulse, float(az), 0.0f);
        for (int ear = 0; ear < 2; ++ear) {
            const auto& a = ear ? ours.right : ours.left;
            const auto& b = ear ? set.right : set.left;
            const auto sa = referenceRealDft(std::vector<double>(a.begin(), a.end()));
            const auto sb = referenceRealDft(std::vector<double>(b.begin(), b.end()));
            double ea = 0, eb = 0;
            for (size_t k = 4; k <= 10; ++k) {
                ea += std::norm(sa[k]);
                eb += std::norm(sb[k]);
            }
            ratios.push_back(db(ea / eb));
        }
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("187-469 Hz level against the set's: %.2f to %.2f dB around %.2f dB\n",
        sorted.front() - median, sorted.back() - median, median);
    for (size_t i = 0; i < ratios.size(); ++i)
        EXPECT_NEAR(ratios[i], median, 1.5) << "azimuth " << 15 * (i / 2) << (i % 2 ? " right" : " left");
}

TEST(ShBinauralPeer, PeerWritesAcnOrderWithSn3dGains)
{
    struct Case {
        float azimuth, elevation, w, y, z, x;
    };
    const Case cases[]
        = { { 90, 0, 1, 1, 0, 0 }, { 0, 0, 1, 0, 0, 1 }, { 0, 90, 1, 0, 1, 0 }, { -90, 0, 1, -1, 0, 0 } };
    for (const Case& c : cases) {
        const auto g = peerEncoderGains(c.azimuth, c.elevation);
        SCOPED_TRACE(testing::Message() << c.azimuth << ", " << c.elevation);
        EXPECT_NEAR(g[0], c.w, 1e-5);
        EXPECT_NEAR(g[1], c.y, 1e-5);
        EXPECT_NEAR(g[2], c.z, 1e-5);
        EXPECT_NEAR(g[3], c.x, 1e-5);
    }
}

// The same B-format pink noise through both renderers, 12 azimuths at three elevations, beside
// the set's own ears. Above 1.5 kHz the peer's cube of virtual loudspeakers keeps about half the
// head's level difference, where our filters fit the set's magnitudes: the levels are held to
// the set, the signs and the time differences to the peer.
TEST(ShBinauralPeer, LevelAndTimeCuesAgreeWithThePeerAndTheSet)
{
    constexpr size_t kSettle = 8 * kFrame;
    const std::vector<float> noise = pinkNoise(24 * kFrame, 31);
    PeerFieldRenderer peer;
    ASSERT_TRUE(peer.configure());
    peer.setYaw(0.0f);
    std::printf("azimuth elevation   ILD ours (peer) [set]       ITD ms ours (peer)\n");
    for (int el : { 0, 45, -45 })
        for (int az = -150; az <= 180; az += 30) {
            SCOPED_TRACE(testing::Message() << az << ", " << el);
            const Field field = planeWave(noise, az, el);
            ProcessorPtr p = makeSh();
            const Ears ours = render(p.get(), field);
            const Ears theirs = peer.render(field);
            const double ildOurs = ild(ours, kSettle), ildPeer = ild(theirs, kSettle);
            const double itdOurs = itdMs(ours, kSettle), itdPeer = itdMs(theirs, kSettle);
            const double ildSet = ild(sofaEars(noise, float(az), float(el)), kSettle);
            std::printf("%5d %6d      %6.2f (%6.2f) [%6.2f]   %6.3f (%6.3f)\n", az, el, ildOurs, ildPeer,
                ildSet, itdOurs, itdPeer);
            EXPECT_NEAR(itdOurs, itdPeer, 0.1);
            if (az % 180 == 0) {
                EXPECT_LT(std::fabs(ildOurs), 0.5);
                continue;
            }
            EXPECT_EQ(ildOurs > 0, ildPeer > 0);
            EXPECT_EQ(itdOurs > 0, itdPeer > 0);
            // The set's lowest ring is at -40 degrees: -45 has no measurement of its own.
            if (el >= 0) {
                EXPECT_NEAR(ildOurs, ildSet, 3.0);
            }
        }
}

} // namespace
