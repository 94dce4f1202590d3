// The device's records: what it keeps of the open headset, and one eye's ring of render buffers.
#pragma once

#include <hmd/HMDDeviceDK2.h>

#include <QOpenGLExtraFunctions>

#include <cstdint>

struct VexoHmdWindow;

namespace VEXO {

struct HMDDeviceDK2::OVRState {
    VexoHmdWindow* window = nullptr;
    ovrHmd hmd = nullptr;
    ovrRenderAPIConfig config {};
    ovrTrackingState tracking {};
    uint32_t frameIndex = 0;
    ovrFrameTiming timing {};
    ovrEyeRenderDesc eyeRenderDesc[ovrEye_Count] {};
    ovrPosef eyePoses[ovrEye_Count] {};
};

// Four buffers, each a texture and a depth-stencil render buffer on a frame buffer, used in turn:
// the eye surface always names the buffer of the ring index, and a buffer handed to the runtime is
// not rendered into again for the next three frames.
struct HMDDeviceDK2::RenderTarget {
    static constexpr int kBuffers = 4;

    HMDEyeSurface eyeSurface;
    GLuint texture = 0; // of the buffer rendered this frame
    GLuint framebuffer = 0;
    GLuint renderbuffers[kBuffers] {};
    GLuint textures[kBuffers] {};
    GLuint framebuffers[kBuffers] {};
    uint32_t nativeHandles[kBuffers] {};
    OVRState* runtime = nullptr; // null while not initialised
    IVexoPlayer* player = nullptr;
    unsigned index = 0;

    // Makes the ring for eye at the runtime's texture size, each buffer cleared to its shade (red for
    // the left eye, green for the right). False, leaving nothing made, for a size OpenGL or the
    // eye surface cannot hold or a frame buffer OpenGL cannot complete. Nothing when initialised.
    bool initialize(OVRState& ovr, IVexoPlayer* facade, int eye);
    // Deletes the buffers and their native render targets and clears the eye surface.
    void release();
    // Moves to the next buffer of the ring.
    void advance();
    // The OpenGL description of the buffer rendered this frame.
    ovrTexture runtimeTexture() const;

private:
    void point(unsigned bufferIndex);
};

} // namespace VEXO
