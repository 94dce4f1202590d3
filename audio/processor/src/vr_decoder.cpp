// The decoder registry by decoding mode, and loudspeaker layouts from the ISO table.
#include <processor/vr_decoder.h>

#include <processor/iso_layout.h>
#include <processor/processor_config.h>
#include <processor/processor_factory.h>

#include "vr_spac_meta_decoder.h"

#include <mutex>
#include <new>

namespace vraudio {

namespace {

// Pairs a decoding mode with the function that builds its decoder.
struct Registration {
    DecodingMode mode;
    VRDecoder* (*create)();
};

VRDecoder* createSpacMetaDecoder()
{
    return new (std::nothrow) VRSpacMetaDecoder;
}

// The only registered mode is SPAC metadata. Every other mode makes create return nullptr.
constexpr Registration kRegistry[] = {
    { DecodingModeSpacMetadata, createSpacMetaDecoder },
};

} // namespace

VRDecoder* VRDecoder::create(DecodingMode mode)
{
    static std::once_flag registered;
    // The processor registration runs exactly once, even with concurrent calls, and before any
    // decoder is built.
    std::call_once(registered, [] { vrprocessor::VRProcessorInit(); });
    for (const Registration& entry : kRegistry)
        if (entry.mode == mode)
            return entry.create();
    return nullptr;
}

bool SetLoudSpeakerConfig(vrprocessor::ProcessorConfig& config, const char* layoutName, int count)
{
    const IsoLayout* layout = iso_find_layout(layoutName, count);
    // The ISO layout must exist and have exactly count channels. Otherwise the config keeps its
    // previous layout.
    if (!layout || layout->channels != count)
        return false;
    vrprocessor::LoudspeakerConfig speakers(count);
    for (int i = 0; i < count; ++i)
        speakers.SetLoudspeakerPosition(i, layout->positions[i].azimuth, layout->positions[i].elevation);
    config.layout = speakers;
    return true;
}

} // namespace vraudio
