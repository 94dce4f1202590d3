// The low-complexity binaural processor on 5.0 pink noise: side and front channels at the ears,
// the listener's turn, the mute, and the configurations it takes.
#include "binaural_render.h"

#include <processor/binaural_processor_lc.h>
#include <processor/control_factory.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace vexotest;
using vrprocessor::BinauralProcessorLC;
using vrprocessor::ProcessorConfig;

constexpr size_t kSettle = 8 * kFrame; // past the filter bank's delay and the first glide

// Gives nullptr when Create fails or Init returns nonzero, so one ASSERT_TRUE in a caller covers
// both failures.
ProcessorPtr makeLC(const ProcessorConfig& config)
{
    ProcessorPtr p(BinauralProcessorLC::Create());
    if (p && p->Init(config) != 0)
        p.reset();
    return p;
}

// Channels (five unless told) of which only `active` carries pink noise.
std::vector<std::vector<float>> oneChannel(int active, size_t frames, size_t channels = 5)
{
    // Every channel starts as zeros, and only `active` gets noise. The fixed seed 4 gives each
    // case the same signal.
    std::vector<std::vector<float>> inputs(channels, std::vector<float>(frames * kFrame));
    inputs[size_t(active)] = pinkNoise(frames * kFrame, 4);
    return inputs;
}

TEST(BinauralProcessorLC, ChannelsLandOnTheirSideAndTurnWithTheListener)
{
    // minIld and maxIld bound the level difference, with positive meaning the left ear is louder.
    struct Case {
        const char* label;
        int channel;
        double azimuth, yaw;
        double minIld, maxIld; // left over right, dB
    };
    // Azimuth is positive to the left. A yaw of 90 turns the head left, so a front source ends up
    // on the right and its ILD must be at most -6 dB.
    const Case cases[] = {
        { "left", 0, 90, 0, 6, 40 },
        { "right", 1, -90, 0, -40, -6 },
        { "front", 2, 0, 0, -1.5, 1.5 },
        { "front, head turned left", 2, 0, 90, -40, -6 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessorPtr p = makeLC(binauralConfig(5));
        ASSERT_TRUE(p);
        setPosition(p.get(), c.channel, c.azimuth, 0);
        setYaw(p.get(), c.yaw);
        const Ears e = render(p.get(), oneChannel(c.channel, 32));
        const double d = ild(e, kSettle);
        EXPECT_GE(d, c.minIld);
        EXPECT_LE(d, c.maxIld);
    }
}

// Through the public API: an object stream of the low-complexity variant, one object on the left.
TEST(BinauralProcessorLC, ObjectStreamsPlayThroughTheApi)
{
    using namespace vexoaudioprocessor;
    ASSERT_EQ(SpatialProcessorInit(), Ok);
    // The deleter calls DestroyProcessor instead of delete.
    std::unique_ptr<ISpatialProcessor, void (*)(ISpatialProcessor*)> api(
        CreateProcessor(), [](ISpatialProcessor* p) { p->DestroyProcessor(); });
    SpatialProcessorConfig config;
    config.playbackMode = PlaybackHeadphonesTracked;
    config.inputChannelCount = 3;
    config.outputChannelCount = 2;
    config.frameSize = kFrame;
    config.sampleRate = kRate;
    ASSERT_EQ(api->Init(config), Ok);
    IStream* stream = api->CreateStream();
    StreamConfig s;
    s.inputType = InputObjects;
    s.channelCount = 3;
    // This device name picks the low-complexity variant for the stream.
    s.SetDeviceName("binauralprocessorlc");
    ASSERT_EQ(stream->Init(s), Ok);
    // Channel 1 is placed at azimuth 90, elevation 0, distance 1, and it is the only channel that
    // carries noise.
    stream->CreateInputPositionControl()->SetChannelPosition(1, 90, 0, 1);
    const auto inputs = oneChannel(1, 32, 3);
    Ears ears;
    std::vector<float> out(2 * kFrame);
    std::vector<const void*> in(3);
    const void* outs[] = { out.data() };
    // Each frame points the three inputs at offset f × kFrame. The interleaved output is split
    // into the left and right ears.
    for (size_t f = 0; f < 32; ++f) {
        for (size_t i = 0; i < 3; ++i)
            in[i] = inputs[i].data() + f * kFrame;
        stream->SetInputBuffer(in.data());
        api->SetOutputBuffer(outs);
        ASSERT_EQ(api->Process(), Ok);
        for (size_t k = 0; k < size_t(kFrame); ++k) {
            ears.left.push_back(out[2 * k]);
            ears.right.push_back(out[2 * k + 1]);
        }
    }
    EXPECT_GE(ild(ears, kSettle), 6.0);
}

TEST(BinauralProcessorLC, MuteWritesExactZerosAtOnce)
{
    ProcessorPtr p = makeLC(binauralConfig(5));
    ASSERT_TRUE(p);
    const auto inputs = oneChannel(3, 8);
    render(p.get(), inputs);
    // Mute must take effect in the very first muted frame, with energy exactly 0.0.
    p->GetOutputChannelControl()->SetMute(true);
    const Ears muted = render(p.get(), inputs);
    EXPECT_EQ(energy(muted.left) + energy(muted.right), 0.0);
    p->GetOutputChannelControl()->SetMute(false);
    const Ears back = render(p.get(), inputs);
    // Energy is counted from sample 0, so sound must come back within the first render after
    // unmuting.
    EXPECT_GT(energy(back.left, 0), 0.0);
}

TEST(BinauralProcessorLC, TakesAnyDeviceNameButOnlyTwoOutputsAt512)
{
    struct Case {
        const char* deviceName;
        int outputs, frame;
        int result;
    };
    // The device name is not checked: an empty name and another name both give 0. Four outputs or
    // a 1024-sample frame are refused with 1.
    const Case cases[] = {
        { "binauralprocessorlc", 2, 512, 0 },
        { "", 2, 512, 0 },
        { "trelk1", 2, 512, 0 },
        { "binauralprocessorlc", 4, 512, 1 },
        { "binauralprocessorlc", 2, 1024, 1 },
    };
    for (const Case& c : cases) {
        ProcessorConfig config = binauralConfig(5);
        config.deviceName = c.deviceName;
        config.outputChannelCount = c.outputs;
        config.frameSize = c.frame;
        ProcessorPtr p(BinauralProcessorLC::Create());
        EXPECT_EQ(p->Init(config), c.result) << c.deviceName << " " << c.outputs << " " << c.frame;
    }
}

} // namespace
