// Our declarations of the headset runtime's C interface: the calls the viewer makes and the record
// fields it reads or fills. The layouts are our own; the runtime is reached only through
// hmdruntime::Runtime, never linked.
#pragma once

#include <cstdint>

extern "C" {

typedef char ovrBool;

typedef struct ovrVector2i {
    int x, y;
} ovrVector2i;
typedef struct ovrSizei {
    int w, h;
} ovrSizei;
typedef struct ovrRecti {
    ovrVector2i Pos;
    ovrSizei Size;
} ovrRecti;
typedef struct ovrQuatf {
    float x, y, z, w;
} ovrQuatf;
typedef struct ovrVector3f {
    float x, y, z;
} ovrVector3f;
typedef struct ovrPosef {
    ovrQuatf Orientation;
    ovrVector3f Position;
} ovrPosef;
typedef struct ovrPoseStatef {
    ovrPosef ThePose;
    double TimeInSeconds;
} ovrPoseStatef;
// Tangents of the half angles from the eye's axis to each edge of its view.
typedef struct ovrFovPort {
    float UpTan, DownTan, LeftTan, RightTan;
} ovrFovPort;
// Row-major.
typedef struct ovrMatrix4f {
    float M[4][4];
} ovrMatrix4f;

enum { ovrEye_Left = 0, ovrEye_Right = 1, ovrEye_Count = 2 };

// The opened headset's description, owned by the runtime until ovrHmd_Destroy.
typedef struct ovrHmdDesc {
    int DisplayId; // the screen showing the headset
    ovrSizei Resolution; // of that screen, in pixels
    ovrFovPort DefaultEyeFov[ovrEye_Count];
} ovrHmdDesc;
typedef const ovrHmdDesc* ovrHmd;

enum { ovrRenderAPI_OpenGL = 1 };

typedef struct ovrRenderAPIConfigHeader {
    int API;
    ovrSizei BackBufferSize;
    int Multisample;
} ovrRenderAPIConfigHeader;
typedef struct ovrRenderAPIConfig {
    ovrRenderAPIConfigHeader Header;
    uintptr_t PlatformData[8];
} ovrRenderAPIConfig;

typedef struct ovrTextureHeader {
    int API;
    ovrSizei TextureSize;
    ovrRecti RenderViewport;
} ovrTextureHeader;
// OpenGL: PlatformData[0] is the texture name.
typedef struct ovrTexture {
    ovrTextureHeader Header;
    uintptr_t PlatformData[8];
} ovrTexture;

typedef struct ovrEyeRenderDesc {
    int Eye;
    ovrFovPort Fov;
    ovrRecti DistortedViewport;
    ovrVector3f HmdToEyeViewOffset; // metres, head to eye
} ovrEyeRenderDesc;

typedef struct ovrFrameTiming {
    double ThisFrameSeconds;
    double ScanoutMidpointSeconds;
} ovrFrameTiming;

typedef struct ovrTrackingState {
    ovrPoseStatef HeadPose;
    unsigned StatusFlags;
} ovrTrackingState;

typedef struct ovrHSWDisplayState {
    ovrBool Displayed;
} ovrHSWDisplayState;

enum {
    ovrTrackingCap_Orientation = 0x10,
    ovrTrackingCap_MagYawCorrection = 0x20,
    ovrTrackingCap_Position = 0x40,
};
enum {
    ovrDistortionCap_TimeWarp = 0x02,
    ovrDistortionCap_Vignette = 0x08,
    ovrDistortionCap_Overdrive = 0x80,
};
enum {
    ovrHmdCap_LowPersistence = 0x80,
    ovrHmdCap_DynamicPrediction = 0x200,
};
enum {
    ovrStatus_OrientationTracked = 0x01,
    ovrStatus_HmdConnected = 0x80,
};
enum {
    ovrProjection_RightHanded = 0x01,
    ovrProjection_ClipRangeOpenGL = 0x08,
};

} // extern "C"

// Every call the viewer makes: X(name, result, (parameters)). The loader resolves each by name; a
// runtime lacking any of them counts as missing.
#define HMDRUNTIME_CALLS(X)                                                                                  \
    X(ovr_Initialize, ovrBool, (const void* params))                                                         \
    X(ovr_Shutdown, void, (void))                                                                            \
    X(ovrHmd_Detect, int, (void))                                                                            \
    X(ovrHmd_Create, ovrHmd, (int index))                                                                    \
    X(ovrHmd_Destroy, void, (ovrHmd hmd))                                                                    \
    X(ovrHmd_ConfigureTracking, ovrBool, (ovrHmd hmd, unsigned supportedCaps, unsigned requiredCaps))        \
    X(ovrHmd_ConfigureRendering, ovrBool,                                                                    \
        (ovrHmd hmd, const ovrRenderAPIConfig* config, unsigned distortionCaps,                              \
            const ovrFovPort eyeFovIn[2], ovrEyeRenderDesc eyeRenderDescOut[2]))                             \
    X(ovrHmd_SetEnabledCaps, void, (ovrHmd hmd, unsigned hmdCaps))                                           \
    X(ovrHmd_GetFovTextureSize, ovrSizei,                                                                    \
        (ovrHmd hmd, int eye, ovrFovPort fov, float pixelsPerDisplayPixel))                                  \
    X(ovrMatrix4f_Projection, ovrMatrix4f, (ovrFovPort fov, float znear, float zfar, unsigned flags))        \
    X(ovrHmd_BeginFrame, ovrFrameTiming, (ovrHmd hmd, unsigned frameIndex))                                  \
    X(ovrHmd_GetEyePoses, void,                                                                              \
        (ovrHmd hmd, unsigned frameIndex, const ovrVector3f hmdToEyeViewOffset[2], ovrPosef outEyePoses[2],  \
            ovrTrackingState* outTrackingState))                                                             \
    X(ovrHmd_GetTrackingState, ovrTrackingState, (ovrHmd hmd, double absTime))                               \
    X(ovrHmd_GetHSWDisplayState, void, (ovrHmd hmd, ovrHSWDisplayState * state))                             \
    X(ovrHmd_DismissHSWDisplay, ovrBool, (ovrHmd hmd))                                                       \
    X(ovrHmd_EndFrame, void, (ovrHmd hmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2]))     \
    X(ovrHmd_RecenterPose, void, (ovrHmd hmd))
