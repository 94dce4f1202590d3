// The rendering manager's life cycle, native targets, surface lock and renderers per source.
#include "RenderingManagerPrivate.h"

#include "CameraRenderer.h"
#include "CubeMapRenderer.h"
#include "EquirectangularRenderer.h"
#include "IdentityRenderer.h"
#include "LambertRenderer.h"
#include "WaterMarkRenderer.h"

#include <kvr/MemorySystem.h>
#include <kvr/MutexLock.h>
#include <kvr/RenderBackend.h>
#include <vexo/Conversions.h>

#include <cstdint>
#include <new>
#include <utility>

namespace KVR {

namespace {

constexpr float kPi = 3.14159265358979f;

// Allocates 8-byte aligned memory and constructs T in it, or yields nullptr when there is no
// allocator or the allocation fails. Such objects are ended with an explicit destructor call and
// the allocator's Free.
template <typename T, typename... Args> T* place(MemoryAllocator* allocator, Args&&... args)
{
    void* memory = allocator ? allocator->Allocate(sizeof(T), 8) : nullptr;
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

} // namespace

// m_allocator is declared before both maps, so it is set before they are built with it.
RenderingManagerPrivate::RenderingManagerPrivate()
    : m_allocator(MemorySystem::DefaultHeapAllocator())
    , m_metadata(m_allocator)
    , m_renderers(m_allocator)
{
    // The watermark is created at once with a cleared container; if the allocation fails, the
    // pointer stays null and is skipped later.
    m_waterMark = place<WaterMarkRenderer>(m_allocator);
    if (m_waterMark) {
        VideoMetadataContainer empty;
        empty.clear();
        m_waterMark->create(empty);
    }
}

RenderingManagerPrivate::~RenderingManagerPrivate()
{
    destroyRenderers();
    if (m_waterMark) {
        m_waterMark->destroy();
        m_waterMark->~WaterMarkRenderer();
        m_allocator->Free(m_waterMark);
        m_waterMark = nullptr;
    }
}

void RenderingManagerPrivate::prepareRenderFrame(const VEXO::HMDHeadTransform& head)
{
    prepareRenderFrame(VEXO::convertHeadTransform(head));
}

void RenderingManagerPrivate::renderFrame(const VEXO::HMDEyeSurface& surface)
{
    renderFrame(VEXO::convertEyeSurface(surface));
}

void RenderingManagerPrivate::finishRenderFrame() { }

uint32_t RenderingManagerPrivate::createNativeRenderTarget(
    void* nativeHandle, uint16_t width, uint16_t height)
{
    NativeRenderTargetDesc desc;
    desc.width = width;
    desc.height = height;
    desc.native = nativeHandle;
    const RenderTargetID target = RenderBackend::createNativeRenderTarget(desc);
    // 0 stands for no target: an Invalid backend id is reported as 0, and
    // destroyNativeRenderTarget and getNativeRenderTargetHandle ignore 0.
    return target == RenderTargetID::Invalid ? 0 : target.getValue();
}

void RenderingManagerPrivate::destroyNativeRenderTarget(uint32_t handle)
{
    if (handle != 0)
        RenderBackend::destroyRenderTarget(RenderTargetID(handle));
}

void* RenderingManagerPrivate::getNativeRenderTargetHandle(uint32_t handle)
{
    if (handle == 0)
        return nullptr;
    // The backend's handle value is widened through uintptr_t so that it can be returned as a
    // pointer.
    return reinterpret_cast<void*>(
        uintptr_t(RenderBackend::getNativeRenderTargetHandle(RenderTargetID(handle))));
}

bool RenderingManagerPrivate::initialize(CoreProvider* provider)
{
    RenderingManagerSettings settings;
    // Retain and gain add up to 1, so a steady turn per frame settles at that same smoothed speed.
    settings.transitionTimeMs = 500.0f;
    settings.angularSpeedRetain = 0.8f;
    settings.angularSpeedGain = 0.2f;
    return initialize(provider, settings);
}

bool RenderingManagerPrivate::initialize(CoreProvider* provider, RenderingManagerSettings& settings)
{
    m_provider = provider;
    m_orientation.angularSpeedRetain = settings.angularSpeedRetain;
    m_orientation.angularSpeedGain = settings.angularSpeedGain;
    m_orientation.transitionTimeMs = settings.transitionTimeMs;
    // Always returns true; it only stores the provider and copies the settings into the
    // orientation data.
    return true;
}

Error RenderingManagerPrivate::lockSurface(const VEXO::HMDEyeSurface& surface)
{
    // Only one surface can be locked at a time, and 0 means that none is locked.
    if (m_lockedSurface != 0)
        return INVALID_STATE;
    // The backend stays deactivated while the surface is locked; unlockSurface reactivates it only
    // for the same target.
    RenderBackend::deactivate();
    RenderBackend::unbindRenderTarget();
    RenderBackend::bindRenderTarget(RenderTargetID(surface.renderTarget));
    m_lockedSurface = surface.renderTarget;
    return OK;
}

Error RenderingManagerPrivate::unlockSurface(const VEXO::HMDEyeSurface& surface)
{
    if (m_lockedSurface == 0 || surface.renderTarget != m_lockedSurface)
        return INVALID_STATE;
    RenderBackend::activate();
    m_lockedSurface = 0;
    return OK;
}

void RenderingManagerPrivate::deinitialize()
{
    MutexLock lock(m_mutex, true);
    // A null provider makes prepareRenderFrame and renderFrame return at once until initialize
    // runs again.
    m_provider = nullptr;
    m_metadata.clear();
    m_renderList.clear();
    // The renderers' OpenGL objects belong to the render thread: another caller (a stop from the
    // application's interface thread) leaves them to its next frame.
    if (std::this_thread::get_id() == m_renderThread)
        destroyRenderers();
    else
        m_renderersDropped = true;
}

const VideoRenderer* RenderingManagerPrivate::findRenderer(uint8_t sourceId) const
{
    const auto it = m_renderers.find(sourceId);
    return it != m_renderers.InvalidIterator ? it.getValue() : nullptr;
}

void RenderingManagerPrivate::freeRenderer(VideoRenderer* renderer)
{
    if (!renderer)
        return;
    // Does the reverse of place: backend objects first, then the virtual destructor, then the
    // memory.
    renderer->destroy();
    renderer->~VideoRenderer();
    m_allocator->Free(renderer);
}

void RenderingManagerPrivate::destroyRenderers()
{
    for (auto it = m_renderers.begin(); it != m_renderers.end(); ++it)
        freeRenderer(it.getValue());
    // The map is cleared after freeing, so it holds no dangling pointers.
    m_renderers.clear();
}

VideoRenderer* RenderingManagerPrivate::createRenderer(const VideoMetadataContainer& container)
{
    // Type 1 metadata gets a renderer only for projection type 6, and type 0 chooses by lens kind;
    // any other type or lens kind gets none, and that source is skipped when drawing.
    if (container.getType() == 1)
        return container.getMetadata().projectionType == 6 ? place<CubeMapRenderer>(m_allocator) : nullptr;
    if (container.getType() != 0)
        return nullptr;
    switch (container.getVexoPrwMetadata().lensKind) {
    case LensType::FisheyeCalibrated:
    case LensType::FisheyeEquisolid:
        return place<CameraRenderer>(m_allocator, kPi, LensMappingType::Equisolid);
    case LensType::Equirectangular:
        return place<EquirectangularRenderer>(m_allocator);
    case LensType::Lambert:
    case LensType::LambertAlternate:
        return place<LambertRenderer>(m_allocator);
    case LensType::CubeMap:
    case LensType::CubeMapAlternate:
        return place<CubeMapRenderer>(m_allocator);
    case LensType::Flat:
        return place<IdentityRenderer>(m_allocator);
    default:
        return nullptr;
    }
}

void RenderingManagerPrivate::updateImageSourceMetadata()
{
    // Nothing is done when the metadata is not ready, or is unchanged while some is already held;
    // a first load always goes through.
    if (!m_provider->isImageSourceMetadataReady()
        || (!m_provider->isImageSourceMetadataChanged() && !m_metadata.isEmpty()))
        return;
    CoreProvider::MetadataMap* map = m_provider->getImageSourceMetadataMap();
    if (!map || map->isEmpty()) {
        m_metadata.clear();
        return;
    }
    // swap moves the provider's map in and hands the old contents back to the provider, without
    // copying the containers.
    m_metadata.swap(*map);
    m_picker.setImageSources(&m_metadata);
    // Every renderer is rebuilt for the new metadata; a failed insert frees its renderer at once.
    destroyRenderers();
    for (auto it = m_metadata.begin(); it != m_metadata.end(); ++it) {
        VideoMetadataContainer* container = it.getValue();
        if (!container)
            continue;
        VideoRenderer* renderer = createRenderer(*container);
        if (!renderer)
            continue;
        renderer->create(*container);
        if (m_renderers.insert(container->getSourceId(), renderer) == m_renderers.InvalidIterator)
            freeRenderer(renderer);
    }
}

RenderingManager* createRenderingManager()
{
    MemoryAllocator* heap = MemorySystem::DefaultHeapAllocator();
    // The manager is made on the default heap, which is the heap destroyRenderingManager frees it
    // to.
    return heap ? place<RenderingManagerPrivate>(heap) : nullptr;
}

void destroyRenderingManager(RenderingManager* manager)
{
    if (!manager)
        return;
    MemoryAllocator* heap = MemorySystem::DefaultHeapAllocator();
    // The destructor is virtual through RenderingManager, so the derived manager is fully torn
    // down.
    manager->~RenderingManager();
    heap->Free(manager);
}

} // namespace KVR
