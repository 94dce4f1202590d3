// The head-mounted display as the player item drives it, every call on the render thread with the
// item's OpenGL context current: update() then getHeadTransform() at the start of a frame, the
// engine renders into each getEyeSurface(), then submitFrame().
#pragma once

#include <vexo/HMDTypes.h>
#include <vexo/PlayerTypes.h>

namespace VEXO {

enum HMDEyePosition {
    HMD_EYE_LEFT = 0,
    HMD_EYE_RIGHT = 1,
};

class IHMDDevice {
public:
    virtual ~IHMDDevice() = default;

    virtual GraphicsAPI getSupportedGraphicsAPI() const = 0;
    // Starts a frame: reads the head pose, or looks for a headset while none is open.
    virtual Result update() = 0;
    virtual int getState() const = 0;
    // Opens the headset: OK, INVALID_STATE when no headset waits to be opened, NOT_AVAILABLE for
    // a graphics interface other than OpenGL, UNKNOWN_ERROR when it cannot be opened.
    virtual Result initialize(GraphicsAPI api) = 0;
    // Closes the headset and releases everything made for it; nothing when none is open.
    virtual void deinitialize() = 0;
    virtual HMDHeadTransform getHeadTransform() const = 0;
    virtual unsigned getEyeCount() const = 0;
    virtual unsigned getEyeSurfaceCount() const = 0;
    // The surface to render eye into this frame, owned by the device; all zeros (render target 0,
    // size 0) while no headset is open. index is not used.
    virtual HMDEyeSurface* getEyeSurface(unsigned eye, unsigned index) = 0;
    virtual Result acquireFrame() = 0;
    // Hands this frame's eye surfaces to the headset and moves each eye to its next buffer.
    virtual Result submitFrame() = 0;
    virtual void recenterPose() = 0;
    // The interface's last slot, kept for devices that need it; the headset device does nothing.
    virtual void reserved() = 0;
};

} // namespace VEXO
