// The headset runtime, loaded at run time and shared by every user in the process (the discovery on
// the GUI thread, each device on the render thread). Each call runs under one lock; the runtime is
// loaded and initialised for its first user and shut down and unloaded after its last.
#pragma once

#include <hmdruntime/OvrApi.h>

#include <string>
#include <vector>

namespace hmdruntime {

// One user's hold on the runtime. Not thread-safe itself: each user keeps its own.
class RuntimeUser {
public:
    RuntimeUser() = default;
    ~RuntimeUser() { release(); }
    RuntimeUser(const RuntimeUser&) = delete;
    RuntimeUser& operator=(const RuntimeUser&) = delete;

    // Joins the runtime's users, loading and initialising it when this is the first. True while
    // the runtime runs; false (and not joined) when it is missing or refuses to initialise.
    // Joining twice counts once.
    bool acquire();
    // Leaves; the last user shuts the runtime down and unloads it. Nothing when not joined.
    void release();
    bool joined() const { return m_joined; }

private:
    bool m_joined = false;
};

// The runtime's calls. While no user holds the runtime each answers as a missing runtime does:
// detect -1, create null, false, zero records, and the rest do nothing. Any thread.
struct Runtime {
    static int detect();
    static ovrHmd create(int index);
    static void destroy(ovrHmd hmd);
    static bool configureTracking(ovrHmd hmd, unsigned supportedCaps, unsigned requiredCaps);
    static bool configureRendering(ovrHmd hmd, const ovrRenderAPIConfig& config, unsigned distortionCaps,
        const ovrFovPort eyeFov[2], ovrEyeRenderDesc eyeRenderDesc[2]);
    static void setEnabledCaps(ovrHmd hmd, unsigned hmdCaps);
    static ovrSizei fovTextureSize(ovrHmd hmd, int eye, ovrFovPort fov, float pixelsPerDisplayPixel);
    static ovrMatrix4f projection(ovrFovPort fov, float znear, float zfar, unsigned flags);
    static ovrFrameTiming beginFrame(ovrHmd hmd, unsigned frameIndex);
    static void eyePoses(ovrHmd hmd, unsigned frameIndex, const ovrVector3f eyeOffset[2], ovrPosef poses[2],
        ovrTrackingState* state);
    static ovrTrackingState trackingState(ovrHmd hmd, double absTime);
    static bool hswDisplayed(ovrHmd hmd);
    static void dismissHsw(ovrHmd hmd);
    // Draws into the current drawable.
    static void endFrame(ovrHmd hmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2]);
    static void recenterPose(ovrHmd hmd);

    // Where the runtime is looked for, in order: VEXO_HMD_RUNTIME alone when set, else the user's
    // and then the system's library folder.
    static std::vector<std::string> candidatePaths();
    // Why the last load failed; empty after a successful one.
    static std::string loadError();
    // Users holding the runtime now.
    static int users();
};

} // namespace hmdruntime
