// One player facade driven as the viewer's player item drives it, with no display and no sound
// card: a render thread with a surfaceless OpenGL 3.2 context draws a 2048x1024 target at a steady
// rate, audio goes to the engine's own OpenAL output, and the playback controls are called from
// the thread that runs the script. Everything observed is written as lines to the log.
#pragma once

#include <vexo/IVexoPlayer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexoplay {

class HeadlessPlayer : public VEXO::VideoPlaybackObserver {
public:
    struct Options {
        int framesPerSecond = 60;
        std::string waveFile; // when set, the sound is recorded there (OpenAL's wave driver)
        FILE* log = stdout;
    };

    explicit HeadlessPlayer(const Options& options);
    ~HeadlessPlayer() override;

    // Starts the render thread and makes the facade there; false (with a log line) on failure.
    bool start();
    // Ends rendering, destroys the facade on the render thread and joins it.
    void finish();

    // Control thread. Each logs "result <name> <code>" and returns the facade's code.
    int load(const std::string& path); // carried out on the render thread, like the player item's
    int play();
    int pause();
    int resume();
    int stop();
    int seek(uint64_t milliseconds);
    void setYaw(float degrees);
    // Waits for a reported state (a facade number) after the mark; false after timeoutMs.
    bool waitForState(int state, int timeoutMs);
    // Waits until count more frames were drawn; false after timeoutMs.
    bool waitForFrames(int count, int timeoutMs);
    // Waits until a frame is drawn whose position (the facade's elapsed time) is ms or later; false
    // after timeoutMs.
    bool waitForShown(uint64_t ms, int timeoutMs);
    // Later waits look only at states reported from now on.
    void markStates();

    void onVideoPlaybackStateChanged(VEXO::VideoPlaybackState state) override;
    void onErrorOccurred(VEXO::Result error) override;

    int64_t nowUs() const;

private:
    void renderThread();
    bool setUpOnRenderThread();
    void tearDownOnRenderThread();
    void drawFrame();
    // Calls the playback controls between two frames, as the player item does while the render
    // thread is stopped for the scene graph's synchronisation.
    VEXO::Result controls(const std::function<VEXO::Result(VEXO::IPlaybackControls&)>& call);
    // Runs task on the render thread before its next frame and waits for it.
    int onRenderThread(const std::function<int()>& task);
    std::string threadLabel() const;
    void logLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int logResult(const char* name, VEXO::Result result);

    Options m_options;
    int64_t m_startUs;
    std::thread m_render;
    std::thread::id m_renderId;
    std::thread::id m_controlId;
    std::atomic<bool> m_quit { false };
    std::atomic<float> m_yaw { 0.0f };
    std::atomic<bool> m_drawing { false };

    std::mutex m_taskMutex;
    // Held by the render thread through each frame and by the control thread through each call.
    std::mutex m_frameMutex;
    std::deque<std::function<void()>> m_tasks;

    std::mutex m_stateMutex;
    std::condition_variable m_stateChanged;
    std::vector<int> m_states;
    size_t m_stateMark = 0;
    uint64_t m_framesDrawn = 0;
    uint64_t m_lastShownMs = 0;
    bool m_ready = false;
    bool m_failed = false;

    std::mutex m_logMutex;

    // Render thread only.
    VEXO::IVexoPlayer* m_player = nullptr;
    VEXO::HMDEyeSurface m_surface;
    uint32_t m_framebuffer = 0;
    uint32_t m_renderbuffers[2] = {};
    void* m_eglDisplay = nullptr;
    void* m_eglContext = nullptr;
    uint64_t m_renderCpuUs = 0;
};

} // namespace vexoplay
