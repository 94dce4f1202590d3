// The base processor's steps with a small processor that offers chosen controls and can fail.
#include <processor/base_processor.h>
#include <processor/control_factory.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace vrprocessor;

// A processor whose validation result, initialisation result and offered controls are set through
// public fields. It counts each call that reaches DoProcess, so a test can tell whether Process
// got past the base class.
class StubProcessor : public virtual BaseProcessor {
public:
    // offersOutput starts true, so a default stub offers exactly the output control.
    // offersListener is read when Init builds the controls, so changing it between two Init calls
    // adds the listener control.
    bool offersOutput = true, offersListener = false;
    // A nonzero validateResult or initResult makes that step fail, and Init is expected to return
    // the value as it is. frames stays 0 unless DoProcess runs.
    int validateResult = 0, initResult = 0, frames = 0;

    // Reset comes before the flag is cleared, so both the state and the initialised flag go back
    // to an uninitialised processor.
    void Uninit() override
    {
        Reset();
        SetInitialized(false);
    }
    bool SupportOutputChannelControl() const override { return offersOutput; }
    bool SupportListenerControl() const override { return offersListener; }

protected:
    int DoValidateConfig(const ProcessorConfig&) const override { return validateResult; }
    int DoInit(const ProcessorConfig&) override { return initResult; }
    int DoProcess() override
    {
        ++frames;
        return 0;
    }
};

// One input, two outputs and frame size 4, so a frame writes 4 × 2 = 8 output samples. reserved is
// 0 so that a refused config can be told apart from the stored default, which has reserved 1.
ProcessorConfig stereoConfig()
{
    ProcessorConfig c;
    c.inputChannelCount = 1;
    c.outputChannelCount = 2;
    c.reserved = 0;
    c.frameSize = 4;
    c.sampleRate = 48000;
    return c;
}

// The stored config keeps outputChannelCount 0 and reserved 1 rather than taking stereoConfig's 2
// and 0, so a refused config is never stored.
TEST(BaseProcessor, RefusedConfigurationChangesNothing)
{
    StubProcessor p;
    p.validateResult = 1;
    EXPECT_EQ(p.Init(stereoConfig()), 1);
    EXPECT_FALSE(p.IsInitialized());
    EXPECT_EQ(p.GetOutputChannelControl(), nullptr);
    EXPECT_EQ(p.GetConfig().outputChannelCount, 0);
    EXPECT_EQ(p.GetConfig().reserved, 1);
}

TEST(BaseProcessor, OnlyOfferedControlsExist)
{
    StubProcessor p;
    ASSERT_EQ(p.Init(stereoConfig()), 0);
    EXPECT_TRUE(p.IsInitialized());
    IOutputChannelControl* out = p.GetOutputChannelControl();
    ASSERT_NE(out, nullptr);
    double gain = 0;
    // Output channels are 0 and 1, so index 1 succeeds and index 2 gives 1.
    EXPECT_EQ(out->GetChannelGain(1, gain), 0);
    EXPECT_EQ(out->GetChannelGain(2, gain), 1);
    EXPECT_EQ(p.GetInputChannelControl(), nullptr);
    EXPECT_EQ(p.GetInputSpatialControl(), nullptr);
    EXPECT_EQ(p.GetListenerControl(), nullptr);
    EXPECT_EQ(p.GetAnalysisMetadataControl(), nullptr);
    EXPECT_EQ(p.GetSynthesisMetadataControl(), nullptr);
    EXPECT_EQ(p.GetAgcControl(), nullptr);

    ControlFactory f;
    EXPECT_TRUE(f.SupportControl<IOutputChannelControl>(&p));
    EXPECT_FALSE(f.SupportControl<IListenerControl>(&p));
    EXPECT_EQ(f.GetControl<IOutputChannelControl>(&p), out);
    // A null processor gives false or nullptr from the factory.
    EXPECT_FALSE(f.SupportControl<IAgcControl>(nullptr));
    EXPECT_EQ(f.GetControl<ISynthesisMetadataControl>(nullptr), nullptr);
    // The static templates on BaseProcessor answer the same way as the factory.
    EXPECT_TRUE(BaseProcessor::SupportControl<IOutputChannelControl>(&p));
    EXPECT_EQ(BaseProcessor::GetControl<IListenerControl>(&p), nullptr);
}

TEST(BaseProcessor, SecondInitRebuildsTheControls)
{
    StubProcessor p;
    ASSERT_EQ(p.Init(stereoConfig()), 0);
    // The gain is set to 0.25 before the second Init, which must bring it back to the default of
    // 1.0.
    p.GetOutputChannelControl()->SetChannelGain(0, 0.25);
    p.offersListener = true;
    ASSERT_EQ(p.Init(stereoConfig()), 0);
    double gain = 0;
    p.GetOutputChannelControl()->GetChannelGain(0, gain);
    EXPECT_EQ(gain, 1.0);
    EXPECT_NE(p.GetListenerControl(), nullptr);
}

TEST(BaseProcessor, ProcessWithoutInitialisationWritesSilence)
{
    StubProcessor p;
    // Validation passes here and only DoInit fails, with 7. The controls built before that call
    // stay, but the processor remains uninitialised.
    p.initResult = 7;
    EXPECT_EQ(p.Init(stereoConfig()), 7);
    EXPECT_FALSE(p.IsInitialized());
    EXPECT_NE(p.GetOutputChannelControl(), nullptr); // the new controls stay
    // Ten samples of 5.0: the first 8 must be zeroed and the last two show that nothing past one
    // frame is written.
    std::vector<float> out(10, 5.0f);
    const void* outs[] = { out.data() };
    p.SetOutputBuffer(outs);
    EXPECT_EQ(p.Process(), 1);
    EXPECT_EQ(p.frames, 0);
    // Frame size 4 × 2 outputs, nothing beyond.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 8), std::vector<float>(8, 0.0f));
    EXPECT_EQ(out[8], 5.0f);

    // Never initialised, so there is no frame size and Process returns 1 without writing.
    StubProcessor fresh;
    fresh.SetOutputBuffer(outs);
    EXPECT_EQ(fresh.Process(), 1); // no configuration yet: nothing to size a frame by
    // A null output pointer also gives 1, with nothing written.
    const void* none[] = { nullptr };
    p.SetOutputBuffer(none);
    EXPECT_EQ(p.Process(), 1);
}

// Eight separate allocations, so that one aligned address by chance cannot pass the test.
TEST(BaseProcessor, AllocatesProcessorsAlignedTo32Bytes)
{
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<StubProcessor> p(new StubProcessor);
        ASSERT_TRUE(p);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get()) % 32, 0u);
    }
}

} // namespace
