// libfakehmd.so: a headset runtime for the tests, built from our declarations of its calls. It does
// what its script says, logs every call, reads back the centre of each submitted eye texture and
// draws both eyes side by side into the current drawable.
#include "FakeHmd.h"

#include <hmdruntime/OvrApi.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glx.h>
// After gl.h, which glx.h brings.
#include <GL/glext.h>

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Every call must match our declaration exactly.
#define FAKEHMD_DECLARE(name, result, params) extern "C" result name params;
// Each call in HMDRUNTIME_CALLS gets an extern "C" declaration here, so a definition below with
// other parameter or result types is rejected by the compiler as a conflicting C function.
HMDRUNTIME_CALLS(FAKEHMD_DECLARE)
#undef FAKEHMD_DECLARE

namespace {

// Parsing starts from these defaults, so a missing file or a missing key leaves them in force.
struct Script {
    bool runtime = true;
    int count = 1;
    bool create = true;
    bool connected = true;
    bool tracked = true;
    std::vector<float> yaws { 0.0f };
    bool warning = false;
    int display = 0;
    int eye[2] = { 1024, 1024 };
    int resolution[2] = { 1920, 1080 };
    bool draw = true;
    int holdUs = 0;
};

// Identifies one version of the script file: renaming a new file over the old one (as writeScript
// does) changes the inode even when the time and size match.
struct FileStamp {
    ino_t inode = 0;
    // -1 here, with an inode of 0, is also what refreshScript produces when the file cannot be
    // stat'ed, so a missing file compares equal to the starting stamp.
    long long mtimeNs = -1;
    off_t size = -1;
    bool operator==(const FileStamp& o) const
    {
        return inode == o.inode && mtimeNs == o.mtimeNs && size == o.size;
    }
};

// The one process-wide state, guarded by mutex; frame is the index last begun and is copied into
// each record.
struct State {
    std::mutex mutex;
    Script script;
    FileStamp stamp;
    std::vector<FakeHmdCall> log;
    ovrHmdDesc desc {};
    bool open = false;
    bool warningShown = false;
    unsigned frame = 0;
};

State& state()
{
    // A function-local static, built on first use by whichever call comes first.
    static State s;
    return s;
}

// Kept outside the mutex so that a call is counted as inside before it waits for the lock.
std::atomic<int> g_inside { 0 };
std::atomic<int> g_overlaps { 0 };

Script parse(std::istream& in)
{
    Script s;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        int flag = 0;
        // Flag keys apply only when a number follows them, so a bare "runtime" keeps its default;
        // keys that are not recognised are ignored.
        if (key == "runtime" && words >> flag)
            s.runtime = flag;
        else if (key == "count")
            words >> s.count;
        else if (key == "create" && words >> flag)
            s.create = flag;
        else if (key == "connected" && words >> flag)
            s.connected = flag;
        else if (key == "tracked" && words >> flag)
            s.tracked = flag;
        else if (key == "warning" && words >> flag)
            s.warning = flag;
        else if (key == "draw" && words >> flag)
            s.draw = flag;
        else if (key == "display")
            words >> s.display;
        else if (key == "eye")
            words >> s.eye[0] >> s.eye[1];
        else if (key == "resolution")
            words >> s.resolution[0] >> s.resolution[1];
        else if (key == "hold_us")
            words >> s.holdUs;
        else if (key == "yaws") {
            // A yaws line replaces the default list; an empty list goes back to a single 0 so
            // yawOfFrame never takes a modulo by zero.
            s.yaws.clear();
            for (float yaw; words >> yaw;)
                s.yaws.push_back(yaw);
            if (s.yaws.empty())
                s.yaws.push_back(0.0f);
        }
    }
    return s;
}

// Under the state lock: reads the script again when its file changed.
void refreshScript(State& s)
{
    const char* path = std::getenv("VEXO_FAKE_HMD_SCRIPT");
    FileStamp stamp;
    struct stat st { };
    if (path && ::stat(path, &st) == 0)
        stamp = { st.st_ino, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec, st.st_size };
    // Unchanged stamp: the parsed script is kept and the file is not read again.
    if (stamp == s.stamp)
        return;
    s.stamp = stamp;
    // With no path set, an empty name is opened, which fails, and parse returns the defaults; a
    // file that disappears likewise brings the defaults back.
    std::ifstream file(path ? path : "");
    s.script = parse(file);
}

// One call inside the runtime: flags an overlap, holds the state lock and logs the call.
class Call {
public:
    // m_lock is initialised from enter() before the body runs, so the script refresh, the record
    // and the hold all happen under the state lock.
    explicit Call(FakeHmdCallId id)
        : m_lock(enter())
    {
        State& s = state();
        refreshScript(s);
        m_record.call = id;
        m_record.thread = uint64_t(pthread_self());
        m_record.frame = s.frame;
        // The sleep happens while the lock is held, so any concurrent call waits here and is
        // counted as an overlap.
        if (s.script.holdUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(s.script.holdUs));
    }
    // Runs after the function's return value is computed, so the record includes whatever the call
    // filled in, even when it returned early; the lock is released before g_inside drops.
    ~Call()
    {
        state().log.push_back(m_record);
        m_lock.unlock();
        g_inside.fetch_sub(1);
    }
    State& s() { return state(); }
    FakeHmdCall& record() { return m_record; }

private:
    static std::unique_lock<std::mutex> enter()
    {
        // A previous count above 0 means another call is still inside, either running or waiting
        // for the lock.
        if (g_inside.fetch_add(1) > 0)
            g_overlaps.fetch_add(1);
        return std::unique_lock<std::mutex>(state().mutex);
    }
    std::unique_lock<std::mutex> m_lock;
    FakeHmdCall m_record {};
};

bool connectedNow(const Script& script)
{
    return script.count > 0 && script.connected;
}

float yawOfFrame(const Script& script, unsigned frame)
{
    // Frame n takes yaws[n % size]; e.g. with yaws 0 90, frame 3 gives 90.
    return script.yaws[frame % script.yaws.size()];
}

ovrQuatf yawQuat(float degrees)
{
    // Half the angle in radians for a rotation about y: 90 degrees gives half = π/4 and y = w ≈
    // 0.7071.
    const float half = degrees * float(M_PI) / 360.0f;
    return { 0.0f, std::sin(half), 0.0f, std::cos(half) };
}

float yawOf(const ovrQuatf& q)
{
    // Inverts yawQuat: atan2(0.7071, 0.7071) = π/4, doubled back to 90 degrees.
    return 2.0f * std::atan2(q.y, q.w) * 180.0f / float(M_PI);
}

// Frame n is scanned out in the middle of second 1000 + n.
double midpointOf(unsigned frame)
{
    // Frame 3 gives 1003.5; ovrHmd_GetTrackingState maps such times back to frames.
    return 1000.0 + frame + 0.5;
}

ovrTrackingState trackingOf(const Script& script, unsigned frame)
{
    ovrTrackingState t {};
    t.HeadPose.ThePose.Orientation = yawQuat(yawOfFrame(script, frame));
    t.HeadPose.TimeInSeconds = midpointOf(frame);
    // When disconnected, StatusFlags stays 0 but the orientation and time are still filled in.
    if (connectedNow(script))
        t.StatusFlags
            = ovrStatus_HmdConnected | (script.tracked ? unsigned(ovrStatus_OrientationTracked) : 0u);
    return t;
}

uint32_t readCentre(GLuint texture, const ovrRecti& viewport)
{
    // A temporary read framebuffer on the eye texture; an incomplete one leaves the pixel at 0.
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t px[4] = {};
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // Pack alignment of 1 so reading a single RGBA pixel writes exactly these 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(viewport.Pos.x + viewport.Size.w / 2, viewport.Pos.y + viewport.Size.h / 2, 1, 1,
            GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    glDeleteFramebuffers(1, &fbo);
    // Packed as 0xRRGGBBAA, e.g. (255, 128, 0, 255) becomes 0xFF8000FF.
    return uint32_t(px[0]) << 24 | uint32_t(px[1]) << 16 | uint32_t(px[2]) << 8 | px[3];
}

// Both eyes side by side over the whole drawable, then shown.
void drawEyes(const ovrTexture eyes[2])
{
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    // Without a current GLX display and drawable, nothing is drawn or swapped.
    if (!display || !drawable)
        return;
    unsigned width = 0, height = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &width);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &height);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blits are clipped by the scissor test, so it is disabled to cover the whole drawable.
    glDisable(GL_SCISSOR_TEST);
    for (int e = 0; e < 2; ++e) {
        glFramebufferTexture2D(
            GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(eyes[e].PlatformData[0]), 0);
        const ovrRecti& v = eyes[e].Header.RenderViewport;
        // Eye e fills columns e × width / 2 to (e + 1) × width / 2, e.g. 0 to 960 and 960 to 1920
        // at a width of 1920.
        glBlitFramebuffer(v.Pos.x, v.Pos.y, v.Pos.x + v.Size.w, v.Pos.y + v.Size.h, GLint(e * width / 2), 0,
            GLint((e + 1) * width / 2), GLint(height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    glDeleteFramebuffers(1, &fbo);
    glXSwapBuffers(display, drawable);
}

} // namespace

extern "C" {

ovrBool ovr_Initialize(const void*)
{
    Call c(FakeInitialize);
    // Initialisation succeeds or fails by the script's runtime flag alone.
    return c.s().script.runtime;
}

void ovr_Shutdown(void)
{
    Call c(FakeShutdown);
    c.s().open = false;
}

int ovrHmd_Detect(void)
{
    Call c(FakeDetect);
    return c.s().script.count;
}

ovrHmd ovrHmd_Create(int index)
{
    // The index is recorded before it is checked, so refused creates are logged with their
    // argument.
    Call c(FakeCreate);
    State& s = c.s();
    c.record().args[0] = unsigned(index);
    // Only index 0 opens, and only while count is above 0 and create is set.
    if (index != 0 || s.script.count <= index || !s.script.create)
        return nullptr;
    s.desc.DisplayId = s.script.display;
    s.desc.Resolution = { s.script.resolution[0], s.script.resolution[1] };
    for (int e = 0; e < 2; ++e) {
        const float* f = fakehmd::kFov[e];
        s.desc.DefaultEyeFov[e] = { f[0], f[1], f[2], f[3] };
    }
    s.open = true;
    // Each create restarts the frame count and shows the warning again if the script asks for it.
    s.warningShown = s.script.warning;
    s.frame = 0;
    // The handle points into the process-wide state, so it stays valid for as long as the library
    // is loaded.
    return &s.desc;
}

void ovrHmd_Destroy(ovrHmd)
{
    Call c(FakeDestroy);
    c.s().open = false;
}

ovrBool ovrHmd_ConfigureTracking(ovrHmd, unsigned supportedCaps, unsigned requiredCaps)
{
    Call c(FakeConfigureTracking);
    c.record().args[0] = supportedCaps;
    c.record().args[1] = requiredCaps;
    return 1;
}

ovrBool ovrHmd_ConfigureRendering(ovrHmd, const ovrRenderAPIConfig* config, unsigned distortionCaps,
    const ovrFovPort eyeFovIn[2], ovrEyeRenderDesc eyeRenderDescOut[2])
{
    Call c(FakeConfigureRendering);
    // config is read without a null check.
    c.record().args[0] = unsigned(config->Header.API);
    c.record().args[1] = unsigned(config->Header.BackBufferSize.w);
    c.record().args[2] = unsigned(config->Header.BackBufferSize.h);
    c.record().args[3] = distortionCaps;
    for (int e = 0; e < 2; ++e) {
        // Each eye's render description echoes the requested field of view and takes its offset
        // from kEyeOffset.
        eyeRenderDescOut[e] = {};
        eyeRenderDescOut[e].Eye = e;
        eyeRenderDescOut[e].Fov = eyeFovIn[e];
        const float* o = fakehmd::kEyeOffset[e];
        eyeRenderDescOut[e].HmdToEyeViewOffset = { o[0], o[1], o[2] };
    }
    return 1;
}

void ovrHmd_SetEnabledCaps(ovrHmd, unsigned hmdCaps)
{
    Call c(FakeSetEnabledCaps);
    c.record().args[0] = hmdCaps;
}

ovrSizei ovrHmd_GetFovTextureSize(ovrHmd, int eye, ovrFovPort, float pixelsPerDisplayPixel)
{
    Call c(FakeGetFovTextureSize);
    c.record().args[0] = unsigned(eye);
    c.record().values[0] = pixelsPerDisplayPixel;
    const int* size = c.s().script.eye;
    // The scripted size scaled and rounded, e.g. 1024 at 1.5 pixels per display pixel gives 1536.
    return { int(std::lround(size[0] * pixelsPerDisplayPixel)),
        int(std::lround(size[1] * pixelsPerDisplayPixel)) };
}

// A frustum through the four tangents; z in -1..1 for OpenGL's clip range, else 0..1; a left-handed
// projection looks down +z.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned flags)
{
    Call c(FakeProjection);
    c.record().args[0] = flags;
    c.record().values[0] = znear;
    c.record().values[1] = zfar;
    ovrMatrix4f m {};
    const float handed = (flags & ovrProjection_RightHanded) ? -1.0f : 1.0f;
    m.M[0][0] = 2.0f / (fov.LeftTan + fov.RightTan);
    m.M[0][2] = -handed * (fov.RightTan - fov.LeftTan) / (fov.LeftTan + fov.RightTan);
    m.M[1][1] = 2.0f / (fov.UpTan + fov.DownTan);
    m.M[1][2] = -handed * (fov.UpTan - fov.DownTan) / (fov.UpTan + fov.DownTan);
    // With near 1 and far 3, left-handed in the OpenGL range: M22 = 2 and M23 = -3, so z = 1 maps
    // to (2 - 3) / 1 = -1 and z = 3 maps to (6 - 3) / 3 = 1.
    if (flags & ovrProjection_ClipRangeOpenGL) {
        m.M[2][2] = handed * (zfar + znear) / (zfar - znear);
        m.M[2][3] = -2.0f * zfar * znear / (zfar - znear);
    } else {
        m.M[2][2] = handed * zfar / (zfar - znear);
        m.M[2][3] = -zfar * znear / (zfar - znear);
    }
    m.M[3][2] = handed;
    return m;
}

ovrFrameTiming ovrHmd_BeginFrame(ovrHmd, unsigned frameIndex)
{
    Call c(FakeBeginFrame);
    // Stores the index so that records of later calls carry it in their frame field.
    c.s().frame = frameIndex;
    c.record().frame = frameIndex;
    c.record().args[0] = frameIndex;
    ovrFrameTiming timing {};
    timing.ThisFrameSeconds = 1000.0 + frameIndex;
    timing.ScanoutMidpointSeconds = midpointOf(frameIndex);
    return timing;
}

void ovrHmd_GetEyePoses(ovrHmd, unsigned frameIndex, const ovrVector3f hmdToEyeViewOffset[2],
    ovrPosef outEyePoses[2], ovrTrackingState* outTrackingState)
{
    Call c(FakeGetEyePoses);
    c.record().args[0] = frameIndex;
    const Script& script = c.s().script;
    for (int e = 0; e < 2; ++e) {
        // Both eyes get the same yaw; their positions are the offsets the caller passed, as given.
        outEyePoses[e].Orientation = yawQuat(yawOfFrame(script, frameIndex));
        outEyePoses[e].Position = hmdToEyeViewOffset[e];
    }
    if (outTrackingState)
        *outTrackingState = trackingOf(script, frameIndex);
}

ovrTrackingState ovrHmd_GetTrackingState(ovrHmd, double absTime)
{
    Call c(FakeGetTrackingState);
    c.record().values[0] = absTime;
    // Inverts midpointOf: 1003.5 floors to frame 3; times before 1000 or beyond 4e9 frames use
    // frame 0.
    const double frame = std::floor(absTime - 1000.0);
    return trackingOf(c.s().script, frame >= 0.0 && frame < 4e9 ? unsigned(frame) : 0u);
}

void ovrHmd_GetHSWDisplayState(ovrHmd, ovrHSWDisplayState* hswState)
{
    Call c(FakeGetHSWDisplayState);
    hswState->Displayed = c.s().warningShown;
}

ovrBool ovrHmd_DismissHSWDisplay(ovrHmd)
{
    Call c(FakeDismissHSWDisplay);
    const bool was = c.s().warningShown;
    c.s().warningShown = false;
    // Returns whether the warning was showing, so a second dismiss returns 0.
    return was;
}

void ovrHmd_EndFrame(ovrHmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2])
{
    Call c(FakeEndFrame);
    FakeHmdCall& r = c.record();
    for (int e = 0; e < 2; ++e) {
        const ovrTextureHeader& h = eyeTexture[e].Header;
        r.texture[e] = unsigned(eyeTexture[e].PlatformData[0]);
        r.size[e][0] = h.TextureSize.w;
        r.size[e][1] = h.TextureSize.h;
        r.viewport[e][0] = h.RenderViewport.Pos.x;
        r.viewport[e][1] = h.RenderViewport.Pos.y;
        r.viewport[e][2] = h.RenderViewport.Size.w;
        r.viewport[e][3] = h.RenderViewport.Size.h;
        r.yaw[e] = yawOf(renderPose[e].Orientation);
        // The centre is read only for OpenGL textures with a nonzero name; otherwise it stays 0
        // from the record's initialisation.
        if (h.API == ovrRenderAPI_OpenGL && r.texture[e] != 0)
            r.centre[e] = readCentre(r.texture[e], h.RenderViewport);
    }
    // The drawable is recorded even when the script turns drawing off.
    r.drawable = uint64_t(glXGetCurrentDrawable());
    if (c.s().script.draw)
        drawEyes(eyeTexture);
}

#ifndef FAKEHMD_WITHOUT_RECENTER
// Leaving this call out by defining FAKEHMD_WITHOUT_RECENTER builds the library without it.
void ovrHmd_RecenterPose(ovrHmd)
{
    Call c(FakeRecenterPose);
}
#endif

void fakehmd_reset(void)
{
    // Clears the log and the overlap count only; the script, frame and open state stay, and
    // g_inside is left as it is.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().log.clear();
    g_overlaps = 0;
}

int fakehmd_call_count(void)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return int(state().log.size());
}

int fakehmd_get_call(int i, FakeHmdCall* out)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    // An index outside the log returns 0, which is where FakeHmdSession::calls stops.
    if (i < 0 || size_t(i) >= state().log.size())
        return 0;
    *out = state().log[size_t(i)];
    return 1;
}

int fakehmd_overlaps(void)
{
    // Read without the state lock, since the counter is atomic.
    return g_overlaps.load();
}

} // extern "C"
