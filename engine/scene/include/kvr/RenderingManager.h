// The engine's per-frame drawing front. It keeps one scene renderer per image source of the
// loaded movie, picks from the head orientation which sources each eye sees, tells the provider
// which to decode, and draws the chosen sources into the eye surfaces. It also wraps application
// frame buffers as engine render targets. Every call comes on the render thread (the thread whose
// OpenGL context the render backend was made for).
#pragma once

#include <kvr/CoreProvider.h>
#include <kvr/Error.h>
#include <kvr/EyeSurface.h>
#include <kvr/Matrix44.h>
#include <vexo/IRenderer.h>

#include <cstdint>

namespace KVR {

struct RenderingManagerSettings {
    float transitionTimeMs = 500.0f; // sets the weight step of a new selection
    float angularSpeedRetain = 0.8f; // weight of the previous smoothed angular speed
    float angularSpeedGain = 0.2f; // weight of the newest per-frame turn
};

class RenderingManager : public VEXO::IRenderer {
public:
    // Converts the facade's records and calls the engine forms below.
    void prepareRenderFrame(const VEXO::HMDHeadTransform& head) override = 0;
    void renderFrame(const VEXO::HMDEyeSurface& surface) override = 0;
    void finishRenderFrame() override = 0;

    // Wraps the frame buffer whose OpenGL name nativeHandle points to; 0 when refused.
    virtual uint32_t createNativeRenderTarget(void* nativeHandle, uint16_t width, uint16_t height) = 0;
    // 0 is ignored.
    virtual void destroyNativeRenderTarget(uint32_t handle) = 0;
    // The native frame-buffer name behind handle, as a pointer-sized value; null for 0.
    virtual void* getNativeRenderTargetHandle(uint32_t handle) = 0;

    // Starts drawing from provider (not owned) with the default settings.
    virtual bool initialize(CoreProvider* provider) = 0;
    virtual bool initialize(CoreProvider* provider, RenderingManagerSettings& settings) = 0;
    // Reselects the sources for the head rotation (a rotation matrix) and takes the due frames.
    virtual void prepareRenderFrame(const Matrix44& headRotation) = 0;
    // Draws the chosen sources of the surface's eye into its target.
    virtual void renderFrame(const EyeSurface& surface) = 0;
    // Leaves the engine's context for the application to draw into the surface's target
    // directly; INVALID_STATE when a surface is locked already.
    virtual Error lockSurface(const VEXO::HMDEyeSurface& surface) = 0;
    // INVALID_STATE unless surface is the locked one.
    virtual Error unlockSurface(const VEXO::HMDEyeSurface& surface) = 0;
    // Drops the provider, the renderers and the selection.
    virtual void deinitialize() = 0;
};

// A new manager from the engine's default heap; null before the memory system is up or when
// memory runs out.
RenderingManager* createRenderingManager();
// Null is ignored.
void destroyRenderingManager(RenderingManager* manager);

} // namespace KVR
