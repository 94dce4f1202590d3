// The headset device on the loaded headset runtime: opens the headset, shows a frameless window on
// its screen, keeps a ring of four render buffers per eye registered with the player facade, and
// hands each frame's eye textures with their poses to the runtime. Render thread only, with the
// application's OpenGL context current (including for the destructor).
#pragma once

#include <hmd/IHMDDevice.h>
#include <hmdruntime/HmdRuntime.h>

#include <memory>

namespace VEXO {

class IVexoPlayer;

class HMDDeviceDK2 final : public IHMDDevice {
public:
    enum State {
        RuntimeMissing = 0, // the runtime did not initialise, or detection reported an error
        NoHeadset = 1,
        HeadsetFound = 2, // the only state in which initialize works
        Opened = 3, // opened; the tracker does not report it connected
        Connected = 4, // frames are begun and submitted
        OpenFailed = 5,
    };

    // player: registers the eye buffers as native render targets; not owned, may be null.
    explicit HMDDeviceDK2(IVexoPlayer* player);
    ~HMDDeviceDK2() override;
    HMDDeviceDK2(const HMDDeviceDK2&) = delete;
    HMDDeviceDK2& operator=(const HMDDeviceDK2&) = delete;

    GraphicsAPI getSupportedGraphicsAPI() const override { return GraphicsAPI::OpenGL; }
    Result update() override;
    int getState() const override { return m_state; }
    Result initialize(GraphicsAPI api) override;
    void deinitialize() override;
    HMDHeadTransform getHeadTransform() const override { return m_headTransform; }
    unsigned getEyeCount() const override { return 2; }
    unsigned getEyeSurfaceCount() const override { return 1; }
    HMDEyeSurface* getEyeSurface(unsigned eye, unsigned index) override;
    Result acquireFrame() override { return Result::OK; }
    Result submitFrame() override;
    void recenterPose() override;
    void reserved() override { }

    struct OVRState;
    struct RenderTarget;

private:
    void detect();

    IVexoPlayer* m_player;
    hmdruntime::RuntimeUser m_runtime;
    std::unique_ptr<OVRState> m_ovr;
    std::unique_ptr<RenderTarget> m_eyes[2];
    int m_state = RuntimeMissing;
    int m_graphicsApi = -1;
    HMDHeadTransform m_headTransform { { 0.0f, 0.0f, 0.0f, 1.0f } };
    bool m_warningDismissed = false;
};

} // namespace VEXO
