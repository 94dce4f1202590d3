// The player engine's only entry for the application: one facade object made for the caller's
// current OpenGL context, reached through its audio, playback-control and renderer interfaces.
#pragma once

#include <vexo/IAudio.h>
#include <vexo/IPlaybackControls.h>
#include <vexo/IRenderer.h>
#include <vexo/PlayerTypes.h>

#include <cstdint>

namespace VEXO {

class IVexoPlayer {
public:
    // Starts the engine runtime for the current OpenGL context (entry points loaded with
    // KVR::GLContext::loadFunctions) and makes a facade; each facade keeps the engine running until
    // it is destroyed. Null for graphics interfaces other than OpenGL and OpenGLES (nothing is
    // started) or when memory runs out. parameters may be null (no storage path). Render thread.
    static IVexoPlayer* create(GraphicsAPI api, PlatformParameters* parameters);
    // Destroys a facade of create (null allowed) and stops the engine when no facade is left.
    // Render thread.
    static void destroy(IVexoPlayer* player);

    // Facades are ended by destroy only.
    virtual ~IVexoPlayer() = default;

    // 1, 0, 1, 0.
    virtual VersionNumber getVersionNumber() = 0;
    virtual IAudio* getAudio() = 0;
    virtual IPlaybackControls* getPlaybackControls() = 0;
    virtual IRenderer* getRenderer() = 0;
    // Wraps the application frame buffer whose OpenGL name nativeHandle points to; 0 when refused.
    virtual uint32_t createNativeRenderTarget(void* nativeHandle, uint16_t width, uint16_t height) = 0;
    // 0 is ignored.
    virtual void destroyNativeRenderTarget(uint32_t handle) = 0;
    // The frame-buffer name behind handle as a pointer-sized value; null for 0.
    virtual void* getNativeRenderTargetHandle(uint32_t handle) = 0;
};

} // namespace VEXO
