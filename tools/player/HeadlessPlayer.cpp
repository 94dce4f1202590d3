// The headless player: render thread, facade calls, observer and log lines.
#include "HeadlessPlayer.h"

#include <kvr/GLContext.h>
#include <kvr/PlaybackStatistics.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>
#include <GL/glext.h>

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace vexoplay {

namespace {

// Size of the application's render target in pixels, matching the 2:1 aspect of the projection
// fillSurface builds.
constexpr int kWidth = 2048;
constexpr int kHeight = 1024;

// Processor time used by the calling thread alone, in microseconds. drawFrame reads it around the
// engine's render calls.
uint64_t threadCpuUs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
}

// Monotonic microseconds, unaffected by changes to the wall clock. nowUs subtracts the start time
// from this value.
int64_t monotonicUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The player item's view of the target: 75 degrees high at 2:1, near 0.2, far 10000; the view
// matrix moves the eye 32 mm along x.
void fillSurface(VEXO::HMDEyeSurface& surface, uint32_t target)
{
    surface = VEXO::HMDEyeSurface();
    surface.renderTarget = target;
    surface.width = kWidth;
    surface.height = kHeight;
    // cot is the cotangent of half the 75-degree field, about 1.303. Dividing it by the 2:1 aspect
    // gives an x scale of about 0.652.
    const float cot = 1.0f / std::tan(37.5f * 3.14159265f / 180.0f);
    const float nearPlane = 0.2f, farPlane = 10000.0f;
    float* p = surface.projectionMatrix;
    p[0] = cot / 2.0f;
    p[5] = cot;
    // The matrix uses OpenGL's column-major layout. p[10] and p[14] map depth between the near and
    // far planes to -1..1, and p[11] puts -z into w for the perspective divide.
    p[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    p[11] = -1.0f;
    p[14] = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
    float* v = surface.eyeOffsetMatrix;
    v[0] = v[5] = v[10] = v[15] = 1.0f;
    // Translation sits in the fourth column, so v[12] shifts x by -0.032.
    v[12] = -0.032f;
}

// Yaw about the vertical axis, as the player item turns the view.
VEXO::HMDHeadTransform headOf(float yawDegrees)
{
    // Half the yaw in radians, as a quaternion needs. A yaw of 90 gives half ≈ 0.785 and
    // orientation (0, 0.707, 0, 0.707).
    const float half = yawDegrees * 3.14159265f / 360.0f;
    VEXO::HMDHeadTransform head;
    head.orientation = { 0.0f, std::sin(half), 0.0f, std::cos(half) };
    return head;
}

// OpenAL Soft reads its configuration once, when the first device opens. The wave driver writes
// each period as soon as it is mixed; two periods of 10 ms make the latency it reports (one
// period) close to the real one.
void recordSoundTo(const std::string& wav)
{
    // The configuration file lies beside the wave file, and the destructor removes it.
    const std::string conf = wav + ".alsoft.conf";
    std::ofstream out(conf);
    out << "[general]\ndrivers = wave\nfrequency = 48000\nperiod_size = 480\nperiods = 2\nhrtf = false\n"
        << "output-limiter = false\n[wave]\nfile = " << wav << "\n";
    // Both variables are set before any OpenAL device opens, which is why the constructor calls
    // this rather than start.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

// Processor time of every thread of the process so far, summed by thread name.
std::map<std::string, uint64_t> cpuByThreadName()
{
    std::map<std::string, uint64_t> byName;
    // Each entry of /proc/self/task is one thread. If the directory cannot be opened, the map
    // comes back empty.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return byName;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread that ended since readdir leaves an empty line, which the bracket check below
        // skips.
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string line;
        std::getline(in, line);
        // pid (name) state ...: the name may hold spaces, so the fields are counted after ')'.
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        // Skips ") ", so the first field read is number 3 (the state). Fields 14 and 15 are user
        // and system time in clock ticks.
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        uint64_t user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stoull(field);
            else if (i == 15)
                system = std::stoull(field);
        }
        std::string name = line.substr(open + 1, close - open - 1);
        for (char& c : name) {
            // Spaces become underscores, so the name stays one word in the "cpu <name> <us>" log
            // line.
            if (c == ' ')
                c = '_';
        }
        // Ticks become microseconds, using 100 ticks per second if sysconf fails; 250 ticks at 100
        // per second give 2500000. Threads sharing a name are summed.
        byName[name] += (user + system) * 1000000 / uint64_t(ticksPerSecond > 0 ? ticksPerSecond : 100);
    }
    closedir(tasks);
    return byName;
}

} // namespace

// The constructing thread is recorded as the control thread, for threadLabel.
HeadlessPlayer::HeadlessPlayer(const Options& options)
    : m_options(options)
    , m_startUs(monotonicUs())
    , m_controlId(std::this_thread::get_id())
{
    if (!m_options.waveFile.empty())
        recordSoundTo(m_options.waveFile);
}

HeadlessPlayer::~HeadlessPlayer()
{
    // Joins the render thread first, so the facade is destroyed before the configuration file is
    // removed.
    finish();
    // OpenAL has read it by now (or never will).
    if (!m_options.waveFile.empty())
        std::remove((m_options.waveFile + ".alsoft.conf").c_str());
}

int64_t HeadlessPlayer::nowUs() const
{
    // Microseconds since construction; every log line's time uses this base.
    return monotonicUs() - m_startUs;
}

void HeadlessPlayer::logLine(const char* format, ...)
{
    // Lines come from the control thread, the render thread and whatever thread the facade calls
    // the observer on. The lock keeps each line whole, and the flush makes it visible at once.
    std::lock_guard<std::mutex> lock(m_logMutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_options.log, format, args);
    va_end(args);
    std::fputc('\n', m_options.log);
    std::fflush(m_options.log);
}

int HeadlessPlayer::logResult(const char* name, VEXO::Result result)
{
    logLine("result %lld %s %d", static_cast<long long>(nowUs()), name, int(result));
    // Returns the code unchanged, so callers can pass it on.
    return int(result);
}

std::string HeadlessPlayer::threadLabel() const
{
    const std::thread::id self = std::this_thread::get_id();
    // The render and control threads are named by id. Any other thread, such as the engine's, is
    // named by its pthread name, or "unnamed" when it has none.
    if (self == m_renderId)
        return "render";
    if (self == m_controlId)
        return "control";
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name[0] ? name : "unnamed";
}

void HeadlessPlayer::onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state)
{
    // The label records which thread the facade reported the state from.
    logLine("state %lld %d %s", static_cast<long long>(nowUs()), int(state), threadLabel().c_str());
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Every state is kept, in order, so waitForState can scan from its mark. The notify
        // follows the unlock.
        m_states.push_back(int(state));
    }
    m_stateChanged.notify_all();
}

void HeadlessPlayer::onErrorOccurred(VEXO::Result error)
{
    logLine("error %lld %d %s", static_cast<long long>(nowUs()), int(error), threadLabel().c_str());
}

bool HeadlessPlayer::start()
{
    // Blocks until the render thread publishes the outcome of its set-up. On failure that thread
    // has already torn down, and finish still joins it.
    m_render = std::thread([this] { renderThread(); });
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateChanged.wait(lock, [this] { return m_ready || m_failed; });
    return m_ready;
}

void HeadlessPlayer::finish()
{
    // Makes a second call harmless, since the destructor calls finish again.
    if (!m_render.joinable())
        return;
    // The render loop sees the flag at its next check, after the frame in progress.
    m_quit = true;
    m_render.join();
}

void HeadlessPlayer::renderThread()
{
    // Set before set-up, so log lines written during set-up are labelled render.
    m_renderId = std::this_thread::get_id();
    const bool ready = setUpOnRenderThread();
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_ready = ready;
        m_failed = !ready;
    }
    m_stateChanged.notify_all();
    if (!ready) {
        tearDownOnRenderThread();
        return;
    }
    // One frame's period in whole microseconds, using 60 frames per second when the option is not
    // positive; 60 gives 16666.
    const int64_t periodUs = 1000000 / (m_options.framesPerSecond > 0 ? m_options.framesPerSecond : 60);
    int64_t nextUs = nowUs();
    while (!m_quit) {
        // nextUs advances by a fixed period from the start, so sleep overshoot does not
        // accumulate.
        nextUs += periodUs;
        const int64_t sleepUs = nextUs - nowUs();
        if (sleepUs > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(sleepUs));
        else if (sleepUs < -periodUs)
            nextUs = nowUs(); // a late frame does not make the next ones hurry
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(m_taskMutex);
            // Tasks are taken out under the short task lock, so the control thread can queue more
            // while these run.
            tasks.swap(m_tasks);
        }
        // Held through the tasks and the frame, so playback calls made through controls fall
        // between frames.
        std::lock_guard<std::mutex> frame(m_frameMutex);
        for (auto& task : tasks)
            task();
        // Nothing is drawn before a load succeeds, or after a stop.
        if (m_drawing)
            drawFrame();
    }
    tearDownOnRenderThread();
}

bool HeadlessPlayer::setUpOnRenderThread()
{
    // The surfaceless platform comes from an extension looked up at run time. If the lookup fails,
    // the display is treated as unavailable.
    auto getPlatformDisplay
        = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay
        ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
        : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)
        || !eglBindAPI(EGL_OPENGL_API)) {
        logLine("fail no surfaceless EGL display");
        return false;
    }
    // Stored before the next step can fail, so tearDownOnRenderThread still releases the display.
    m_eglDisplay = display;
    const EGLint attributes[] = { EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE };
    // No config and no surface: the context renders only into framebuffer objects, here the one
    // made below.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        logLine("fail no OpenGL 3.2 core context");
        return false;
    }
    m_eglContext = context;
    // The engine reaches OpenGL through the entry points the application gives it.
    const auto resolve = [](const char* name, void*) {
        return reinterpret_cast<KVR::GLContext::Proc>(eglGetProcAddress(name));
    };
    if (!KVR::GLContext::loadFunctions(resolve, nullptr)) {
        logLine("fail OpenGL entry points missing");
        return false;
    }

    // The application's target: colour and a combined depth and stencil buffer.
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glGenRenderbuffers(2, m_renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
    // Both renderbuffers have the target's full size; depth and stencil share one combined
    // attachment.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glFramebufferRenderbuffer(
        GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
    glViewport(0, 0, kWidth, kHeight);

    VEXO::PlatformParameters parameters;
    m_player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, &parameters);
    if (!m_player) {
        logLine("fail no player facade");
        return false;
    }
    GLuint name = m_framebuffer;
    // The facade takes the framebuffer's name and returns a render target id. fillSurface stores
    // that id in the surface passed to every renderFrame.
    fillSurface(m_surface, m_player->createNativeRenderTarget(&name, kWidth, kHeight));
    // Registers this object, so state changes and errors reach the two callbacks above.
    m_player->getPlaybackControls()->setVideoPlaybackObserver(this);
    VEXO::IAudio* audio = m_player->getAudio();
    // A failed audio set-up is only logged; set-up as a whole still succeeds.
    if (audio->initializeAudioWithDirectRouting() != VEXO::Result::OK)
        logLine("fail audio set-up");
    audio->setGain(1.0f);
    return true;
}

void HeadlessPlayer::tearDownOnRenderThread()
{
    // Runs only if set-up made the facade. Statistics are logged first, then playback stops, the
    // render target is released and the facade is destroyed.
    if (m_player) {
        logLine("summary frames=%llu render_cpu_us=%llu", static_cast<unsigned long long>(m_framesDrawn),
            static_cast<unsigned long long>(m_renderCpuUs));
        // Before the stop ends the decoder's threads.
        for (const auto& thread : cpuByThreadName())
            logLine("cpu %s %llu", thread.first.c_str(), static_cast<unsigned long long>(thread.second));
        m_player->getPlaybackControls()->stop();
        m_player->destroyNativeRenderTarget(m_surface.renderTarget);
        VEXO::IVexoPlayer::destroy(m_player);
        m_player = nullptr;
    }
    // OpenGL objects are deleted while the context is still current.
    if (m_framebuffer) {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(2, m_renderbuffers);
    }
    if (m_eglDisplay) {
        // The context is released from this thread before it is destroyed.
        eglMakeCurrent(m_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_eglContext)
            eglDestroyContext(m_eglDisplay, m_eglContext);
    }
}

void HeadlessPlayer::drawFrame()
{
    // One head transform per frame goes to both audio and renderer, so sound and picture turn
    // together.
    const VEXO::HMDHeadTransform head = headOf(m_yaw);
    m_player->getAudio()->setHeadTransform(head);
    VEXO::IRenderer* renderer = m_player->getRenderer();
    const uint64_t cpuStart = threadCpuUs();
    const int64_t wallStart = nowUs();
    // Prepare, render and finish run in this order on the render thread, with the context current.
    renderer->prepareRenderFrame(head);
    renderer->renderFrame(m_surface);
    renderer->finishRenderFrame();
    // A surfaceless context has no buffer swap, so the flush hands the queued commands to the
    // driver.
    glFlush();
    const uint64_t cpuUs = threadCpuUs() - cpuStart;
    m_renderCpuUs += cpuUs;
    const int64_t wallUs = nowUs();
    // Beside its processor time, how long the frame held the thread: the rest is waiting (for the
    // rasteriser to finish with a texture, for a lock, for a core).
    const int64_t frameWallUs = wallUs - wallStart;
    const KVR::PlaybackStatistics statistics = KVR::getPlaybackStatistics();
    const uint64_t shownMs = m_player->getPlaybackControls()->elapsedTime();
    // Fields in order: wall time, facade position in ms, frames shown, frames skipped, this
    // frame's render processor time, provider and copy processor time, frame wall time.
    logLine("frame %lld %llu %llu %llu %llu %llu %llu %lld", static_cast<long long>(wallUs),
        static_cast<unsigned long long>(shownMs), static_cast<unsigned long long>(statistics.framesShown),
        static_cast<unsigned long long>(statistics.framesSkipped), static_cast<unsigned long long>(cpuUs),
        static_cast<unsigned long long>(statistics.providerCpuUs),
        static_cast<unsigned long long>(statistics.copyCpuUs), static_cast<long long>(frameWallUs));
    if (!m_options.waveFile.empty()) {
        struct stat info { };
        // Logging the wave file's size each frame lets the recording's growth be compared with the
        // clock.
        if (stat(m_options.waveFile.c_str(), &info) == 0)
            logLine("wave %lld %lld", static_cast<long long>(wallUs), static_cast<long long>(info.st_size));
    }
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // Counted under the state lock and then notified, which wakes waitForFrames and
        // waitForShown.
        ++m_framesDrawn;
        m_lastShownMs = shownMs;
    }
    m_stateChanged.notify_all();
}

VEXO::Result HeadlessPlayer::controls(const std::function<VEXO::Result(VEXO::IPlaybackControls&)>& call)
{
    // Runs call on the calling thread while the render thread is between frames.
    std::lock_guard<std::mutex> frame(m_frameMutex);
    return call(*m_player->getPlaybackControls());
}

int HeadlessPlayer::onRenderThread(const std::function<int()>& task)
{
    // std::function needs a copyable callable, and a promise cannot be copied, so the queued
    // lambda shares it. The shared pointer keeps the promise alive until the task has set it.
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> result = done->get_future();
    {
        std::lock_guard<std::mutex> lock(m_taskMutex);
        m_tasks.push_back([task, done] { done->set_value(task()); });
    }
    // Blocks until the render thread reaches its next loop pass. Called from the render thread
    // itself, it would wait forever.
    return result.get();
}

int HeadlessPlayer::load(const std::string& path)
{
    markStates();
    const std::string url = path.rfind("file://", 0) == 0 ? path : "file://" + path;
    return onRenderThread([this, url] {
        const VEXO::Result result = m_player->getPlaybackControls()->loadVideo(url.c_str());
        // Drawing begins only after a successful load, and is switched on from the same thread
        // that draws.
        if (result == VEXO::Result::OK)
            m_drawing = true;
        return logResult("load", result);
    });
}

int HeadlessPlayer::play()
{
    // The mark comes before the call, so a state the call reports at once still counts for the
    // next wait.
    markStates();
    const VEXO::Result result = controls([](VEXO::IPlaybackControls& c) { return c.play(); });
    return logResult("play", result);
}

int HeadlessPlayer::pause()
{
    markStates();
    const VEXO::Result result = controls([](VEXO::IPlaybackControls& c) { return c.pause(); });
    return logResult("pause", result);
}

int HeadlessPlayer::resume()
{
    markStates();
    const VEXO::Result result = controls([](VEXO::IPlaybackControls& c) { return c.resume(); });
    return logResult("resume", result);
}

int HeadlessPlayer::stop()
{
    markStates();
    const VEXO::Result result = controls([this](VEXO::IPlaybackControls& c) {
        // Cleared under the frame lock, so no frame is drawn once stop has been called.
        m_drawing = false;
        return c.stop();
    });
    return logResult("stop", result);
}

int HeadlessPlayer::seek(uint64_t milliseconds)
{
    markStates();
    const VEXO::Result result
        = controls([milliseconds](VEXO::IPlaybackControls& c) { return c.seekTo(milliseconds); });
    return logResult("seek", result);
}

void HeadlessPlayer::setYaw(float degrees)
{
    // Atomic; the next frame drawn picks it up.
    m_yaw = degrees;
    logLine("yaw %lld %.1f", static_cast<long long>(nowUs()), double(degrees));
}

void HeadlessPlayer::markStates()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    // Later waits scan m_states from this index.
    m_stateMark = m_states.size();
}

bool HeadlessPlayer::waitForState(int state, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    // The predicate is checked at once, so a state reported between the mark and this call counts.
    // A match moves the mark past it, so waiting twice for the same state needs two reports.
    const bool seen = m_stateChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (size_t i = m_stateMark; i < m_states.size(); ++i) {
            if (m_states[i] == state) {
                m_stateMark = i + 1;
                return true;
            }
        }
        return false;
    });
    return seen;
}

bool HeadlessPlayer::waitForFrames(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    // Relative to the frames drawn so far: with 40 drawn and count 5, it waits for 45. A count of
    // 0 or less returns true at once.
    const uint64_t target = m_framesDrawn + uint64_t(count > 0 ? count : 0);
    return m_stateChanged.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return m_framesDrawn >= target; });
}

bool HeadlessPlayer::waitForShown(uint64_t ms, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    // Compares with the position of the last frame drawn, so it returns true at once if that frame
    // already reached ms.
    return m_stateChanged.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [&] { return m_lastShownMs >= ms; });
}

} // namespace vexoplay
