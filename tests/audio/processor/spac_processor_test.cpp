// Parametric headphone processor of the eight-microphone array: accepted configurations, a plane
// wave turned by the listener, mute, and the gain-control modes.
#include "binaural_render.h"

#include "support/plane_wave.h"

#include <processor/control_factory.h>
#include <processor/spac_processor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using vexotest::MicArray;
using vexotest::ProcessorPtr;

ProcessorPtr makeSpac(const char* device)
{
    ProcessorPtr p(vrprocessor::SpacProcessor::Create());
    if (p && p->Init(vexotest::spacConfig(device)) != 0)
        p.reset();
    return p;
}

// Input channels of a plane wave of noise from (azimuth, elevation), `frames` frames long.
std::vector<std::vector<float>> planeWave(MicArray array, double azimuth, double elevation, size_t frames)
{
    vexotest::PlaneWave wave;
    wave.azimuth = azimuth;
    wave.elevation = elevation;
    return vexotest::inputOrder(array, vexotest::planeWaveSlots(array, wave, frames * vexotest::kFrame));
}

TEST(SpacProcessor, AcceptsOnlyTheEightMicrophoneArray)
{
    using vrprocessor::ProcessorConfig;
    const struct {
        const char* name;
        void (*change)(ProcessorConfig&);
        int result;
    } cases[] = {
        { "trelk1", [](ProcessorConfig&) {}, 0 },
        { "trelk0", [](ProcessorConfig& c) { c.deviceName = "trelk0"; }, 0 },
        { "analysis variant", [](ProcessorConfig& c) { c.deviceName = "trelk1AnalysisMicEq"; }, 1 },
        { "no device", [](ProcessorConfig& c) { c.deviceName.clear(); }, 1 },
        { "compact device", [](ProcessorConfig& c) { c.deviceName = "tarvik"; }, 1 },
        { "7 inputs", [](ProcessorConfig& c) { c.inputChannelCount = 7; }, 1 },
        { "4 inputs", [](ProcessorConfig& c) { c.inputChannelCount = 4; }, 1 },
        { "1024 frames", [](ProcessorConfig& c) { c.frameSize = 1024; }, 1 },
        { "44.1 kHz", [](ProcessorConfig& c) { c.sampleRate = 44100; }, 1 },
        { "mono out", [](ProcessorConfig& c) { c.outputChannelCount = 1; }, 1 },
        { "format 2", [](ProcessorConfig& c) { c.format = 2; }, 1 },
        { "reserved", [](ProcessorConfig& c) { c.reserved = 1; }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorConfig config = vexotest::spacConfig("trelk1");
        c.change(config);
        ProcessorPtr p(vrprocessor::SpacProcessor::Create());
        EXPECT_EQ(p->Init(config), c.result);
        EXPECT_EQ(p->GetAgcControl() != nullptr, c.result == 0);
        EXPECT_EQ(p->GetInputSpatialControl(), nullptr);
    }
}

// A source on the left is louder in the left ear; with the head turned round it is on the right.
TEST(SpacProcessor, PlaneWaveFromTheLeftFollowsTheHead)
{
    for (MicArray array : { MicArray::Trelk0, MicArray::Trelk1 }) {
        const char* device = array == MicArray::Trelk0 ? "trelk0" : "trelk1";
        SCOPED_TRACE(device);
        const auto input = planeWave(array, 90, 0, 32);
        const size_t settled = 12 * vexotest::kFrame;
        for (double yaw : { 0.0, 180.0 }) {
            ProcessorPtr p = makeSpac(device);
            ASSERT_TRUE(p);
            vexotest::setYaw(p.get(), yaw);
            const vexotest::Ears ears = vexotest::render(p.get(), input);
            const double ild = vexotest::ild(ears, settled);
            if (yaw == 0.0)
                EXPECT_GE(ild, 3.0);
            else
                EXPECT_LE(ild, -3.0);
            std::printf("%s yaw %.0f: left over right %.1f dB\n", device, yaw, ild);
        }
    }
}

TEST(SpacProcessor, OutputMuteFadesToSilence)
{
    ProcessorPtr p = makeSpac("trelk1");
    ASSERT_TRUE(p);
    const auto input = planeWave(MicArray::Trelk1, -30, 20, 32);
    std::vector<std::vector<float>> first(8), second(8);
    for (int c = 0; c < 8; ++c) {
        first[size_t(c)].assign(input[size_t(c)].begin(), input[size_t(c)].begin() + 16 * vexotest::kFrame);
        second[size_t(c)].assign(input[size_t(c)].begin() + 16 * vexotest::kFrame, input[size_t(c)].end());
    }
    const vexotest::Ears before = vexotest::render(p.get(), first);
    ASSERT_GT(vexotest::energy(before.left), 0.0);
    p->GetOutputChannelControl()->SetMute(true);
    const vexotest::Ears muted = vexotest::render(p.get(), second);
    // The first muted frame still carries the overlap; ten frames on, the tails are gone.
    EXPECT_GT(vexotest::energy(muted.left) + vexotest::energy(muted.right), 0.0);
    const size_t gone = 10 * vexotest::kFrame;
    EXPECT_EQ(vexotest::energy(muted.left, gone) + vexotest::energy(muted.right, gone), 0.0);
}

TEST(SpacProcessor, GainControlModesAndTheOutputGain)
{
    const auto input = planeWave(MicArray::Trelk1, 120, -10, 16);
    auto renderWith = [&](int mode, double gain) {
        ProcessorPtr p = makeSpac("trelk1");
        p->GetAgcControl()->SetMode(mode);
        p->GetOutputChannelControl()->SetGain(gain);
        return vexotest::render(p.get(), input);
    };
    // Public mode 3 (adaptive) ignores the output gain.
    const vexotest::Ears adaptive = renderWith(3, 1.0), adaptiveQuiet = renderWith(3, 0.25);
    EXPECT_EQ(adaptive.left, adaptiveQuiet.left);
    EXPECT_EQ(adaptive.right, adaptiveQuiet.right);
    // Off (public 0, or out of range): the output gain scales the ears.
    const vexotest::Ears off = renderWith(0, 1.0), offQuiet = renderWith(0, 0.25),
                         outOfRange = renderWith(7, 0.25);
    EXPECT_NEAR(vexotest::db(vexotest::energy(offQuiet.left) / vexotest::energy(off.left)), -12.04, 0.01);
    EXPECT_EQ(outOfRange.left, offQuiet.left);
}

// A mode set between two frames already shapes the second one.
TEST(SpacProcessor, GainControlModeChangeAppliesAtTheNextFrame)
{
    const auto input = planeWave(MicArray::Trelk1, 10, 0, 8);
    ProcessorPtr steady = makeSpac("trelk1"), switched = makeSpac("trelk1");
    ASSERT_TRUE(steady && switched);
    for (auto* p : { steady.get(), switched.get() })
        p->GetOutputChannelControl()->SetGain(0.25);
    std::vector<std::vector<float>> head(8), tail(8);
    for (int c = 0; c < 8; ++c) {
        head[size_t(c)].assign(input[size_t(c)].begin(), input[size_t(c)].begin() + 4 * vexotest::kFrame);
        tail[size_t(c)].assign(input[size_t(c)].begin() + 4 * vexotest::kFrame, input[size_t(c)].end());
    }
    const vexotest::Ears a = vexotest::render(steady.get(), head), b = vexotest::render(switched.get(), head);
    ASSERT_EQ(a.left, b.left);
    switched->GetAgcControl()->SetMode(3);
    const vexotest::Ears c = vexotest::render(steady.get(), tail), d = vexotest::render(switched.get(), tail);
    const size_t frame = vexotest::kFrame;
    EXPECT_NE(std::vector<float>(c.left.begin(), c.left.begin() + frame),
        std::vector<float>(d.left.begin(), d.left.begin() + frame));
}

} // namespace
