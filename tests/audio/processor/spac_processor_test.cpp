// Parametric headphone processor of the eight-microphone array: accepted configurations, and
// through the spatial-processor API (an eight-microphone stream on tracked headphones) a plane
// wave turned by the listener, mute and the gain-control modes.
#include "binaural_render.h"

#include "support/plane_wave.h"

#include <processor/spac_processor.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vexoaudioprocessor;
using vexotest::Ears;
using vexotest::kFrame;
using vexotest::MicArray;
using vexotest::ProcessorPtr;

// An eight-microphone stream of `device` on tracked headphones, the gain control off.
class ApiSpac {
public:
    // Each setup step returns early on failure, leaving the controls null so ready() is false;
    // tests check ready() before using the object.
    explicit ApiSpac(const char* device)
    {
        if (SpatialProcessorInit() != Ok)
            return;
        m_api.reset(CreateProcessor());
        SpatialProcessorConfig c;
        c.playbackMode = PlaybackHeadphonesTracked;
        c.inputChannelCount = 8;
        c.outputChannelCount = 2;
        c.frameSize = kFrame;
        c.sampleRate = vexotest::kRate;
        // m_stream is assigned inside the condition, so CreateStream returning null also stops the
        // setup.
        if (!m_api || m_api->Init(c) != Ok || !(m_stream = m_api->CreateStream()))
            return;
        StreamConfig s;
        s.inputType = InputMicrophoneArray;
        s.channelCount = 8;
        s.SetDeviceName(device);
        if (m_stream->Init(s) != Ok)
            return;
        listener = m_api->CreateListenerControl();
        output = m_api->CreateOutputChannelControl();
        agc = m_api->CreateAutomaticGainControl();
        if (agc)
            agc->SetMode(0);
    }
    // The three controls are set only after the stream was accepted, so they also stand for a
    // complete setup.
    bool ready() const { return listener && output && agc; }

    // Whole frames of the eight input channels; Process must succeed for each.
    Ears render(const std::vector<std::vector<float>>& inputs, size_t from = 0, size_t frames = 0)
    {
        // frames of 0 means every whole frame from `from` on, e.g. 32 frames of input from 16
        // gives 16 frames.
        if (!frames)
            frames = inputs[0].size() / kFrame - from;
        Ears ears { std::vector<float>(frames * kFrame), std::vector<float>(frames * kFrame) };
        std::vector<float> out(2 * kFrame);
        std::vector<const void*> in(8);
        const void* outs[] = { out.data() };
        for (size_t f = 0; f < frames; ++f) {
            for (size_t c = 0; c < 8; ++c)
                in[c] = inputs[c].data() + (from + f) * kFrame;
            m_stream->SetInputBuffer(in.data());
            m_api->SetOutputBuffer(outs);
            EXPECT_EQ(m_api->Process(), Ok);
            for (int k = 0; k < kFrame; ++k) {
                ears.left[f * kFrame + size_t(k)] = out[size_t(2 * k)];
                ears.right[f * kFrame + size_t(k)] = out[size_t(2 * k + 1)];
            }
        }
        return ears;
    }

    IListenerControl* listener = nullptr;
    IChannelControl* output = nullptr;
    IAutomaticGainControl* agc = nullptr;

private:
    // The processor is released through DestroyProcessor rather than delete.
    struct Destroy {
        void operator()(ISpatialProcessor* p) const { p->DestroyProcessor(); }
    };
    std::unique_ptr<ISpatialProcessor, Destroy> m_api;
    // Owned by the processor's API, not by this object.
    IStream* m_stream = nullptr;
};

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
    // Each case changes one field of the trelk1 configuration; Init returns 0 for accepted and 1
    // for refused, the gain control exists only when accepted, and the input spatial control is
    // null either way.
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
        // The first 12 of the 32 frames are left out of the level difference.
        const size_t settled = 12 * kFrame;
        for (double yaw : { 0.0, 180.0 }) {
            ApiSpac api(device);
            ASSERT_TRUE(api.ready());
            // A yaw of 180 puts the left source on the right, so the sign of the level difference
            // must flip.
            api.listener->SetYaw(yaw);
            const double ild = vexotest::ild(api.render(input), settled);
            // Records the measured level difference in the test report for each array and yaw.
            RecordProperty(std::string(device) + (yaw == 0.0 ? " ahead" : " turned"), std::to_string(ild));
            if (yaw == 0.0)
                EXPECT_GE(ild, 3.0);
            else
                EXPECT_LE(ild, -3.0);
        }
    }
}

TEST(SpacProcessor, OutputMuteFadesToSilence)
{
    ApiSpac api("trelk1");
    ASSERT_TRUE(api.ready());
    const auto input = planeWave(MicArray::Trelk1, -30, 20, 32);
    // Frames 0 to 15 must carry sound; the mute is set, then frames 16 to 31 are rendered.
    ASSERT_GT(vexotest::energy(api.render(input, 0, 16).left), 0.0);
    api.output->SetMute(true);
    const Ears muted = api.render(input, 16);
    // The first muted frame still carries the overlap; ten frames on, the tails are gone.
    EXPECT_GT(vexotest::energy(muted.left) + vexotest::energy(muted.right), 0.0);
    // From the eleventh muted frame to the end, both ears must be exact zeros.
    const size_t gone = 10 * kFrame;
    EXPECT_EQ(vexotest::energy(muted.left, gone) + vexotest::energy(muted.right, gone), 0.0);
}

TEST(SpacProcessor, GainControlModesAndTheOutputGain)
{
    const auto input = planeWave(MicArray::Trelk1, 120, -10, 16);
    // A fresh ApiSpac for each call, so no state carries over between renders.
    auto renderWith = [&](int mode, double gain) {
        ApiSpac api("trelk1");
        EXPECT_TRUE(api.ready());
        api.agc->SetMode(mode);
        api.output->SetGain(gain);
        return api.render(input);
    };
    // Mode 3 (adaptive, for eight-microphone streams) ignores the output gain.
    const Ears adaptive = renderWith(3, 1.0), adaptiveQuiet = renderWith(3, 0.25);
    // Mode 3 must give bit-identical ears at gains 1.0 and 0.25.
    EXPECT_EQ(adaptive.left, adaptiveQuiet.left);
    EXPECT_EQ(adaptive.right, adaptiveQuiet.right);
    // Off: the output gain scales the ears.
    const Ears off = renderWith(0, 1.0), offQuiet = renderWith(0, 0.25);
    // A gain of 0.25 scales energy by 0.0625, which is 10 * log10(0.0625) = -12.04 dB.
    EXPECT_NEAR(vexotest::db(vexotest::energy(offQuiet.left) / vexotest::energy(off.left)), -12.04, 0.01);
}

// At the processor, a mode out of range is off too.
TEST(SpacProcessor, GainControlModeOutOfRangeIsOff)
{
    const auto input = planeWave(MicArray::Trelk1, 120, -10, 8);
    auto renderWith = [&](int mode) {
        ProcessorPtr p(vrprocessor::SpacProcessor::Create());
        EXPECT_EQ(p->Init(vexotest::spacConfig("trelk1")), 0);
        p->GetAgcControl()->SetMode(mode);
        p->GetOutputChannelControl()->SetGain(0.25);
        return vexotest::render(p.get(), input);
    };
    const Ears off = renderWith(0);
    // Modes 7 and -1 must give output bit-identical to mode 0 with the same 0.25 gain.
    EXPECT_EQ(renderWith(7).left, off.left);
    EXPECT_EQ(renderWith(-1).left, off.left);
}

// A mode set between two frames already shapes the second one.
TEST(SpacProcessor, GainControlModeChangeAppliesAtTheNextFrame)
{
    const auto input = planeWave(MicArray::Trelk1, 10, 0, 8);
    ApiSpac steady("trelk1"), switched("trelk1");
    ASSERT_TRUE(steady.ready() && switched.ready());
    for (ApiSpac* api : { &steady, &switched })
        api->output->SetGain(0.25);
    // Two identical instances must match exactly over the first 4 frames, so any difference in
    // frame 4 comes from the mode change alone.
    ASSERT_EQ(steady.render(input, 0, 4).left, switched.render(input, 0, 4).left);
    switched.agc->SetMode(3);
    const Ears a = steady.render(input, 4, 1), b = switched.render(input, 4, 1);
    EXPECT_NE(a.left, b.left);
}

} // namespace
