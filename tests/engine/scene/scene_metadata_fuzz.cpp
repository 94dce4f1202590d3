// Hostile VR metadata through the rendering manager on the null context: image-source records and
// VR video records taken byte for byte from the input, then frames drawn from several directions.
#include <kvr/CoreProvider.h>
#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Metadata is always reported ready and changed, so every query the manager makes sees new
// metadata.
class Provider : public KVR::CoreProvider {
public:
    explicit Provider(MetadataMap& map)
        : m_map(map)
    {
    }
    MetadataMap* getImageSourceMetadataMap() override { return &m_map; }
    bool getImageSourceTexture(uint8_t sourceId, KVR::ImageSourceTexture& out) const override
    {
        out.sourceId = sourceId;
        out.format = KVR::ImageSourceTexture::NV12;
        // Texture sizes come from the id and wrap to 16 bits. Id 3 gives 291 × 93 and id 0 gives 0
        // × 0. No planes are set.
        out.width = uint16_t(sourceId * 97);
        out.height = uint16_t(sourceId * 31);
        out.stMatrix = KVR::Matrix44Identity;
        return true;
    }
    int64_t getLastFrameRenderPTS() const override { return 0; }
    bool isImageSourceMetadataReady() const override { return true; }
    bool isImageSourceMetadataChanged() const override { return true; }
    const SourceList* getLatestSyncedImageSources() override { return &m_ready; }
    KVR::Error prepareTextures() override { return KVR::Error(2); }
    void setAudioInputBuffer(KVR::AudioInputBuffer*) override { }
    void setSelectedSources(const SelectedSources& sources) override
    {
        // The primary sources, then the secondary ones, become the list reported as synced.
        m_ready = sources.primarySources;
        for (uint8_t id : sources.secondarySources)
            m_ready.add(id);
    }

private:
    MetadataMap& m_map;
    SourceList m_ready;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input gets its own memory system and null backend, both torn down before returning.
    KVR::MemorySystem::Create(nullptr, KVR::MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    KVR::RenderBackendParameters parameters;
    KVR::RenderBackend::create(KVR::RendererType::Null, parameters);
    {
        // Containers and map live in this inner block, so they go before the backend and the
        // memory system are destroyed. The containers own the records; the map holds only raw
        // pointers.
        std::vector<std::unique_ptr<KVR::VideoMetadataContainer>> containers;
        KVR::CoreProvider::MetadataMap map(KVR::MemorySystem::DefaultHeapAllocator());
        size_t offset = 0;
        // At most eight records are read. Each starts with one byte whose low bit picks the kind:
        // an even byte means an image-source record, an odd byte a VR video record.
        while (offset < size && containers.size() < 8) {
            const bool image = (data[offset++] & 1) == 0;
            auto container = std::make_unique<KVR::VideoMetadataContainer>();
            if (image) {
                KVR::ImageSourceMetadata0 record;
                // A short tail fills only the front of the record. Offset then reaches size and
                // ends the loop.
                const size_t n = std::min(sizeof(record), size - offset);
                std::memcpy(static_cast<void*>(&record), data + offset, n);
                offset += n;
                container->setMetadata(record);
                container->update();
            } else {
                KVR::VRVideoMetadataStruct record;
                const size_t n = std::min(sizeof(record), size - offset);
                std::memcpy(static_cast<void*>(&record), data + offset, n);
                offset += n;
                // VR video records take their container's position as the source id.
                container->setMetadata(record, uint8_t(containers.size()));
            }
            map.insert(container->getSourceId(), container.get());
            containers.push_back(std::move(container));
        }
        Provider provider(map);
        // The manager is destroyed before the block ends, while the containers it reads through
        // the map still exist.
        KVR::RenderingManager* manager = KVR::createRenderingManager();
        manager->initialize(&provider);
        KVR::EyeSurface eye;
        eye.viewportWidth = eye.viewportHeight = 64;
        eye.projectionMatrix = KVR::Matrix44Identity;
        // Four frames are drawn at 0, 1.1, 2.2 and 3.3 rad about +y, alternating eye 0 and eye 1.
        for (int turn = 0; turn < 4; ++turn) {
            const KVR::Quaternion q = KVR::QuaternionFromAxisAngle({ 0, 1, 0 }, 1.1f * turn);
            manager->prepareRenderFrame(KVR::RotationMatrix(q));
            eye.eyeIndex = uint8_t(turn & 1);
            manager->renderFrame(eye);
        }
        KVR::destroyRenderingManager(manager);
    }
    KVR::RenderBackend::destroy();
    KVR::MemorySystem::Destroy();
    return 0;
}
