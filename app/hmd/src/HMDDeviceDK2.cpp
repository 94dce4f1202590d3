// The headset device: opening, per-frame tracking, submission and release of the headset.
#include "HMDDeviceDK2Private.h"
#include "VexoHmdWindow.h"

#include <vexo/IVexoPlayer.h>

namespace VEXO {

using hmdruntime::Runtime;

namespace {
constexpr unsigned kTrackingCaps
    = ovrTrackingCap_Orientation | ovrTrackingCap_MagYawCorrection | ovrTrackingCap_Position;
constexpr unsigned kDistortionCaps
    = ovrDistortionCap_TimeWarp | ovrDistortionCap_Vignette | ovrDistortionCap_Overdrive;
constexpr unsigned kHmdCaps = ovrHmdCap_LowPersistence | ovrHmdCap_DynamicPrediction;
} // namespace

HMDDeviceDK2::HMDDeviceDK2(IVexoPlayer* player)
    : m_player(player)
    , m_eyes { std::make_unique<RenderTarget>(), std::make_unique<RenderTarget>() }
{
    // Without the runtime the state stays RuntimeMissing, which update() and initialize() never
    // leave.
    if (m_runtime.acquire())
        detect();
}

HMDDeviceDK2::~HMDDeviceDK2()
{
    deinitialize();
    m_runtime.release();
}

void HMDDeviceDK2::detect()
{
    const int count = Runtime::detect();
    // A count of 2 gives HeadsetFound, 0 gives NoHeadset, and any negative count gives
    // RuntimeMissing.
    m_state = count > 0 ? HeadsetFound : count == 0 ? NoHeadset : RuntimeMissing;
}

Result HMDDeviceDK2::initialize(GraphicsAPI api)
{
    if (m_state != HeadsetFound)
        return Result::INVALID_STATE;
    if (api != GraphicsAPI::OpenGL)
        return Result::NOT_AVAILABLE;
    m_graphicsApi = int(api);
    m_ovr = std::make_unique<OVRState>();
    m_state = NoHeadset;
    OVRState& ovr = *m_ovr;
    ovr.hmd = Runtime::create(0);
    // OpenFailed is final for this object: update() only polls in NoHeadset and initialize() needs
    // HeadsetFound.
    if (!ovr.hmd) {
        m_ovr.reset();
        m_state = OpenFailed;
        return Result::UNKNOWN_ERROR;
    }
    m_state = HeadsetFound;
    // The window is made later on the GUI thread, so the activation below may fail; the runtime
    // calls then run on the surface already current and the deactivation does nothing.
    ovr.window = VexoGLWindowCreate(ovr.hmd->DisplayId);
    VexoGLWindowActivate(ovr.window);
    ovr.config.Header.API = ovrRenderAPI_OpenGL;
    ovr.config.Header.BackBufferSize = ovr.hmd->Resolution;
    ovr.config.Header.Multisample = 0;
    Runtime::configureTracking(ovr.hmd, kTrackingCaps, 0);
    Runtime::configureRendering(
        ovr.hmd, ovr.config, kDistortionCaps, ovr.hmd->DefaultEyeFov, ovr.eyeRenderDesc);
    Runtime::setEnabledCaps(ovr.hmd, kHmdCaps);
    VexoGLWindowDeactivate(ovr.window);

    // A failing left eye skips the right; release() does nothing for a ring never made.
    if (!m_eyes[HMD_EYE_LEFT]->initialize(ovr, m_player, HMD_EYE_LEFT)
        || !m_eyes[HMD_EYE_RIGHT]->initialize(ovr, m_player, HMD_EYE_RIGHT)) {
        // Everything made for the headset goes; the runtime stays for detection.
        m_eyes[HMD_EYE_LEFT]->release();
        m_eyes[HMD_EYE_RIGHT]->release();
        VexoGLWindowClose(ovr.window);
        Runtime::destroy(ovr.hmd);
        m_ovr.reset();
        m_state = OpenFailed;
        return Result::UNKNOWN_ERROR;
    }
    m_state = Opened;
    // Reads the tracker at once, so the state can be Connected before the first frame.
    update();
    return Result::OK;
}

void HMDDeviceDK2::deinitialize()
{
    if (!m_ovr)
        return;
    Runtime::destroy(m_ovr->hmd);
    m_runtime.release();
    m_eyes[HMD_EYE_LEFT]->release();
    m_eyes[HMD_EYE_RIGHT]->release();
    VexoGLWindowClose(m_ovr->window);
    m_ovr.reset();
    // The state comes from a fresh detection rather than staying Opened or Connected.
    detect();
}

Result HMDDeviceDK2::update()
{
    // Only NoHeadset polls for a headset; HeadsetFound waits for initialize(), and the other
    // states stay as they are.
    if (m_state != Opened && m_state != Connected) {
        if (m_state == NoHeadset)
            detect();
        return Result::OK;
    }
    OVRState& ovr = *m_ovr;
    // The same frame index ties beginFrame, eyePoses and endFrame together; submitFrame() advances
    // it.
    ovr.timing = Runtime::beginFrame(ovr.hmd, ovr.frameIndex);
    const ovrVector3f offsets[ovrEye_Count]
        = { ovr.eyeRenderDesc[0].HmdToEyeViewOffset, ovr.eyeRenderDesc[1].HmdToEyeViewOffset };
    Runtime::eyePoses(ovr.hmd, ovr.frameIndex, offsets, ovr.eyePoses, &ovr.tracking);
    // Replaces the tracking state eyePoses wrote with one for the middle of this frame's scan-out.
    ovr.tracking = Runtime::trackingState(ovr.hmd, ovr.timing.ScanoutMidpointSeconds);

    if (ovr.tracking.StatusFlags & ovrStatus_HmdConnected) {
        m_state = Connected;
        if (ovr.tracking.StatusFlags & ovrStatus_OrientationTracked) {
            const ovrQuatf& q = ovr.tracking.HeadPose.ThePose.Orientation;
            m_headTransform.orientation = { q.x, q.y, q.z, q.w };
            // Once per device object, the first time the runtime shows its warning, the pose is
            // recentred and the warning dismissed.
            if (!m_warningDismissed && Runtime::hswDisplayed(ovr.hmd)) {
                Runtime::recenterPose(ovr.hmd);
                Runtime::dismissHsw(ovr.hmd);
                m_warningDismissed = true;
            }
        }
        return Result::OK;
    }
    // The tracker lost the headset: one still detected stays open without submitting, otherwise
    // everything is closed.
    if (Runtime::detect() > 0)
        m_state = Opened;
    else
        deinitialize();
    return Result::OK;
}

HMDEyeSurface* HMDDeviceDK2::getEyeSurface(unsigned eye, unsigned)
{
    // Any eye but 0 means the right one: eye 5 gives the right surface, never an index past the
    // array.
    return &m_eyes[eye == HMD_EYE_LEFT ? HMD_EYE_LEFT : HMD_EYE_RIGHT]->eyeSurface;
}

Result HMDDeviceDK2::submitFrame()
{
    // In Opened, frames are not submitted and the rings do not move.
    if (m_state != Connected)
        return Result::INVALID_STATE;
    OVRState& ovr = *m_ovr;
    const ovrTexture textures[ovrEye_Count]
        = { m_eyes[HMD_EYE_LEFT]->runtimeTexture(), m_eyes[HMD_EYE_RIGHT]->runtimeTexture() };
    // The runtime draws into the current drawable: only into the headset's window, once shown.
    if (VexoGLWindowActivate(ovr.window)) {
        Runtime::endFrame(ovr.hmd, ovr.eyePoses, textures);
        VexoGLWindowDeactivate(ovr.window);
    }
    // The rings move on even when the window could not be activated.
    m_eyes[HMD_EYE_LEFT]->advance();
    m_eyes[HMD_EYE_RIGHT]->advance();
    ++ovr.frameIndex;
    return Result::OK;
}

void HMDDeviceDK2::recenterPose()
{
    // m_ovr exists only in these two states.
    if (m_state == Opened || m_state == Connected)
        Runtime::recenterPose(m_ovr->hmd);
}

} // namespace VEXO
