// The channel-to-SH encoder: configurations, output scale, per-channel gain, mute, distance and
// starting directions, and its output beside libspatialaudio's encoder.
#include "binaural_render.h"
#include "spatialaudio_peer.h"

#include <processor/control_factory.h>
#include <processor/ls_sh_processor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace vexotest;
using vrprocessor::ControlFactory;
using vrprocessor::ProcessorConfig;

// Starts from the binaural config (no device name, 48 kHz) and overrides only the output count and
// the frame size.
ProcessorConfig shEncoderConfig(int inputs, int outputs, int frame = kFrame)
{
    ProcessorConfig c = binauralConfig(inputs);
    c.outputChannelCount = outputs;
    c.frameSize = frame;
    return c;
}

// Returns null when Init does not return 0, so callers can test the pointer.
ProcessorPtr makeEncoder(const ProcessorConfig& config)
{
    ProcessorPtr p(vrprocessor::LsShProcessor::Create());
    if (p && p->Init(config) != 0)
        p.reset();
    return p;
}

// Runs whole frames of the inputs and returns the interleaved output frames one after another.
std::vector<float> run(vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& inputs)
{
    const ProcessorConfig& c = p->GetConfig();
    const size_t frame = size_t(c.frameSize), outputs = size_t(c.outputChannelCount);
    // Any samples past the last whole frame are dropped.
    const size_t frames = inputs[0].size() / frame;
    std::vector<float> all, out(frame * outputs);
    std::vector<const void*> in(inputs.size());
    const void* outs[] = { out.data() };
    for (size_t f = 0; f < frames; ++f) {
        for (size_t i = 0; i < inputs.size(); ++i)
            in[i] = inputs[i].data() + f * frame;
        p->SetInputBuffer(in.data());
        p->SetOutputBuffer(outs);
        EXPECT_EQ(p->Process(), 0);
        // Frames are appended as they come, so the result is interleaved, with
        // c.outputChannelCount values per sample.
        all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

// First-order gains in the order W, Y, Z, X, with W = 1; for example, azimuth 90 and elevation 0
// give {1, 1, 0, 0}.
std::array<double, 4> planeWave(double azimuthDeg, double elevationDeg)
{
    const double a = azimuthDeg * M_PI / 180.0, e = elevationDeg * M_PI / 180.0;
    return { 1.0, std::sin(a) * std::cos(e), std::sin(e), std::cos(a) * std::cos(e) };
}

TEST(LsShProcessor, ConfigurationsAndOutputScale)
{
    struct Case {
        const char* name;
        ProcessorConfig config;
        bool accepted;
        // The expected scale is n / (√n · √2): one input gives 1/√2 = 0.70711, and four inputs
        // give 4 · 0.35355 = √2.
        double scale; // what a unit constant on every input gives on W
    };
    ProcessorConfig named = shEncoderConfig(2, 4);
    named.deviceName = "trelk1";
    ProcessorConfig slow = shEncoderConfig(2, 4);
    slow.sampleRate = 44100;
    const Case cases[] = {
        { "one input to W", shEncoderConfig(1, 1), true, 0.70711 },
        { "four inputs", shEncoderConfig(4, 4), true, 4 * 0.35355 },
        { "one-sample frames", shEncoderConfig(3, 4, 1), true, 3 / std::sqrt(6.0) },
        { "odd frames", shEncoderConfig(14, 1, 100), true, 14 / std::sqrt(28.0) },
        { "two outputs", shEncoderConfig(4, 2), false, 0 },
        { "three outputs", shEncoderConfig(4, 3), false, 0 },
        { "no inputs", shEncoderConfig(0, 4), false, 0 },
        { "empty frames", shEncoderConfig(4, 4, 0), false, 0 },
        { "a device name", named, false, 0 },
        { "44.1 kHz", slow, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorPtr p(vrprocessor::LsShProcessor::Create());
        // Init returns 0 when it accepts a configuration and 1 when it refuses it.
        ASSERT_EQ(p->Init(c.config), c.accepted ? 0 : 1);
        if (!c.accepted)
            continue;
        // Every input carries a constant 1, and W's gain does not depend on direction, so W must
        // equal the scale whatever the starting directions are.
        const std::vector<std::vector<float>> ones(
            size_t(c.config.inputChannelCount), std::vector<float>(size_t(c.config.frameSize), 1.0f));
        const auto out = run(p.get(), ones);
        // out[0] is W of the first sample of the first frame.
        EXPECT_NEAR(out[0], c.scale, 1e-4);
        // This index is W of the last sample, at the start of the final interleaved group.
        EXPECT_NEAR(out[out.size() - size_t(c.config.outputChannelCount)], c.scale, 1e-4);
    }
}

// N sources positioned through the input spatial control equal the peer's encoder summed, times
// the output scale, once the first frame's crossfade from the starting directions is over.
TEST(LsShProcessor, MatchesThePeerEncoderTimesTheOutputScale)
{
    struct Source {
        float azimuth, elevation;
    };
    // The sources include the zenith (elevation 90) and points below the horizon, so the elevation
    // terms are exercised.
    const std::vector<Source> sources = { { 30, 0 }, { -30, 0 }, { 0, 0 }, { 110, 10 }, { -110, -20 },
        { 180, 45 }, { 75, 90 }, { -45, -60 } };
    const int n = int(sources.size());
    ProcessorPtr p = makeEncoder(shEncoderConfig(n, 4));
    auto* spatial = ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(p.get());
    std::vector<std::vector<float>> inputs;
    for (int i = 0; i < n; ++i) {
        spatial->SetChannelPosition(i, sources[size_t(i)].azimuth, sources[size_t(i)].elevation, 1.0);
        inputs.push_back(pinkNoise(4 * kFrame, 60 + uint32_t(i)));
    }
    const auto ours = run(p.get(), inputs);

    std::vector<float> peer(4 * 4 * kFrame, 0.0f);
    for (int i = 0; i < n; ++i) {
        // Each source gets its own first-order 3D peer encoder, and the fields are summed per
        // channel.
        CAmbisonicEncoder encoder;
        ASSERT_TRUE(encoder.Configure(1, true, 0));
        // The peer takes radians, so the degrees are converted here.
        encoder.SetPosition(PolarPoint { sources[size_t(i)].azimuth * float(M_PI) / 180.0f,
            sources[size_t(i)].elevation * float(M_PI) / 180.0f, 1.0f });
        encoder.Refresh();
        CBFormat field;
        ASSERT_TRUE(field.Configure(1, true, 4 * kFrame));
        encoder.Process(inputs[size_t(i)].data(), 4 * kFrame, &field);
        std::vector<float> channel(4 * kFrame);
        // Each stream is extracted and then interleaved into peer at k * 4 + c, the same layout
        // the processor writes.
        for (unsigned c = 0; c < 4; ++c) {
            field.ExtractStream(channel.data(), c, 4 * kFrame);
            for (size_t k = 0; k < channel.size(); ++k)
                peer[k * 4 + c] += channel[k];
        }
    }
    // For n = 8 the scale is 1 / (√8 · √2) = 0.25.
    const float scale = float(1.0 / (std::sqrt(double(n)) * std::sqrt(2.0)));
    // The comparison starts at float index 4 · kFrame, the first sample of the second frame, which
    // skips the first frame's crossfade.
    for (size_t k = 4 * kFrame; k < ours.size(); ++k)
        ASSERT_NEAR(ours[k], scale * peer[k], 1e-5) << "sample " << k / 4 << " channel " << k % 4;
}

TEST(LsShProcessor, ChannelGainMuteAndDistanceReachTheCoefficientsOutputMuteIsImmediate)
{
    struct Case {
        const char* name;
        void (*change)(vrprocessor::IProcessor*);
        double channelGain; // of channel 0 from the second frame on
        bool silent; // every sample of the first frame after the change is 0
    };
    // Channel 0 sits at 90 degrees with gain 1 before each change; the expected gains are 0.5 for
    // 2 m and 4 = 1/0.25 for the 0.1 m case held at 0.25 m.
    const Case cases[] = {
        { "gain",
            [](vrprocessor::IProcessor* p) {
                ControlFactory().GetControl<vrprocessor::IInputChannelControl>(p)->SetChannelGain(0, 0.5);
            },
            0.5, false },
        { "channel mute",
            [](vrprocessor::IProcessor* p) {
                ControlFactory().GetControl<vrprocessor::IInputChannelControl>(p)->SetChannelMute(0, true);
            },
            0.0, false },
        { "distance 2 m once distances count",
            [](vrprocessor::IProcessor* p) {
                auto* s = ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(p);
                // Distance only counts once the channel's metadata kind includes distance, so the
                // kind is set before the position.
                s->SetChannelMetadata(0, vrprocessor::ChannelMetadataPositionWithDistance);
                s->SetChannelPosition(0, 90, 0, 2.0);
            },
            0.5, false },
        { "distance 0.1 m, held at 0.25 m",
            [](vrprocessor::IProcessor* p) {
                auto* s = ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(p);
                s->SetChannelMetadata(0, vrprocessor::ChannelMetadataPositionWithDistance);
                s->SetChannelPosition(0, 90, 0, 0.1);
            },
            4.0, false },
        { "output mute",
            [](vrprocessor::IProcessor* p) {
                ControlFactory().GetControl<vrprocessor::IOutputChannelControl>(p)->SetMute(true);
            },
            0.0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessorPtr p = makeEncoder(shEncoderConfig(2, 4));
        auto* spatial = ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(p.get());
        spatial->SetChannelPosition(0, 90, 0, 1.0);
        spatial->SetChannelPosition(1, 0, 0, 1.0);
        // Channel 0 carries 1, channel 1 carries 2: each output separates them.
        const std::vector<std::vector<float>> inputs
            = { std::vector<float>(kFrame, 1.0f), std::vector<float>(kFrame, 2.0f) };
        // This first frame uses up the crossfade from the starting directions, so the frame after
        // the change shows only the change.
        run(p.get(), inputs);
        c.change(p.get());
        const auto changed = run(p.get(), inputs), settled = run(p.get(), inputs);
        const float scale = 0.5f; // 1 / (√2·√2)
        if (c.silent) {
            // Output mute acts on the very frame after it is set, with no fade.
            EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [](float v) { return v == 0.0f; }));
            continue;
        }
        // W = g0 + 2, Y = g0, Z = 0, X = 2 (channel 0 at +90°, channel 1 in front).
        const double expected[4] = { c.channelGain + 2, c.channelGain, 0, 2 };
        for (int q = 0; q < 4; ++q) {
            // These are W, Y, Z, X with g0 = 1: W = 1 + 2, Y = 1, Z = 0, X = 2.
            const double before[4] = { 3, 1, 0, 2 };
            // The first sample has moved one kFrame-th of the way to the new value; for gain 0.5,
            // W is 0.5 · (3 · 511 + 2.5) / 512.
            EXPECT_NEAR(changed[size_t(q)], scale * (before[q] * (kFrame - 1) + expected[q]) / kFrame, 1e-4)
                << q;
            // By the last sample of the changed frame the crossfade is complete.
            EXPECT_NEAR(changed[size_t((kFrame - 1) * 4 + q)], scale * expected[q], 1e-5) << q;
            EXPECT_NEAR(settled[size_t(q)], scale * expected[q], 1e-5) << q;
        }
    }
}

// Five inputs on the four-loudspeaker layout the API hands over: the first four start at the
// layout's positions, the fifth, which it does not cover, at the default five-channel layout's
// fifth direction (-110 degrees), which is also what its position reads.
TEST(LsShProcessor, InputsPastTheLayoutStartAtTheDefaultLayoutForTheInputCount)
{
    ProcessorConfig config = shEncoderConfig(5, 4);
    // A four-loudspeaker layout handed to a five-input encoder, so input 4 falls outside it.
    config.layout = vrprocessor::LoudspeakerConfig(4);
    ProcessorPtr p = makeEncoder(config);
    ASSERT_TRUE(p);
    // The first four are the four-loudspeaker layout's positions, and the last is the default
    // five-channel layout's fifth direction.
    const double starts[5] = { 45, -45, 135, -135, -110 };
    double azimuth = 0, elevation = 0, distance = 0;
    ControlFactory().GetControl<vrprocessor::IInputSpatialControl>(p.get())->GetChannelPosition(
        4, azimuth, elevation, distance);
    EXPECT_NEAR(azimuth, -110.0, 1e-4);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::vector<std::vector<float>> inputs(5, std::vector<float>(kFrame, 0.0f));
        inputs[size_t(i)].assign(kFrame, 1.0f);
        // A fresh encoder for each input means no earlier frame moves it from its starting
        // direction.
        ProcessorPtr q = makeEncoder(config);
        const auto out = run(q.get(), inputs);
        const auto g = planeWave(starts[i], 0);
        // Five inputs give a scale of 1 / (√5 · √2) = 1/√10.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[size_t(c)], g[size_t(c)] / std::sqrt(10.0), 1e-5);
    }
}

} // namespace
