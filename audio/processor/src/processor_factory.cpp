// The processor registry: a constant table behind a flag that VRProcessorInit raises, so
// registering again, on any thread, never disturbs a lookup under way.
#include <processor/processor_factory.h>

#include <processor/binaural_processor.h>
#include <processor/binaural_processor_lc.h>
#include <processor/bypass_processor.h>
#include <processor/ls_sh_processor.h>
#include <processor/ls_spac_processor.h>
#include <processor/ls_spac_sh_processor.h>
#include <processor/ls_spac_synthesis_processor.h>
#include <processor/sh_binaural_processor.h>
#include <processor/mobile_analysis_processor.h>
#include <processor/spac_analysis_processor.h>
#include <processor/spac_processor.h>
#include <processor/spac_processor_lc.h>
#include <processor/spac_synthesis_processor.h>
#include <processor/spac_synthesis_processor_lc.h>

#include <atomic>

namespace vrprocessor {

namespace {

// Pairs a processor type with the function that allocates it.
struct Registration {
    ProcessorType type;
    IProcessor* (*create)();
};

// The kinds built so far; any other number creates nothing.
constexpr Registration kRegistry[] = {
    { Binaural, BinauralProcessor::Create },
    { BinauralLC, BinauralProcessorLC::Create },
    { Bypass, BypassProcessor::Create },
    { Spac, SpacProcessor::Create },
    { SpacLC, SpacProcessorLC::Create },
    { SpacAnalysis, SpacAnalysisProcessor::Create },
    { SpacSynthesis, SpacSynthesisProcessor::Create },
    { MobileAnalysis, MobileAnalysisProcessor::Create },
    { SpacSynthesisLC, SpacSynthesisProcessorLC::Create },
    { ShBinaural, ShBinauralProcessor::Create },
    { LsSh, LsShProcessor::Create },
    { LsSpac, LsSpacProcessor::Create },
    { LsSpacSh, LsSpacShProcessor::Create },
    { LsSpacSynthesis, LsSpacSynthesisProcessor::Create },
};

// Starts false, so CreateProcessor returns null for every type until VRProcessorInit has run.
std::atomic<bool> g_registered { false };

} // namespace

// Only raises the flag and always returns true; repeated calls change nothing.
bool VRProcessorInit()
{
    g_registered.store(true, std::memory_order_release);
    return true;
}

IProcessor* ProcessorFactory::CreateProcessor(ProcessorType type) const
{
    // The acquire load pairs with the release store in VRProcessorInit.
    if (!g_registered.load(std::memory_order_acquire))
        return nullptr;
    // Linear search, returning on the first matching type. Each call creates a new processor
    // through its Create function.
    for (const Registration& entry : kRegistry)
        if (entry.type == type)
            return entry.create();
    return nullptr;
}

} // namespace vrprocessor
