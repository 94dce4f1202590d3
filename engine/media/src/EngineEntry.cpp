// The engine runtime's start and stop, and the video provider factory.
#include <kvr/Engine.h>

#include <kvr/LogDispatcher.h>
#include <kvr/MemorySystem.h>
#include <kvr/RenderBackend.h>
#include <kvr/StorageFileManager.h>

#include "VideoProviderPrivate.h"

#include <new>

namespace KVR {

namespace {
// Set by initialize and cleared by deinitialize. It rejects a second initialize and makes
// createVideoProvider refuse before initialization.
bool s_initialized = false;
}

Error initialize(
    RendererType::Enum type, const VEXO::PlatformParameters* parameters, MemoryAllocator* allocator)
{
    // A second call without deinitialize returns INVALID_STATE and changes nothing.
    if (s_initialized)
        return INVALID_STATE;
    // Steps run in the order logging, memory, storage path, render backend. deinitialize undoes
    // backend, memory and logging in the reverse order.
    LogDispatcher::initialize();
    MemorySystem::Create(allocator, MemorySystem::DEFAULT_SCRATCH_ALLOCATOR_SIZE);
    if (parameters && parameters->storagePath)
        StorageFileManager::setStoragePath(parameters->storagePath);
    // Without a context (a refused type, no OpenGL entry points) the engine runs and draws nothing.
    RenderBackendParameters backendParameters;
    RenderBackend::create(type, backendParameters);
    s_initialized = true;
    return OK;
}

void deinitialize()
{
    RenderBackend::destroy();
    MemorySystem::Destroy();
    LogDispatcher::shutdown();
    s_initialized = false;
}

bool isInitialized()
{
    return s_initialized;
}

VideoProvider* createVideoProvider()
{
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    if (!s_initialized || !allocator)
        return nullptr;
    // The provider is placement-built in an 8-byte-aligned block from the default heap allocator.
    // It must go back through destroyVideoProvider, which destroys it and frees the block there.
    void* block = allocator->Allocate(sizeof(VideoProviderPrivate), 8);
    if (!block)
        return nullptr;
    return new (block) VideoProviderPrivate(allocator);
}

void destroyVideoProvider(VideoProvider* provider)
{
    if (!provider)
        return;
    MemoryAllocator* allocator = MemorySystem::DefaultHeapAllocator();
    // Destroyed in place before its block is freed, the reverse of the placement new in
    // createVideoProvider.
    provider->~VideoProvider();
    allocator->Free(provider);
}

} // namespace KVR
