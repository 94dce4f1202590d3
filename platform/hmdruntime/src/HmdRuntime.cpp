// Loading the headset runtime with dlopen, and the lock and user count around it.
#include <hmdruntime/HmdRuntime.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace hmdruntime {

namespace {

// Only the file name is searched for in the default folders; VEXO_HMD_RUNTIME replaces the whole
// list.
constexpr const char* kRuntimeFile = "libOVRRT.so.0.5";

// Expands to one function pointer per call, each null by default, so a default Table means nothing
// is resolved; release resets to it.
struct Table {
#define HMDRUNTIME_POINTER(name, result, params) result(*name) params = nullptr;
    HMDRUNTIME_CALLS(HMDRUNTIME_POINTER)
#undef HMDRUNTIME_POINTER
};

// One state for the whole process; mutex guards every other field, and library and table are
// filled only while users is above 0.
struct Shared {
    std::mutex mutex;
    void* library = nullptr;
    Table table;
    int users = 0;
    std::string loadError;
};

Shared& shared()
{
    // A function-local static is built on first use, with initialisation thread-safe since C++11,
    // so any thread may come first.
    static Shared s;
    return s;
}

// Under the lock: opens the first candidate that loads and resolves every call.
bool load(Shared& s)
{
    // Cleared so that only this attempt's reasons accumulate; each failing candidate appends its
    // reason followed by "; ".
    s.loadError.clear();
    for (const std::string& path : Runtime::candidatePaths()) {
        // RTLD_NOW resolves the library's symbols at open, so a broken runtime fails here rather
        // than at its first call; RTLD_LOCAL keeps them out of later lookups.
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            // The path stands in for the reason when dlerror gives nothing.
            s.loadError += (why ? why : path) + std::string("; ");
            continue;
        }
        Table table;
        bool complete = true;
#define HMDRUNTIME_RESOLVE(name, result, params)                                                             \
    table.name = reinterpret_cast<result(*) params>(::dlsym(library, #name));                                \
    if (!table.name) {                                                                                       \
        complete = false;                                                                                    \
        s.loadError += path + ": no " #name "; ";                                                            \
    }
        // Every missing call is recorded, not just the first, before the candidate is closed.
        HMDRUNTIME_CALLS(HMDRUNTIME_RESOLVE)
#undef HMDRUNTIME_RESOLVE
        if (!complete) {
            ::dlclose(library);
            continue;
        }
        // Initialised before being published: a candidate that refuses is closed and the next one
        // is tried, so a failing user copy still leaves the system folder.
        if (!table.ovr_Initialize(nullptr)) {
            s.loadError += path + ": did not initialise; ";
            ::dlclose(library);
            continue;
        }
        s.library = library;
        s.table = table;
        // Success wipes the messages left by earlier candidates, so loadError reads empty
        // afterwards.
        s.loadError.clear();
        return true;
    }
    if (s.loadError.empty())
        s.loadError = "no runtime";
    return false;
}

// Runs call on the loaded table under the lock, or gives fallback while nobody holds the runtime.
template <typename Fallback, typename Call> auto locked(Fallback fallback, Call call)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The result type is Fallback's; e.g. detect gives -1 unless some user holds the runtime.
    if (s.users == 0)
        return fallback;
    // The cast gives both returns one type for the deduced return.
    return static_cast<Fallback>(call(s.table));
}

template <typename Call> void lockedVoid(Call call)
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.users != 0)
        call(s.table);
}

} // namespace

bool RuntimeUser::acquire()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A second acquire leaves the count unchanged and only reports whether the runtime still runs.
    if (m_joined)
        return s.users > 0;
    // Only the first user loads, and it does so under the lock, so two threads acquiring together
    // load once.
    if (s.users == 0 && !load(s))
        return false;
    ++s.users;
    m_joined = true;
    return true;
}

void RuntimeUser::release()
{
    if (!m_joined)
        return;
    // Cleared first, so a later release, for instance the destructor's after an explicit one, does
    // nothing.
    m_joined = false;
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Example: with two users the first release drops the count to 1 and returns; the second
    // reaches 0 and unloads.
    if (--s.users > 0)
        return;
    // Shutdown must run before dlclose because its code lives in the library; the table is then
    // reset so no pointer into the unloaded library remains.
    s.table.ovr_Shutdown();
    ::dlclose(s.library);
    s.library = nullptr;
    s.table = Table();
}

int Runtime::detect()
{
    return locked(-1, [](const Table& t) { return t.ovrHmd_Detect(); });
}

ovrHmd Runtime::create(int index)
{
    return locked(ovrHmd(nullptr), [&](const Table& t) { return t.ovrHmd_Create(index); });
}

void Runtime::destroy(ovrHmd hmd)
{
    // A null device is filtered out before the lock, so the runtime is never handed one.
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_Destroy(hmd); });
}

bool Runtime::configureTracking(ovrHmd hmd, unsigned supportedCaps, unsigned requiredCaps)
{
    // Short-circuit: a null device answers false without taking the lock.
    return hmd && locked(false, [&](const Table& t) {
        // ovrBool is a char; != 0 turns any nonzero value into true.
        return t.ovrHmd_ConfigureTracking(hmd, supportedCaps, requiredCaps) != 0;
    });
}

bool Runtime::configureRendering(ovrHmd hmd, const ovrRenderAPIConfig& config, unsigned distortionCaps,
    const ovrFovPort eyeFov[2], ovrEyeRenderDesc eyeRenderDesc[2])
{
    return hmd && locked(false, [&](const Table& t) {
        return t.ovrHmd_ConfigureRendering(hmd, &config, distortionCaps, eyeFov, eyeRenderDesc) != 0;
    });
}

void Runtime::setEnabledCaps(ovrHmd hmd, unsigned hmdCaps)
{
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_SetEnabledCaps(hmd, hmdCaps); });
}

ovrSizei Runtime::fovTextureSize(ovrHmd hmd, int eye, ovrFovPort fov, float pixelsPerDisplayPixel)
{
    if (!hmd)
        return ovrSizei {};
    return locked(ovrSizei {},
        [&](const Table& t) { return t.ovrHmd_GetFovTextureSize(hmd, eye, fov, pixelsPerDisplayPixel); });
}

ovrMatrix4f Runtime::projection(ovrFovPort fov, float znear, float zfar, unsigned flags)
{
    // No device is needed, but a user still is; otherwise the matrix is all zeros.
    return locked(
        ovrMatrix4f {}, [&](const Table& t) { return t.ovrMatrix4f_Projection(fov, znear, zfar, flags); });
}

ovrFrameTiming Runtime::beginFrame(ovrHmd hmd, unsigned frameIndex)
{
    if (!hmd)
        return ovrFrameTiming {};
    return locked(ovrFrameTiming {}, [&](const Table& t) { return t.ovrHmd_BeginFrame(hmd, frameIndex); });
}

void Runtime::eyePoses(ovrHmd hmd, unsigned frameIndex, const ovrVector3f eyeOffset[2], ovrPosef poses[2],
    ovrTrackingState* state)
{
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_GetEyePoses(hmd, frameIndex, eyeOffset, poses, state); });
}

ovrTrackingState Runtime::trackingState(ovrHmd hmd, double absTime)
{
    if (!hmd)
        return ovrTrackingState {};
    return locked(
        ovrTrackingState {}, [&](const Table& t) { return t.ovrHmd_GetTrackingState(hmd, absTime); });
}

bool Runtime::hswDisplayed(ovrHmd hmd)
{
    return hmd && locked(false, [&](const Table& t) {
        // Zero-initialised, so Displayed reads false if the runtime leaves the record untouched.
        ovrHSWDisplayState state {};
        t.ovrHmd_GetHSWDisplayState(hmd, &state);
        return state.Displayed != 0;
    });
}

void Runtime::dismissHsw(ovrHmd hmd)
{
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_DismissHSWDisplay(hmd); });
}

void Runtime::endFrame(ovrHmd hmd, const ovrPosef renderPose[2], const ovrTexture eyeTexture[2])
{
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_EndFrame(hmd, renderPose, eyeTexture); });
}

void Runtime::recenterPose(ovrHmd hmd)
{
    if (hmd)
        lockedVoid([&](const Table& t) { t.ovrHmd_RecenterPose(hmd); });
}

std::vector<std::string> Runtime::candidatePaths()
{
    // An empty variable counts as unset; when set, it is the only candidate, even if it fails to
    // load.
    if (const char* named = std::getenv("VEXO_HMD_RUNTIME"); named && *named)
        return { named };
    std::vector<std::string> paths;
    // HOME is used only when absolute, so an empty or relative value never yields a path relative
    // to the working folder.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        paths.push_back(std::string(home) + "/.local/lib/" + kRuntimeFile);
    paths.push_back(std::string("/usr/local/lib/") + kRuntimeFile);
    return paths;
}

std::string Runtime::loadError()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Copied under the lock because load may be rewriting it on another thread.
    return s.loadError;
}

int Runtime::users()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A snapshot that can change as soon as the lock is released.
    return s.users;
}

} // namespace hmdruntime
