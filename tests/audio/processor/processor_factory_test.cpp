// The processor factory: nothing before registration, a new independent processor per call,
// unknown numbers refused, and registration racing with creation.
#include <processor/binaural_processor.h>
#include <processor/bypass_processor.h>
#include <processor/processor_factory.h>
#include <processor/spac_processor.h>
#include <vexoaudioprocessor/spatial_processor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vrprocessor;

// Runs in a freshly started copy of the test program, where nothing has registered yet.
void checkUnregisteredThenRegistered()
{
    for (int type = -1; type <= 14; ++type)
        if (ProcessorFactory().CreateProcessor(ProcessorType(type)))
            std::exit(1);
    if (vexoaudioprocessor::SpatialProcessorInit() != 0)
        std::exit(2);
    std::unique_ptr<IProcessor> p(ProcessorFactory().CreateProcessor(Bypass));
    std::exit(dynamic_cast<BypassProcessor*>(p.get()) ? 0 : 3);
}

TEST(ProcessorFactoryDeathTest, NothingIsCreatedBeforeRegistration)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // re-executes the program: fresh registry
    EXPECT_EXIT(checkUnregisteredThenRegistered(), testing::ExitedWithCode(0), "");
}

TEST(ProcessorFactory, RegisteredKindsAndRefusedNumbers)
{
    ASSERT_TRUE(VRProcessorInit());
    ASSERT_TRUE(VRProcessorInit()); // again: the same registry
    struct Case {
        int type;
        bool created;
    };
    // Only the kinds built so far exist; the rest create nothing until they come.
    const Case cases[] = { { -1, false }, { 0, true }, { 1, true }, { 2, true }, { 3, true }, { 4, true },
        { 5, true }, { 6, true }, { 7, true }, { 10, true }, { 13, true }, { 14, false }, { 1000, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<IProcessor> p(ProcessorFactory().CreateProcessor(ProcessorType(c.type)));
        EXPECT_EQ(p != nullptr, c.created);
    }
    std::unique_ptr<IProcessor> binaural(ProcessorFactory().CreateProcessor(Binaural));
    EXPECT_NE(dynamic_cast<BinauralProcessor*>(binaural.get()), nullptr);
    std::unique_ptr<IProcessor> spac(ProcessorFactory().CreateProcessor(Spac));
    EXPECT_NE(dynamic_cast<SpacProcessor*>(spac.get()), nullptr);
}

TEST(ProcessorFactory, EachCallMakesAnIndependentProcessorThatOutlivesTheFactory)
{
    ASSERT_TRUE(VRProcessorInit());
    std::unique_ptr<IProcessor> a, b;
    {
        ProcessorFactory factory;
        a.reset(factory.CreateProcessor(Bypass));
        b.reset(factory.CreateProcessor(Bypass));
    }
    ASSERT_TRUE(a && b);
    ASSERT_NE(a.get(), b.get());
    ProcessorConfig config;
    config.inputChannelCount = config.outputChannelCount = 1;
    config.reserved = 0;
    config.frameSize = 512;
    config.sampleRate = 48000;
    ASSERT_EQ(a->Init(config), 0);
    EXPECT_NE(a->GetOutputChannelControl(), nullptr);
    EXPECT_EQ(b->GetOutputChannelControl(), nullptr); // b was not initialised
    a->GetOutputChannelControl()->SetGain(0.5);
    ASSERT_EQ(b->Init(config), 0);
    double gain = 0;
    b->GetOutputChannelControl()->GetGain(gain);
    EXPECT_EQ(gain, 1.0);
}

// Registration on one thread while another creates processors through the factory and the
// public API (the metadata decoder and the API may register from different threads).
TEST(ProcessorFactory, RegistrationWhileCreating)
{
    std::atomic<bool> done { false };
    std::thread registrar([&] {
        while (!done.load())
            vexoaudioprocessor::SpatialProcessorInit();
    });
    vexoaudioprocessor::SpatialProcessorInit();
    int created = 0;
    for (int i = 0; i < 2000; ++i) {
        std::unique_ptr<IProcessor> p(ProcessorFactory().CreateProcessor(ProcessorType(i % 2)));
        created += p != nullptr;
    }
    for (int i = 0; i < 50; ++i) {
        vexoaudioprocessor::ISpatialProcessor* sp = vexoaudioprocessor::CreateProcessor();
        vexoaudioprocessor::SpatialProcessorConfig config;
        config.playbackMode = vexoaudioprocessor::PlaybackLoudspeakers;
        config.outputChannelCount = 2;
        config.outputLayout.SetChannelCount(2);
        config.outputLayout.SetLayout("bypass");
        config.frameSize = 512;
        config.sampleRate = 48000;
        EXPECT_EQ(sp->Init(config), 0);
        vexoaudioprocessor::StreamConfig stream;
        stream.channelCount = 2;
        stream.layout = config.outputLayout;
        EXPECT_EQ(sp->CreateStream()->Init(stream), 0);
        sp->DestroyProcessor();
    }
    done = true;
    registrar.join();
    EXPECT_EQ(created, 2000);
}

} // namespace
