// The low-complexity parametric processor: a plane wave of noise at compact devices (at both frame
// sizes) and at the camera array reaches the ear on its side; configurations it refuses; mute.
// Every frame of every channel is its own exact-size heap buffer, so an over-read cannot pass.
#include "binaural_render.h"

#include "support/plane_wave.h"

#include <processor/spac_processor_lc.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <spac/mobile_analysis.h>
#include <spac/spac_encoder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace vexotest;
using vrprocessor::ProcessorConfig;
using vrprocessor::SpacProcessorLC;

// 32768 samples make 64 frames of 512 or 32 of 1024, so both frame sizes cover the signal in whole
// frames.
constexpr size_t kSamples = 32768;

// Starts from the binaural configuration for `inputs` channels and overrides only the device and
// the frame size.
ProcessorConfig lcConfig(const char* device, int inputs, int frame)
{
    ProcessorConfig c = binauralConfig(inputs);
    c.deviceName = device;
    c.frameSize = frame;
    return c;
}

// The device's microphones as its tuning places them.
std::vector<MicPoint> devicePoints(const char* device)
{
    // The tuning chosen by the device type gives each microphone's angles, used directly as
    // radians, and its distance; they become Cartesian points, e.g. azimuth pi/2 at elevation 0
    // lies at (0, d, 0).
    SpacTuning t {};
    init_ap_tunings(mobileDeviceType(device), &t);
    std::vector<MicPoint> points;
    for (int i = 0; i < t.numMics; ++i) {
        const double a = t.micAzimuth[i], e = t.micElevation[i], d = t.micDistance[i];
        points.push_back({ d * std::cos(a) * std::cos(e), d * std::sin(a) * std::cos(e), d * std::sin(e) });
    }
    return points;
}

// Runs the channels frame by frame, each frame copied into buffers of exactly one frame.
Ears renderExact(vrprocessor::IProcessor* p, const std::vector<std::vector<float>>& inputs, int frame)
{
    // Only whole frames are rendered; any tail shorter than a frame is dropped.
    const size_t frames = inputs[0].size() / size_t(frame);
    Ears ears { std::vector<float>(frames * size_t(frame)), std::vector<float>(frames * size_t(frame)) };
    for (size_t f = 0; f < frames; ++f) {
        std::vector<std::unique_ptr<float[]>> buffers;
        std::vector<const void*> in;
        for (const auto& channel : inputs) {
            // Each channel gets a buffer of exactly one frame for this frame only; the buffers
            // live until the end of the iteration, past Process.
            buffers.emplace_back(new float[size_t(frame)]);
            std::copy(channel.begin() + long(f) * frame, channel.begin() + long(f + 1) * frame,
                buffers.back().get());
            in.push_back(buffers.back().get());
        }
        std::unique_ptr<float[]> out(new float[2 * size_t(frame)]);
        const void* outs[] = { out.get() };
        p->SetInputBuffer(in.data());
        p->SetOutputBuffer(outs);
        EXPECT_EQ(p->Process(), 0);
        // The output is interleaved, left in even slots and right in odd ones.
        for (size_t k = 0; k < size_t(frame); ++k) {
            ears.left[f * size_t(frame) + k] = out[2 * k];
            ears.right[f * size_t(frame) + k] = out[2 * k + 1];
        }
    }
    return ears;
}

std::vector<std::vector<float>> waveAt(const char* device, double azimuth)
{
    PlaneWave wave;
    wave.azimuth = azimuth;
    const std::string name(device);
    // The eight-microphone arrays go through their own slot layout and channel order; other
    // devices get their tuned microphone points with directivity turned off.
    if (name == "trelk0" || name == "trelk1") {
        const MicArray array = name == "trelk0" ? MicArray::Trelk0 : MicArray::Trelk1;
        return inputOrder(array, planeWaveSlots(array, wave, kSamples));
    }
    wave.directivity = false;
    return planeWaveAt(devicePoints(device), wave, kSamples);
}

TEST(SpacProcessorLC, SourcesReachTheEarOnTheirSide)
{
    struct Case {
        const char* device;
        int inputs, frame;
    };
    const Case cases[] = {
        { "tarvik", 4, 512 },
        { "tarvik", 4, 1024 },
        { "tarvik10", 3, 1024 },
        { "skolvane", 4, 512 },
        { "trelk1", 8, 512 },
        { "trelk0", 8, 1024 },
    };
    for (const Case& c : cases)
        for (double azimuth : { 70.0, -70.0 }) {
            SCOPED_TRACE(testing::Message() << c.device << " at " << c.frame << ", " << azimuth);
            ProcessorPtr p(SpacProcessorLC::Create());
            ASSERT_EQ(p->Init(lcConfig(c.device, c.inputs, c.frame)), 0);
            const Ears e = renderExact(p.get(), waveAt(c.device, azimuth), c.frame);
            // The level difference is measured from the middle of the signal on; a positive
            // azimuth must favour the left ear by at least 3 dB, and a negative one the right.
            const double d = ild(e, kSamples / 2);
            if (azimuth > 0)
                EXPECT_GE(d, 3.0);
            else
                EXPECT_LE(d, -3.0);
        }
}

// Through the public API: a compact device's stream (named or by its identifier) on tracked
// headphones, at both frame sizes.
TEST(SpacProcessorLC, CompactDeviceStreamsPlayThroughTheApi)
{
    using namespace vexoaudioprocessor;
    // device is the name the stream is given; tuning names the geometry the plane wave is built
    // for, so the identifier case is fed a wave shaped for "tarvik10" with 3 channels.
    struct Case {
        const char* device;
        const char* tuning;
        int channels, frame;
    };
    const Case cases[] = {
        { "tarvik", "tarvik", 4, 512 },
        { "E5A09F13-6C74-4B8E-A2D0-91F7C3B6E42D", "tarvik10", 3, 1024 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // SpatialProcessorInit runs before every CreateProcessor; the processor is released
        // through DestroyProcessor, while the stream is not owned here.
        ASSERT_EQ(SpatialProcessorInit(), Ok);
        std::unique_ptr<ISpatialProcessor, void (*)(ISpatialProcessor*)> api(
            CreateProcessor(), [](ISpatialProcessor* p) { p->DestroyProcessor(); });
        SpatialProcessorConfig config;
        config.playbackMode = PlaybackHeadphonesTracked;
        config.inputChannelCount = c.channels;
        config.outputChannelCount = 2;
        config.frameSize = c.frame;
        config.sampleRate = kRate;
        ASSERT_EQ(api->Init(config), Ok);
        IStream* stream = api->CreateStream();
        StreamConfig s;
        s.inputType = InputMicrophoneArray;
        s.channelCount = c.channels;
        s.SetDeviceName(c.device);
        ASSERT_EQ(stream->Init(s), Ok);
        const auto inputs = waveAt(c.tuning, 70.0);
        Ears ears;
        std::vector<float> out(2 * size_t(c.frame));
        std::vector<const void*> in(size_t(c.channels));
        const void* outs[] = { out.data() };
        // The input pointers point straight into the rendered channels for frame f, and both
        // buffers are set again before each Process.
        for (size_t f = 0; f < kSamples / size_t(c.frame); ++f) {
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = inputs[i].data() + f * size_t(c.frame);
            stream->SetInputBuffer(in.data());
            api->SetOutputBuffer(outs);
            ASSERT_EQ(api->Process(), Ok);
            for (size_t k = 0; k < size_t(c.frame); ++k) {
                ears.left.push_back(out[2 * k]);
                ears.right.push_back(out[2 * k + 1]);
            }
        }
        EXPECT_GE(ild(ears, kSamples / 2), 3.0);
    }
}

TEST(SpacProcessorLC, RefusesWhatItCannotAnalyse)
{
    struct Case {
        const char* label;
        ProcessorConfig config;
    };
    // Each configuration must make Init return 1: the wrong channel count for an array, a name
    // without a tuning, a differently cased name, more channels than microphones, eight channels
    // on a compact device, no name, or a 256-sample frame.
    const Case cases[] = {
        { "trelk1 with 4", lcConfig("trelk1", 4, 512) },
        { "trelk0 with 3", lcConfig("trelk0", 3, 1024) },
        { "no tuning", lcConfig("trelk1AnalysisMicEq", 4, 512) },
        { "unknown device", lcConfig("Tarvik", 4, 512) },
        { "more channels than microphones", lcConfig("tarvik10", 4, 512) },
        { "compact with 8", lcConfig("tarvik", 8, 512) },
        { "no device", lcConfig("", 4, 512) },
        { "256 samples", lcConfig("tarvik", 4, 256) },
    };
    for (const Case& c : cases) {
        ProcessorPtr p(SpacProcessorLC::Create());
        EXPECT_EQ(p->Init(c.config), 1) << c.label;
    }
}

// After one full render, muting must make the very next render exact zeros from its first frame,
// with no fade.
TEST(SpacProcessorLC, MuteWritesExactZerosAtOnce)
{
    ProcessorPtr p(SpacProcessorLC::Create());
    ASSERT_EQ(p->Init(lcConfig("tarvik", 4, 512)), 0);
    const auto inputs = waveAt("tarvik", 30.0);
    renderExact(p.get(), inputs, 512);
    p->GetOutputChannelControl()->SetMute(true);
    const Ears muted = renderExact(p.get(), inputs, 512);
    EXPECT_EQ(energy(muted.left) + energy(muted.right), 0.0);
}

} // namespace
