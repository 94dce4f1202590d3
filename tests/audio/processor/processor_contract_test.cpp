// What every processor of the layer promises through its interface, run for each processor
// kind: add a row to kProcessors for a new one (every registered type must have one).
#include "binaural_render.h"

#include <processor/binaural_processor.h>
#include <processor/binaural_processor_lc.h>
#include <processor/bypass_processor.h>
#include <processor/control_factory.h>
#include <processor/ls_sh_processor.h>
#include <processor/ls_spac_processor.h>
#include <processor/ls_spac_sh_processor.h>
#include <processor/ls_spac_synthesis_processor.h>
#include <processor/mobile_analysis_processor.h>
#include <processor/processor_factory.h>
#include <processor/sh_binaural_processor.h>
#include <processor/spac_analysis_processor.h>
#include <processor/spac_processor.h>
#include <processor/spac_processor_lc.h>
#include <processor/spac_synthesis_processor.h>
#include <processor/spac_synthesis_processor_lc.h>

#include "support/spac_payload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

using namespace vrprocessor;

// One row per processor class. `create` returns a raw pointer the tests wrap in unique_ptr.
// `accepted` must make Init return 0 and `refused` must make it return 1.
struct ProcessorKind {
    const char* name;
    IProcessor* (*create)();
    ProcessorConfig (*accepted)(); // a configuration it runs
    ProcessorConfig (*refused)(); // one it must refuse
    void (*prepare)(IProcessor*); // what it needs after Init before it renders, or null
};

// Static metadata of the four-channel array, which the low-complexity synthesis builds for.
void fourChannelMetadata(IProcessor* p)
{
    // Fills 32 bands and 4 channels from the shared test tables, with unit gains and unit
    // distance.
    metadatacontrol::StaticMetadata s(32, 1, 4);
    const auto bands = vexotest::spacBands();
    const auto array = vexotest::spacArray(4);
    for (size_t b = 0; b < 32; ++b) {
        s.bandUpperLimit[b] = bands[b].upperHz;
        s.ambientGain[b] = s.directGain[b] = 1.0f;
    }
    for (size_t c = 0; c < 4; ++c) {
        s.channelAzimuth[c] = array[c].azimuth;
        s.channelElevation[c] = array[c].elevation;
        s.channelDistance[c] = 1.0f;
    }
    // The control is used without a null check, so this may only run after a successful Init of a
    // kind that offers synthesis metadata.
    ControlFactory().GetControl<ISynthesisMetadataControl>(p)->SetStaticMetadata(s);
}

// The helpers take the configuration by value and return the edited copy, so they can be nested,
// as in withFrame(withDevice(...), 1024).
ProcessorConfig withOutputs(ProcessorConfig c, int outputs)
{
    c.outputChannelCount = outputs;
    return c;
}

ProcessorConfig withDevice(ProcessorConfig c, const char* device)
{
    c.deviceName = device;
    return c;
}

ProcessorConfig withFrame(ProcessorConfig c, int frameSize)
{
    c.frameSize = frameSize;
    return c;
}

// Each row pairs a configuration Init must accept with one it must refuse. The refused one usually
// differs in a single field, such as frame size, output count or device name.
const ProcessorKind kProcessors[] = {
    { "Binaural", BinauralProcessor::Create, [] { return vexotest::binauralConfig(5); },
        [] {
            ProcessorConfig c = vexotest::binauralConfig(5);
            c.frameSize = 1024;
            return c;
        },
        nullptr },
    { "Bypass", BypassProcessor::Create,
        [] {
            ProcessorConfig c = vexotest::binauralConfig(3);
            c.outputChannelCount = 4;
            return c;
        },
        [] {
            ProcessorConfig c = vexotest::binauralConfig(3);
            c.deviceName = "binauralprocessorlc";
            return c;
        },
        nullptr },
    { "Spac", SpacProcessor::Create, [] { return vexotest::spacConfig("trelk1"); },
        [] { return vexotest::spacConfig("trelk1AnalysisMicEq"); }, nullptr },
    { "SpacSynthesis", SpacSynthesisProcessor::Create, [] { return vexotest::binauralConfig(8); },
        [] { return vexotest::spacConfig("trelk1"); }, nullptr },
    { "SpacSynthesisLC", SpacSynthesisProcessorLC::Create,
        [] {
            ProcessorConfig c = vexotest::binauralConfig(4);
            c.frameSize = 1024;
            return c;
        },
        [] { return vexotest::binauralConfig(3); }, fourChannelMetadata },
    { "BinauralLC", BinauralProcessorLC::Create, [] { return vexotest::binauralConfig(5); },
        [] { return withOutputs(vexotest::binauralConfig(5), 4); }, nullptr },
    { "SpacLC", SpacProcessorLC::Create, [] { return withDevice(vexotest::binauralConfig(4), "tarvik"); },
        [] { return withDevice(vexotest::binauralConfig(4), "trelk1AnalysisMicEq"); }, nullptr },
    { "SpacAnalysis", SpacAnalysisProcessor::Create,
        [] { return withOutputs(vexotest::spacConfig("trelk0"), 2); },
        [] { return withOutputs(vexotest::spacConfig("trelk0"), 4); }, nullptr },
    { "MobileAnalysis", MobileAnalysisProcessor::Create,
        [] { return withFrame(withDevice(vexotest::binauralConfig(3), "tarvik10"), 1024); },
        [] { return withDevice(vexotest::binauralConfig(3), "tarvik10"); }, nullptr },
    { "ShBinaural", ShBinauralProcessor::Create, [] { return vexotest::binauralConfig(4); },
        [] { return vexotest::binauralConfig(3); }, nullptr },
    { "LsSh", LsShProcessor::Create, [] { return withOutputs(vexotest::binauralConfig(7), 4); },
        [] { return vexotest::binauralConfig(7); }, nullptr },
    { "LsSpac", LsSpacProcessor::Create, [] { return withOutputs(vexotest::spacConfig("trelk0"), 5); },
        [] { return withOutputs(vexotest::spacConfig("trelk0"), 6); }, nullptr },
    { "LsSpacSh", LsSpacShProcessor::Create, [] { return withOutputs(vexotest::spacConfig("trelk1"), 4); },
        [] { return withOutputs(vexotest::binauralConfig(8), 4); }, nullptr },
    { "LsSpacSynthesis", LsSpacSynthesisProcessor::Create,
        [] { return withOutputs(vexotest::binauralConfig(8), 7); },
        [] { return vexotest::binauralConfig(4); }, nullptr },
};

// Parameterised over kProcessors. The member buffers keep the input samples and pointer arrays
// alive across Process calls.
class ProcessorContract : public ::testing::TestWithParam<ProcessorKind> {
protected:
    std::unique_ptr<IProcessor> create() { return std::unique_ptr<IProcessor>(GetParam().create()); }
    // Init with the accepted configuration and what the kind needs after it.
    int init(IProcessor* p)
    {
        // `prepare` runs only after a successful Init, because SetStaticMetadata needs the control
        // Init creates.
        const int result = p->Init(GetParam().accepted());
        if (result == 0 && GetParam().prepare)
            GetParam().prepare(p);
        return result;
    }

    // Runs one frame of noise; returns Process's result and leaves the output in m_out.
    int runFrame(IProcessor* p, uint32_t seed)
    {
        const ProcessorConfig& c = p->GetConfig();
        // The sizes come from GetConfig, so they follow whatever configuration the processor kept.
        m_inputs.assign(size_t(c.inputChannelCount), std::vector<float>());
        m_in.clear();
        for (size_t i = 0; i < m_inputs.size(); ++i) {
            // Each channel gets its own seed (seed + i), so the channels differ, yet the same seed
            // always yields the same frame.
            m_inputs[i] = vexotest::pinkNoise(size_t(c.frameSize), seed + uint32_t(i));
            m_in.push_back(m_inputs[i].data());
        }
        // Output is prefilled with NaN, so any sample Process leaves unwritten fails the isfinite
        // or equality checks.
        m_out.assign(size_t(c.frameSize) * size_t(c.outputChannelCount), NAN);
        const void* outs[] = { m_out.data() };
        // SetInputBuffer takes an array of channel pointers; m_in, being a member, outlives this
        // call.
        p->SetInputBuffer(m_in.data());
        p->SetOutputBuffer(outs);
        return p->Process();
    }

    std::vector<std::vector<float>> m_inputs;
    std::vector<const void*> m_in;
    std::vector<float> m_out;
};

TEST_P(ProcessorContract, CreatedUninitialisedAndAligned)
{
    auto p = create();
    ASSERT_TRUE(p);
    // dynamic_cast<void*> yields the address of the most-derived object, which must be 32-byte
    // aligned.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(dynamic_cast<void*>(p.get())) % 32, 0u);
    EXPECT_EQ(p->GetInputChannelControl(), nullptr);
    EXPECT_EQ(p->GetOutputChannelControl(), nullptr);
    // Uninit on a never-initialised processor, called twice, must not fail.
    p->Uninit(); // never initialised: nothing happens
    p->Uninit();
}

TEST_P(ProcessorContract, RefusedConfigurationLeavesNoControls)
{
    auto p = create();
    // Init reports refusal as 1. Afterwards the factory must find none of the four controls, so
    // nothing from a partial Init remains reachable.
    EXPECT_EQ(p->Init(GetParam().refused()), 1);
    ControlFactory f;
    EXPECT_EQ(f.GetControl<IInputChannelControl>(p.get()), nullptr);
    EXPECT_EQ(f.GetControl<IOutputChannelControl>(p.get()), nullptr);
    EXPECT_EQ(f.GetControl<IListenerControl>(p.get()), nullptr);
    EXPECT_EQ(f.GetControl<IAgcControl>(p.get()), nullptr);
}

TEST_P(ProcessorContract, ControlsExistExactlyWhereOffered)
{
    auto p = create();
    ASSERT_EQ(init(p.get()), 0);
    // Each Get accessor must be non-null exactly when the matching Support flag is true.
    EXPECT_EQ(p->GetInputChannelControl() != nullptr, p->SupportInputChannelControl());
    EXPECT_EQ(p->GetInputSpatialControl() != nullptr, p->SupportInputSpatialControl());
    EXPECT_EQ(p->GetOutputChannelControl() != nullptr, p->SupportOutputChannelControl());
    EXPECT_EQ(p->GetListenerControl() != nullptr, p->SupportListenerControl());
    EXPECT_EQ(p->GetAnalysisMetadataControl() != nullptr, p->SupportAnalysisMetadataControl());
    EXPECT_EQ(p->GetSynthesisMetadataControl() != nullptr, p->SupportSynthesisMetadataControl());
    EXPECT_EQ(p->GetAgcControl() != nullptr, p->SupportAgcControl());
    const ProcessorConfig& c = p->GetConfig();
    // GetConfig must keep the accepted input count and frame size.
    EXPECT_EQ(c.inputChannelCount, GetParam().accepted().inputChannelCount);
    EXPECT_EQ(c.frameSize, GetParam().accepted().frameSize);
}

TEST_P(ProcessorContract, FramesComeOutFiniteAndRepeatable)
{
    // Two separate instances with the same seeds must give bit-identical output over 4 frames.
    auto a = create(), b = create();
    ASSERT_EQ(init(a.get()), 0);
    ASSERT_EQ(init(b.get()), 0);
    for (uint32_t frame = 0; frame < 4; ++frame) {
        ASSERT_EQ(runFrame(a.get(), frame * 10), 0);
        // The first output is copied because the next runFrame overwrites m_out.
        const std::vector<float> first = m_out;
        ASSERT_EQ(runFrame(b.get(), frame * 10), 0);
        for (float v : first)
            ASSERT_TRUE(std::isfinite(v));
        EXPECT_EQ(first, m_out);
    }
}

TEST_P(ProcessorContract, AfterUninitProcessWritesSilenceAndInitWorksAgain)
{
    auto p = create();
    ASSERT_EQ(init(p.get()), 0);
    ASSERT_EQ(runFrame(p.get(), 1), 0);
    p->Uninit();
    EXPECT_EQ(p->GetOutputChannelControl(), nullptr);
    // After Uninit, Process returns 1 but still writes zeros over the NaN prefill, using the
    // config GetConfig still reports.
    EXPECT_EQ(runFrame(p.get(), 1), 1);
    for (float v : m_out)
        ASSERT_EQ(v, 0.0f);
    // A second Uninit, then Init again, must restore normal processing.
    p->Uninit();
    ASSERT_EQ(init(p.get()), 0);
    EXPECT_EQ(runFrame(p.get(), 1), 0);
}

TEST_P(ProcessorContract, SecondInitStartsFromFreshControls)
{
    auto p = create();
    ASSERT_EQ(init(p.get()), 0);
    // Kinds without an output channel control have no gain to reset, so the test is skipped for
    // them.
    if (!p->SupportOutputChannelControl())
        GTEST_SKIP() << "no output channel control";
    // The gain is changed to 0.25 so the second Init, done without Uninit, must visibly reset it
    // to 1.0.
    p->GetOutputChannelControl()->SetChannelGain(0, 0.25);
    ASSERT_EQ(init(p.get()), 0);
    double gain = 0;
    p->GetOutputChannelControl()->GetChannelGain(0, gain);
    EXPECT_EQ(gain, 1.0);
    EXPECT_EQ(runFrame(p.get(), 2), 0);
}

TEST_P(ProcessorContract, MissingBuffersAreRefusedNotRead)
{
    auto p = create();
    ASSERT_EQ(init(p.get()), 0);
    // Init forgets the output array: there is nowhere to write.
    EXPECT_EQ(p->Process(), 1);
    // The output is prefilled with 1.0, so the zero check below proves a refused Process still
    // clears it.
    std::vector<float> out(
        size_t(p->GetConfig().frameSize) * size_t(p->GetConfig().outputChannelCount), 1.0f);
    const void* outs[] = { out.data() };
    p->SetOutputBuffer(outs);
    EXPECT_EQ(p->Process(), 1); // no input yet
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
}

// The row name becomes the test name, so names must be unique and usable as gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Processors, ProcessorContract, ::testing::ValuesIn(kProcessors),
    [](const ::testing::TestParamInfo<ProcessorKind>& kind) { return std::string(kind.param.name); });

// Every type the factory makes runs a silent frame with its row's configuration: a kind that joins
// the registry without a row here fails.
TEST(ProcessorTypes, EveryRegisteredTypeRunsASilentFrame)
{
    // VRProcessorInit must succeed before the factory creates processors.
    ASSERT_TRUE(VRProcessorInit());
    int registered = 0;
    // Walks every integer from Bypass to ShBinaural, which assumes the processor types are
    // contiguous.
    for (int type = Bypass; type <= ShBinaural; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<IProcessor> p(ProcessorFactory().CreateProcessor(ProcessorType(type)));
        // A null result means the factory has no processor for this type, so it is not counted.
        if (!p)
            continue; // not built yet
        ++registered;
        const ProcessorKind* kind = nullptr;
        // A row is matched by the dynamic type of a sample it creates. If two rows shared a class,
        // the later one would win.
        for (const ProcessorKind& k : kProcessors) {
            const std::unique_ptr<IProcessor> sample(k.create());
            if (typeid(*sample) == typeid(*p))
                kind = &k;
        }
        // A registered type with no matching row fails here.
        ASSERT_NE(kind, nullptr);
        ASSERT_EQ(p->Init(kind->accepted()), 0);
        if (kind->prepare)
            kind->prepare(p.get());
        const ProcessorConfig& c = p->GetConfig();
        // Zero-valued input channels: the frame is silent rather than noise.
        const std::vector<std::vector<float>> silence(
            size_t(c.inputChannelCount), std::vector<float>(size_t(c.frameSize)));
        std::vector<const void*> in;
        for (const auto& channel : silence)
            in.push_back(channel.data());
        // The NaN prefill catches any output sample left unwritten.
        std::vector<float> out(size_t(c.frameSize) * size_t(c.outputChannelCount), NAN);
        const void* outs[] = { out.data() };
        p->SetInputBuffer(in.data());
        p->SetOutputBuffer(outs);
        EXPECT_EQ(p->Process(), 0);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        // Uninit twice after processing must also be harmless.
        p->Uninit();
        p->Uninit();
    }
    // At least 9 of the type range must be registered.
    EXPECT_GE(registered, 9);
}

} // namespace
