// Bypass processor: channel copying with zero-fill or drop, output gain and mute, the
// configurations it refuses, and input entries read at each frame.
#include "binaural_render.h"

#include <processor/bypass_processor.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace vrprocessor;

// Every refused case below changes exactly one field from this baseline; deviceName and format
// keep their defaults.
ProcessorConfig bypassConfig(int inputs, int outputs)
{
    ProcessorConfig c;
    c.inputChannelCount = inputs;
    c.outputChannelCount = outputs;
    c.reserved = 0;
    c.frameSize = 512;
    c.sampleRate = 48000;
    return c;
}

// Holds the input buffers and the pointer array, so the inputs can still be read when the output
// is checked.
struct Frame {
    std::vector<std::vector<float>> inputs;
    std::vector<const void*> pointers;
    std::vector<float> out;
};

// Each input gets pink noise seeded with seed plus its index, so the channels differ and a swapped
// channel fails the check.
Frame runFrame(IProcessor& p, uint32_t seed)
{
    const ProcessorConfig& c = p.GetConfig();
    Frame r;
    for (int i = 0; i < c.inputChannelCount; ++i)
        r.inputs.push_back(vexotest::pinkNoise(512, seed + uint32_t(i)));
    for (const auto& x : r.inputs)
        r.pointers.push_back(x.data());
    // Filling the output with NaN makes any sample that Process leaves unwritten fail the exact
    // comparisons.
    r.out.assign(size_t(512 * c.outputChannelCount), NAN);
    const void* outs[] = { r.out.data() };
    p.SetInputBuffer(r.pointers.data());
    p.SetOutputBuffer(outs);
    EXPECT_EQ(p.Process(), 0);
    return r;
}

TEST(BypassProcessor, CopiesSharedChannelsZeroFillsOrDropsTheRest)
{
    struct Case {
        int inputs, outputs;
    };
    // Cases with fewer inputs than outputs (2 to 4) expect zeros on the extra outputs; cases with
    // more inputs (4 to 2) expect the extra inputs to be dropped.
    for (const Case& c : { Case { 2, 4 }, Case { 4, 2 }, Case { 6, 6 }, Case { 1, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.inputs << " to " << c.outputs);
        std::unique_ptr<IProcessor> p(BypassProcessor::Create());
        ASSERT_EQ(p->Init(bypassConfig(c.inputs, c.outputs)), 0);
        const Frame r = runFrame(*p, 5);
        // The output is interleaved, so sample k of channel ch is at k * outputs + ch.
        for (int k = 0; k < 512; ++k)
            for (int ch = 0; ch < c.outputs; ++ch)
                ASSERT_EQ(
                    r.out[size_t(k * c.outputs + ch)], ch < c.inputs ? r.inputs[size_t(ch)][size_t(k)] : 0.0f)
                    << k << " " << ch;
    }
}

TEST(BypassProcessor, OutputGainAndMute)
{
    std::unique_ptr<IProcessor> p(BypassProcessor::Create());
    ASSERT_EQ(p->Init(bypassConfig(2, 2)), 0);
    IOutputChannelControl* output = p->GetOutputChannelControl();
    output->SetGain(0.5);
    p->GetInputChannelControl()->SetGain(0.0); // inputs' gains do not reach the sound
    Frame r = runFrame(*p, 9);
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ(r.out[size_t(2 * k + 1)], 0.5f * r.inputs[1][size_t(k)]);
    output->SetMute(true);
    // Seed 9 again gives the same inputs, so only the mute differs from the frame before.
    r = runFrame(*p, 9);
    for (float v : r.out)
        ASSERT_EQ(v, 0.0f);
}

TEST(BypassProcessor, RefusedConfigurations)
{
    struct Case {
        const char* label;
        void (*change)(ProcessorConfig&);
    };
    const Case cases[] = {
        { "frame 1024", [](ProcessorConfig& c) { c.frameSize = 1024; } },
        { "rate 44100", [](ProcessorConfig& c) { c.sampleRate = 44100; } },
        { "device name", [](ProcessorConfig& c) { c.deviceName = "trelk0"; } },
        { "no inputs", [](ProcessorConfig& c) { c.inputChannelCount = 0; } },
        { "no outputs", [](ProcessorConfig& c) { c.outputChannelCount = 0; } },
        { "format 2", [](ProcessorConfig& c) { c.format = 2; } },
        { "reserved 1", [](ProcessorConfig& c) { c.reserved = 1; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ProcessorConfig config = bypassConfig(2, 2);
        c.change(config);
        std::unique_ptr<IProcessor> p(BypassProcessor::Create());
        // Init returns 1 for every refused configuration.
        EXPECT_EQ(p->Init(config), 1);
    }
}

TEST(BypassProcessor, ReadsTheEntriesOfTheArrayAtEachFrame)
{
    std::unique_ptr<IProcessor> p(BypassProcessor::Create());
    ASSERT_EQ(p->Init(bypassConfig(1, 1)), 0);
    const std::vector<float> a(512, 0.25f), b(512, -0.5f);
    std::vector<float> out(512);
    const void* channels[] = { a.data() };
    const void* outs[] = { out.data() };
    p->SetInputBuffer(channels);
    p->SetOutputBuffer(outs);
    channels[0] = b.data(); // changed after it was handed over
    ASSERT_EQ(p->Process(), 0);
    // The output holds b's value, so Process dereferences the array's entries when it runs, not
    // when SetInputBuffer is called.
    EXPECT_EQ(out[100], -0.5f);
}

} // namespace
