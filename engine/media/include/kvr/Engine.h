// Start and stop of the process-wide engine runtime (logging, memory, storage path, render
// backend) and the factory of the video provider. The rendering manager, audio renderer and audio
// backend have their factories beside their interfaces. Called from one thread (the render thread).
#pragma once

#include <kvr/Error.h>
#include <kvr/MemoryAllocator.h>
#include <kvr/RenderTypes.h>
#include <kvr/VideoProvider.h>
#include <vexo/PlayerTypes.h>

namespace KVR {

// INVALID_STATE, changing nothing, when the engine runs already. parameters may be null; a storage
// path in them replaces the engine's. allocator: the default heap (not owned), or null for malloc.
Error initialize(
    RendererType::Enum type, const VEXO::PlatformParameters* parameters, MemoryAllocator* allocator);
// Stops the engine; objects of the factories must be destroyed first.
void deinitialize();
bool isInitialized();

// The video provider front from the default heap; null before initialize or when memory runs out.
VideoProvider* createVideoProvider();
// Null is ignored.
void destroyVideoProvider(VideoProvider* provider);

} // namespace KVR
