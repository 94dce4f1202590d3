// Making and ending facades. Each facade holds a reference on the process-wide engine runtime, so
// the engine stops with the last facade rather than under another one still in use.
#include <vexo/IVexoPlayer.h>

#include <kvr/Engine.h>
#include <kvr/GLContext.h>
#include <kvr/MemorySystem.h>

#include "VexoPlayerPrivate.h"

#include <atomic>
#include <new>

namespace VEXO {

namespace {

std::atomic<int> s_liveFacades { 0 };

void destroyFacade(VexoPlayerPrivate* facade)
{
    KVR::MemoryAllocator* allocator = KVR::MemorySystem::DefaultHeapAllocator();
    facade->~VexoPlayerPrivate();
    allocator->Free(facade);
}

} // namespace

IVexoPlayer* IVexoPlayer::create(GraphicsAPI api, PlatformParameters* parameters)
{
    // Only the OpenGL kinds have a render context; nothing is started for the others.
    if (api != GraphicsAPI::OpenGL && api != GraphicsAPI::OpenGLES)
        return nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    if (KVR::GLContext::readViewportSize(width, height))
        KVR::GLContext::createInternal(width, height);
    const KVR::RendererType::Enum type
        = api == GraphicsAPI::OpenGL ? KVR::RendererType::OpenGL : KVR::RendererType::OpenGLES;
    // A second facade finds the engine running and shares it.
    KVR::initialize(type, parameters, nullptr);

    VexoPlayerPrivate* facade = nullptr;
    KVR::MemoryAllocator* allocator = KVR::MemorySystem::DefaultHeapAllocator();
    void* block = allocator ? allocator->Allocate(sizeof(VexoPlayerPrivate), 8) : nullptr;
    if (block) {
        facade = new (block) VexoPlayerPrivate(allocator);
        if (!facade->isComplete()) {
            destroyFacade(facade);
            facade = nullptr;
        }
    }
    if (facade)
        ++s_liveFacades;
    else if (s_liveFacades == 0)
        KVR::deinitialize();
    return facade;
}

void IVexoPlayer::destroy(IVexoPlayer* player)
{
    if (player) {
        destroyFacade(static_cast<VexoPlayerPrivate*>(player));
        --s_liveFacades;
    }
    if (s_liveFacades <= 0 && KVR::isInitialized())
        KVR::deinitialize();
}

} // namespace VEXO
