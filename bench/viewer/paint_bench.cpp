// The player item's work per frame (its updatePaintNode, finished with glFinish so the drawing
// counts) while it plays a one-frame scripted movie of 2048 x 1024 and of 3840 x 1920, in a
// 2048 x 1024 window on Xvfb with Qt's threaded loop; beside the same frames drawn through the
// player facade alone on a surfaceless context (the engine's work without Qt), in a child process
// of the same run. Medians over 100 frames; the ratio is item / engine alone. A third row plays the
// ten-second 2048 x 1024 sample through the engine's own provider and decoder (no script), the engine
// alone then paced at the window's 60 frames a second as the item is.
//   viewer_paint_bench [MEDIA_DIR]   default $VEXO_TEST_MEDIA (tools/make_test_media.sh DIR)
#include "player_support.h"
#include "timed_play_item.h"
#include "xvfb_session.h"

#include "egl_context.h"
#include "gl_call_counter.h"

#include <player/PlayItem.h>
#include <vexo/IVexoPlayer.h>

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QMutex>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWarmUp = 20;
constexpr int kFrames = 100;

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using viewerbench::median;
using viewerbench::TimedPlayItem;

double itemMedian(const std::vector<uint8_t>& frame, int width, int height, const std::string& movie)
{
    // An empty frame plays the movie itself.
    std::optional<playertest::ScriptedMovie> scripted;
    if (!frame.empty())
        scripted.emplace(mediatest::Script {}, frame, width, height);
    viewerbench::TimedWindow shown(movie);
    TimedPlayItem& item = shown.item;
    playertest::waitFor([&] { return item.times().size() >= size_t(kWarmUp + kFrames); }, 120000);
    std::vector<double> times = item.times();
    if (times.size() < size_t(kWarmUp + kFrames))
        return 0;
    return median(std::vector<double>(times.begin() + kWarmUp, times.begin() + kWarmUp + kFrames));
}

// The engine alone: the facade draws the movie into a 2048 x 1024 frame buffer through the item's
// eye surface, each frame finished. Milliseconds per frame, median; 0 when it could not run.
double engineMedian(const std::vector<uint8_t>& frame, int width, int height, const std::string& movie)
{
    vexotest::EglContext egl;
    if (!egl.isValid() || !kvrtest::GLCallCounter::install())
        return 0;
    GLuint framebuffer = 0, buffers[2] = {};
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 2048, 1024);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 2048, 1024);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    glViewport(0, 0, 2048, 1024);

    double result = 0;
    {
        std::optional<playertest::ScriptedMovie> scripted;
        if (!frame.empty())
            scripted.emplace(mediatest::Script {}, frame, width, height);
        VEXO::IVexoPlayer* player = VEXO::IVexoPlayer::create(VEXO::GraphicsAPI::OpenGL, nullptr);
        if (!player)
            return 0;
        VEXO::HMDEyeSurface surface;
        surface.renderTarget = player->createNativeRenderTarget(&framebuffer, 2048, 1024);
        surface.width = 2048;
        surface.height = 1024;
        QMatrix4x4 projection;
        projection.perspective(75.0f, 2.0f, 0.2f, 10000.0f);
        std::copy_n(projection.constData(), 16, surface.projectionMatrix);
        QMatrix4x4 view;
        view.translate(-0.032f, 0.0f, 0.0f);
        std::copy_n(view.constData(), 16, surface.eyeOffsetMatrix);
        player->getAudio()->initializeAudioWithDirectRouting();
        VEXO::IPlaybackControls* controls = player->getPlaybackControls();
        if (controls->loadVideo(("file://" + movie).c_str()) == VEXO::Result::OK) {
            controls->play();
            VEXO::HMDHeadTransform head;
            head.orientation = { 0, 0, 0, 1 };
            std::vector<double> times;
            const Clock::time_point begin = Clock::now();
            Clock::time_point next = Clock::now();
            while (times.size() < size_t(kWarmUp + kFrames) && Clock::now() - begin < std::chrono::seconds(120)) {
                if (frame.empty()) {
                    next += std::chrono::microseconds(16667);
                    std::this_thread::sleep_until(next);
                }
                const Clock::time_point start = Clock::now();
                VEXO::IRenderer* renderer = player->getRenderer();
                renderer->prepareRenderFrame(head);
                renderer->renderFrame(surface);
                renderer->finishRenderFrame();
                glFinish();
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (controls->getVideoPlaybackState() == VEXO::VideoPlaybackState::PLAYING)
                    times.push_back(ms);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (times.size() >= size_t(kWarmUp + kFrames))
                result = median(std::vector<double>(times.begin() + kWarmUp, times.end()));
            controls->stop();
        }
        player->destroyNativeRenderTarget(surface.renderTarget);
        VEXO::IVexoPlayer::destroy(player);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, buffers);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Child: the engine alone on one frame file ("-": the movie itself).
    if (argc == 6 && std::string(argv[1]) == "--engine") {
        const std::vector<uint8_t> frame
            = std::string(argv[2]) == "-" ? std::vector<uint8_t>() : readFile(argv[2]);
        std::printf("%f\n", engineMedian(frame, std::atoi(argv[3]), std::atoi(argv[4]), argv[5]));
        return 0;
    }
    const char* mediaEnv = std::getenv("VEXO_TEST_MEDIA");
    const std::string media = argc > 1 ? argv[1] : (mediaEnv ? mediaEnv : "build/test/media");
    const std::string movie = media + "/plain.mp4";
    char folder[] = "/tmp/vexo_paint_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string large = std::string(folder) + "/testsrc2_3840x1920.nv12";
    const char* ffmpeg[] = { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=3840x1920", "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo", large.c_str(), nullptr };
    viewerbench::run(ffmpeg);
    struct Size {
        std::string file; // "-": the movie itself
        int width, height;
        std::string movie;
    };
    const std::string sample = media + "/sample_2048x1024.mp4";
    const Size sizes[] = { { media + "/testsrc2_2048x1024.nv12", 2048, 1024, movie },
        { large, 3840, 1920, movie }, { "-", 2048, 1024, sample } };

    viewerbench::XvfbSession xvfb;
    setenv("QSG_RENDER_LOOP", "threaded", 1);
    int appArgc = 1;
    std::unique_ptr<QGuiApplication> app = playertest::makeApp(appArgc, argv);
    std::printf("per frame, median of %d frames (after %d), milliseconds; ratio item / engine alone\n", kFrames, kWarmUp);
    for (const Size& size : sizes) {
        const bool real = size.file == "-";
        const std::vector<uint8_t> frame = real ? std::vector<uint8_t>() : readFile(size.file);
        if (real ? !std::ifstream(size.movie) : frame.size() != size_t(size.width) * size.height * 3 / 2) {
            std::fprintf(stderr, "%s is missing: tools/make_test_media.sh makes it\n",
                (real ? size.movie : size.file).c_str());
            continue;
        }
        const double item = itemMedian(frame, size.width, size.height, size.movie);
        // The engine alone, in a process of its own (the engine runtime is one per process).
        const std::string w = std::to_string(size.width), h = std::to_string(size.height);
        char path[4096] = {};
        const std::string command = readlink("/proc/self/exe", path, sizeof path - 1) > 0 ? path : argv[0];
        const std::string out = std::string(folder) + "/engine.txt";
        pid_t pid = 0;
        const char* child[] = { command.c_str(), "--engine", size.file.c_str(), w.c_str(), h.c_str(), size.movie.c_str(), nullptr };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        double engine = 0;
        if (posix_spawn(&pid, command.c_str(), &actions, nullptr, const_cast<char* const*>(child), environ) == 0) {
            waitpid(pid, nullptr, 0);
            std::ifstream(out) >> engine;
        }
        posix_spawn_file_actions_destroy(&actions);
        std::printf("  %dx%d %s: item %.2f ms, engine alone %.2f ms, ratio %.2f\n", size.width, size.height,
            real ? "sample movie" : "frame", item, engine, engine > 0 ? item / engine : 0.0);
    }
    std::remove(large.c_str());
    std::remove((std::string(folder) + "/engine.txt").c_str());
    rmdir(folder);
    return 0;
}
