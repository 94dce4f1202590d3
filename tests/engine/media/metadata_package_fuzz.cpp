// Hostile VR metadata: the input is read as one timed-metadata sample of VR video packages (source
// ids 0, 1, 2, ... until a package does not fit), as the suite's package of records, and its first
// bytes as a loudspeaker layout. Each container made is then read as the renderers would.
#include "MetadataParser.h"

#include <kvr/MemorySystem.h>

#include <cstring>

namespace {

void touch(KVR::MetadataParser& parser)
{
    volatile float sink = 0;
    for (auto& entry : parser.getImageSourceMetadata()) {
        const KVR::VideoMetadataContainer* container = entry.second;
        sink = sink + container->getVexoPrwMetadata().fieldOfView + container->getIntrinsicAdjustX()
            + container->getExtrinsicDirection().x + float(container->getMetadata().cubeFaceCount);
    }
    for (auto& entry : parser.getAudioSourceMetadata())
        sink = sink + float(entry.second->getVRMetadata().azimuth + entry.second->getDevice());
    parser.rotateVideoMetadata(sink);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        KVR::MetadataParser parser;
        uint64_t consumed = 0;
        for (uint8_t id = 0; consumed < size; ++id) {
            if (!parser.parseKVRMetadataPackage(id, data + consumed, size - consumed, consumed))
                break;
        }
        touch(parser);
    }
    {
        KVR::MetadataParser parser;
        // The parser owns a heap copy, exactly as long as the input.
        auto* bytes
            = static_cast<uint8_t*>(KVR::MemorySystem::DefaultHeapAllocator()->Allocate(size ? size : 1, 1));
        std::memcpy(bytes, data, size);
        parser.parseVexoVistelMetadataPackage(bytes, size);
        touch(parser);
    }
    if (size >= 4) {
        KVR::MetadataParser parser;
        VMF::chnlProperty layout {};
        layout.streamStructure = data[0];
        layout.definedLayout = data[1];
        layout.channelCount = uint16_t(data[2] << 8 | data[3]);
        const size_t entries = (size - 4) / 4;
        layout.channelLayouts = VMF::DynArray<VMF::ChannelLayout>(entries);
        for (size_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + 4 + 4 * i;
            layout.channelLayouts[i] = { e[0], int16_t(e[1] << 8 | e[2]), int8_t(e[3]) };
        }
        parser.parseAudioLoudspeakerConfig(layout);
        touch(parser);
    }
    return 0;
}
