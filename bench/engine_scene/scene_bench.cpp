// Scene renderers against ffmpeg's v360 filter, same frame and same 1024x1024 90-degree view:
//  1. per renderer, milliseconds per eye drawn by the rendering manager on llvmpipe with one
//     rasteriser thread (LP_NUM_THREADS=1), against v360 with one filter thread (-filter_threads 1;
//     the time of the same ffmpeg run without v360 taken off); then both with their default threads;
//  2. building the Lambert mesh (on the render thread, when metadata arrives) as a share of one frame
//     at 75 Hz (13.3 ms).
// Ratios are ours / v360: below 1 we are faster.
//   engine_scene_bench [MEDIA_DIR]   default $VEXO_TEST_MEDIA or build/test/media (tools/make_test_media.sh)
#include "scene_support.h"

#include "LambertMesh.h"

#include "gl_host.h"

#include <kvr/RenderBackend.h>
#include <kvr/RenderingManager.h>

#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Ffmpeg runs receive the parent's own environment through this. environmentWith also copies it
// for the measuring runs.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// A texture rectangle covering the whole source: offset (0, 0), size (1, 1).
constexpr float kWhole[4] = { 0, 0, 1, 1 };
// Each renderer's frame is drawn this many times, and the fastest draw is kept.
constexpr int kDraws = 20;
// The input is looped kFfmpegFrames - 1 = 29 extra times, so ffmpeg processes 30 frames.
// v360Milliseconds divides by the same count.
constexpr int kFfmpegFrames = 30;

// One renderer case. The ffmpeg input is a raw NV12 file of width x height. lensKind is passed to
// imageSource as a byte. v360Input names the matching ffmpeg projection, and yaw and pitch aim
// both sides at the same view.
struct Case {
    const char* name;
    const char* file;
    int width, height;
    // Any negative value makes measure build a cube-map source instead of an image source.
    int lensKind; // -1: a cube-map VR record
    const char* v360Input;
    float yaw, pitch;
};

// Each name is the key of the child's output line. parse splits lines at a tab, so a name must not
// contain one.
const Case kCases[] = {
    { "equirectangular", "testsrc2_2048x1024.nv12", 2048, 1024, 2, "input=e", 35, 20 },
    { "lambert", "testsrc2_2048x1024.nv12", 2048, 1024, 3, "input=e", 35, 20 },
    { "cube map 3x2", "c3x2_1536x1024.nv12", 1536, 1024, -1, "input=c3x2:in_forder=lfrudb", 35, 20 },
    { "fisheye camera", "equisolid_1024x1024.nv12", 1024, 1024, 1, "input=equisolid:ih_fov=180:iv_fov=180",
        10, 10 },
    { "flat (identity)", "testsrc2_1024x512.nv12", 1024, 512, 8, "input=flat:ih_fov=90:iv_fov=53.13", 0, 0 },
};

// Runs a program to its end with the given environment and returns its standard output.
std::string run(const std::vector<std::string>& args, char** env, bool quiet)
{
    // The pointers come from the strings in args, which must outlive the spawn.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // On pipe failure nothing runs and the empty result parses to no figures.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe. With quiet, its standard error goes to
    // /dev/null.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The child closes its copy of the read end.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the write end so read returns end-of-file once the child exits.
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    // Reads only when the spawn succeeded, until end-of-file or an error.
    for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    // The exit status is not examined. A failed run shows up only as missing or wrong output.
    if (spawned == 0)
        waitpid(pid, &status, 0);
    return out;
}

// Milliseconds per frame that v360 adds to an ffmpeg run over kFfmpegFrames frames (best of 3).
double v360Milliseconds(const std::string& media, const Case& c, bool oneThread)
{
    // Wall-clock time of a whole ffmpeg run, best of 3. It includes process start, reading and
    // conversion, which the difference below removes.
    auto seconds = [&](bool withV360) {
        char size[32], filter[512];
        std::snprintf(size, sizeof(size), "%dx%d", c.width, c.height);
        // With v360 the chain reads, for example,
        // "format=yuv420p,v360=input=e:output=flat:w=1024:h=1024:h_fov=90:v_fov=90:yaw=35:pitch=20:interp=linear".
        // Without it this buffer is not used.
        std::snprintf(filter, sizeof(filter),
            "format=yuv420p%s%s:output=flat:w=1024:h=1024:h_fov=90:v_fov=90:yaw=%g:pitch=%g:interp=linear",
            withV360 ? ",v360=" : "", withV360 ? c.v360Input : "", double(c.yaw), double(c.pitch));
        std::vector<std::string> args = { "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "rawvideo",
            "-pix_fmt", "nv12", "-video_size", size, "-stream_loop", std::to_string(kFfmpegFrames - 1), "-i",
            media + "/" + c.file };
        if (oneThread) {
            args.push_back("-filter_threads");
            args.push_back("1");
        }
        // Without v360 the chain is only the conversion, which v360 needs as well.
        std::string chain = withV360 ? filter : "format=yuv420p";
        args.insert(args.end(), { "-vf", chain, "-f", "null", "-" });
        double best = 1e30;
        for (int round = 0; round < 3; ++round) {
            const auto start = Clock::now();
            run(args, environ, true);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        return best;
    };
    // Example: 0.9 s with v360 and 0.3 s without give 0.6 * 1000 / 30 = 20 ms per frame. Timing
    // noise can make the result negative.
    return (seconds(true) - seconds(false)) * 1000.0 / kFfmpegFrames;
}

// The child: milliseconds per eye of each renderer, and the Lambert mesh build.
int measure()
{
    // Runs in the child started by main. Each figure is written to standard output as a name, a
    // tab, then milliseconds.
    kvrtest::GLHost host;
    if (!host.error().empty()) {
        std::fprintf(stderr, "%s\n", host.error().c_str());
        return 1;
    }
    KVR::RenderBackendParameters parameters;
    if (!KVR::RenderBackend::create(KVR::RendererType::OpenGL, parameters))
        return 1;
    KVR::RenderBackend::activate();
    {
        scenetest::EyeTarget target;
        for (const Case& c : kCases) {
            scenetest::NV12Frame frame(c.width, c.height, scenetest::readMedia(c.file));
            scenetest::FakeProvider provider;
            // Cube-map cases use the 3x2 layout source, matching v360's c3x2 input.
            if (c.lensKind < 0)
                provider.add(scenetest::cubeMapSource(0, scenetest::cubeMap3x2()));
            else
                provider.add(scenetest::imageSource(0, uint8_t(c.lensKind), 0, kWhole));
            provider.setTexture(0, frame.texture(0));
            provider.readyAll();
            // A fresh manager for each case, destroyed after its draws, so no state carries over
            // between renderers.
            KVR::RenderingManager* manager = KVR::createRenderingManager();
            manager->initialize(&provider);
            // The view is prepared once before the loop, so only renderFrame is timed.
            manager->prepareRenderFrame(scenetest::headRotation(c.yaw, c.pitch, 0));
            double best = 1e30;
            for (int i = 0; i < kDraws; ++i) {
                // Finishing first keeps earlier GL work out of the timing. Finishing after makes
                // the time include the whole draw.
                glFinish();
                const auto start = Clock::now();
                manager->renderFrame(target.eye(0));
                glFinish();
                best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
            }
            std::printf("%s\t%.4f\n", c.name, best * 1000.0);
            KVR::destroyRenderingManager(manager);
        }
        double best = 1e30;
        // The fastest of 10 builds. glFinish makes the time include the mesh's GL upload.
        for (int i = 0; i < 10; ++i) {
            KVR::LambertMesh mesh;
            const auto start = Clock::now();
            mesh.create(4);
            glFinish();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
            mesh.destroy();
        }
        std::printf("lambert mesh\t%.4f\n", best * 1000.0);
    }
    KVR::RenderBackend::deactivate();
    KVR::RenderBackend::destroy();
    return 0;
}

// Splits each line at its first tab: the name before it, and the number after it read by atof.
// Lines without a tab are skipped, and a repeated name keeps its last value. Example:
// "lambert\t3.2100" gives figures["lambert"] = 3.21.
std::map<std::string, double> parse(const std::string& text)
{
    std::map<std::string, double> figures;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        const std::string line
            = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            figures[line.substr(0, tab)] = std::atof(line.c_str() + tab + 1);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return figures;
}

// Our own environment with LP_NUM_THREADS set to value, or removed when value is null.
std::vector<char*> environmentWith(const char* value, std::string& storage)
{
    // Copies every environment entry except LP_NUM_THREADS ones. 15 is the length of
    // "LP_NUM_THREADS=".
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0)
            env.push_back(*e);
    }
    if (value) {
        // The new entry points into storage, which must outlive the returned vector. A later call
        // with a value would overwrite it.
        storage = std::string("LP_NUM_THREADS=") + value;
        env.push_back(const_cast<char*>(storage.c_str()));
    }
    env.push_back(nullptr);
    return env;
}

} // namespace

int main(int argc, char** argv)
{
    // The child mode. It is checked first, so "--measure" is never taken as a media directory.
    if (argc > 1 && std::strcmp(argv[1], "--measure") == 0)
        return measure();
    const char* fromEnvironment = std::getenv("VEXO_TEST_MEDIA");
    const std::string media = argc > 1 ? argv[1] : (fromEnvironment ? fromEnvironment : "build/test/media");
    // Set before the environment is copied for the child runs, so they use the same directory.
    setenv("VEXO_TEST_MEDIA", media.c_str(), 1);
    // The first case's file is read as a test for the media directory.
    if (scenetest::readMedia(kCases[0].file).empty()) {
        std::fprintf(
            stderr, "no test media in %s (tools/make_test_media.sh %s)\n", media.c_str(), media.c_str());
        return 1;
    }

    std::string storage;
    // LP_NUM_THREADS=1 for the single-thread run. For the default run the variable is removed, so
    // llvmpipe picks its own thread count.
    std::vector<char*> single = environmentWith("1", storage);
    // The program re-runs itself through /proc/self/exe. Each measuring run then creates its GL
    // host in a fresh process with its own environment.
    const auto oursSingle = parse(run({ "/proc/self/exe", "--measure" }, single.data(), false));
    std::vector<char*> threaded = environmentWith(nullptr, storage);
    const auto oursThreaded = parse(run({ "/proc/self/exe", "--measure" }, threaded.data(), false));
    // Both runs must give one figure per case plus the Lambert mesh: 5 + 1 = 6 names.
    if (oursSingle.size() != std::size(kCases) + 1 || oursThreaded.size() != std::size(kCases) + 1) {
        std::fprintf(stderr, "the measuring run failed\n");
        return 1;
    }

    std::printf("ms per 1024x1024 eye, ours / v360 (below 1: faster)\n");
    std::printf("%-16s %10s %10s %7s   %10s %10s %7s\n", "renderer", "ours 1 th", "v360 1 th", "ratio",
        "ours dflt", "v360 dflt", "ratio");
    for (const Case& c : kCases) {
        // v360 is measured twice per case: with one filter thread and with ffmpeg's default.
        const double v1 = v360Milliseconds(media, c, true);
        const double vN = v360Milliseconds(media, c, false);
        const double o1 = oursSingle.at(c.name), oN = oursThreaded.at(c.name);
        std::printf(
            "%-16s %10.2f %10.2f %7.2f   %10.2f %10.2f %7.2f\n", c.name, o1, v1, o1 / v1, oN, vN, oN / vN);
    }
    const double mesh = oursSingle.at("lambert mesh");
    // 13.333333 ms is 1000 / 75. Example: a 2 ms build gives 15 % of a frame.
    std::printf("Lambert mesh build and upload: %.2f ms, %.0f%% of a 75 Hz frame (13.3 ms)\n", mesh,
        100.0 * mesh / 13.333333);
    return 0;
}
