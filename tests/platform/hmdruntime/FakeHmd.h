// The fake headset runtime the tests build (libfakehmd.so): what it reports, and the record of
// every call it logs, read through its fakehmd_* functions.
//
// Scripted by the file named by VEXO_FAKE_HMD_SCRIPT, read again whenever it changes; one
// "key values" line each, anything missing at its default:
//   runtime 1          ovr_Initialize succeeds
//   count 1            headsets detected (negative: a detection error)
//   create 1           ovrHmd_Create opens the headset
//   connected 1        the tracker reports the headset connected (only while count > 0)
//   tracked 1          and its orientation tracked
//   yaws 0             head yaw in degrees of frame n: yaws[n % size], turning left
//   warning 0          the health-and-safety warning shows until dismissed
//   display 0          the headset's display id
//   eye 1024 1024      eye texture size at 1.0 pixels per display pixel
//   resolution 1920 1080
//   draw 1             ovrHmd_EndFrame draws both eyes side by side into the current drawable
//   hold_us 0          every call stays this long inside the runtime
#pragma once

#include <cstdint>

enum FakeHmdCallId {
    FakeInitialize,
    FakeShutdown,
    FakeDetect,
    FakeCreate,
    FakeDestroy,
    FakeConfigureTracking,
    FakeConfigureRendering,
    FakeSetEnabledCaps,
    FakeGetFovTextureSize,
    FakeProjection,
    FakeBeginFrame,
    FakeGetEyePoses,
    FakeGetTrackingState,
    FakeGetHSWDisplayState,
    FakeDismissHSWDisplay,
    FakeEndFrame,
    FakeRecenterPose,
    FakeCallCount
};

struct FakeHmdCall {
    int call; // FakeHmdCallId
    uint64_t thread; // pthread_self() of the caller
    unsigned frame; // the frame index last begun
    // Arguments: ConfigureTracking supported, required caps; ConfigureRendering API, back-buffer
    // width, height, distortion caps; SetEnabledCaps caps; Projection flags; BeginFrame index.
    unsigned args[4];
    // Projection near, far; GetFovTextureSize pixels per display pixel; GetTrackingState time.
    double values[2];
    // EndFrame, per eye: texture name, its size and viewport, the RGBA8 pixel at the viewport's
    // centre (0xRRGGBBAA), the render pose's yaw in degrees; the current GLX drawable.
    unsigned texture[2];
    int size[2][2];
    int viewport[2][4];
    uint32_t centre[2];
    float yaw[2];
    uint64_t drawable;
};

// The fake's fixed description: each eye's default field of view and offset from the head.
namespace fakehmd {
constexpr float kFov[2][4]
    = { { 1.33f, 1.25f, 1.06f, 0.92f }, { 1.33f, 1.25f, 0.92f, 1.06f } }; // up down left right
constexpr float kEyeOffset[2][3] = { { -0.032f, 0.001f, 0.002f }, { 0.031f, -0.003f, 0.004f } };
} // namespace fakehmd

extern "C" {
// Forgets the log and the overlap count (the script stays).
void fakehmd_reset(void);
int fakehmd_call_count(void);
// Copies call i of the log; 0 when there is none.
int fakehmd_get_call(int i, FakeHmdCall* out);
// Calls that began while another was still inside the runtime.
int fakehmd_overlaps(void);
}
