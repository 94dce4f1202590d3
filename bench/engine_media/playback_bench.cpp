// Playback end to end on two cores: the headless player program plays a minute of 3840x1920 30 fps
// video with a white frame and a beep every 2 s (sound recorded by OpenAL's wave driver), pinned to
// the last two cores the benchmark may use, with the decoder on 2 threads; beside it, in the same
// run on the same cores, ffplay under Xvfb with its sound to a file; then the same playback on every
// core the benchmark may use. Then 20 seeks while playing, beside ffmpeg's own seek and first
// decoded frame. Prints, each with the peer's figure:
//   - frames skipped (goal 0) against ffplay's dropped frames (fd=);
//   - the engine's own processor time per video frame (provider thread, picture copies, and the
//     render thread's upload and draw calls; libavcodec's decoding and llvmpipe's rasterising
//     threads are not counted), goal 2 ms, and its share of the 33.3 ms frame; beside it the
//     render thread's from the first picture on (the textures made), the decoder's threads' and
//     the software rasteriser's threads';
//   - picture against sound over the 30 flashes (goal half a frame) against ffplay's own A-V;
//   - seek to first frame, against `ffmpeg -ss T -i movie -frames:v 1 -f null -` less the same with
//     `-frames:v 0`.
//   taskset -c 5,6,7 engine_media_playback_bench [--seeks] [--player PATH] [movie]
//     --seeks   only the seeks
//     --player  another build of the player program (an earlier one, for figures before a change)
//     (movie: default $VEXO_TEST_MEDIA/flash_beep_3840x1920.mp4, made by tools/make_test_media.sh
//     --bench)
#include "tests/tools/player/play_log.h"

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The cores this benchmark may run on (taskset it to keep away from other work on the machine).
std::vector<int> usableCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &set))
                cores.push_back(core);
        }
    }
    return cores;
}

// The last two of them: the two-core runs of both sides.
std::vector<std::string> twoCores()
{
    const std::vector<int> cores = usableCores();
    if (cores.size() < 2)
        return {};
    return { "taskset", "-c",
        std::to_string(cores[cores.size() - 2]) + "," + std::to_string(cores[cores.size() - 1]) };
}

const std::vector<std::string> kTwoCores = twoCores();

// The player program measured (--player).
std::string g_player = VEXO_PLAY;

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs argv with standard output and error into a file; its text, and the wall seconds taken.
std::string capture(const std::vector<std::string>& argv, double* took = nullptr)
{
    const std::string out = playlog::temporaryPath(".out");
    std::vector<std::string> args = argv;
    std::vector<char*> raw;
    for (std::string& arg : args)
        raw.push_back(arg.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const double start = seconds();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0)
        waitpid(pid, &status, 0);
    if (took)
        *took = seconds() - start;
    posix_spawn_file_actions_destroy(&actions);
    const std::string text = playlog::slurp(out);
    std::remove(out.c_str());
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

struct PeerPlayback {
    long dropped = -1;
    double meanAbsAvMs = 0;
};

// ffplay's status lines ("... A-V: -0.012 fd=   3 ...", separated by carriage returns).
PeerPlayback ffplay(const std::string& movie)
{
    const std::string sound = playlog::temporaryPath(".ffplay.raw");
    std::vector<std::string> argv = kTwoCores;
    argv.insert(argv.end(),
        { "xvfb-run", "-a", "-s", "-screen 0 2048x1080x24", "env", "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + sound, "ffplay", "-autoexit", "-stats", "-x", "2048", "-y", "1024",
            "-threads", "2", movie });
    const std::string text = capture(argv);
    std::remove(sound.c_str());
    PeerPlayback peer;
    std::vector<double> av;
    size_t at = 0;
    while ((at = text.find("A-V:", at)) != std::string::npos) {
        at += 4;
        // Before both clocks run ffplay prints nan.
        const double seconds = std::strtod(text.c_str() + at, nullptr);
        if (std::isfinite(seconds))
            av.push_back(std::fabs(seconds) * 1000.0);
        const size_t fd = text.find("fd=", at);
        if (fd != std::string::npos)
            peer.dropped = std::strtol(text.c_str() + fd + 3, nullptr, 10);
    }
    peer.meanAbsAvMs = mean(av);
    return peer;
}

// ffmpeg's time to the first decoded frame after seeking to each target, less its time to open
// and seek without decoding.
std::vector<double> ffmpegSeeks(const std::string& movie, const std::vector<int>& targetsMs)
{
    std::vector<double> latencies;
    for (int target : targetsMs) {
        const std::string at = std::to_string(target / 1000.0);
        std::vector<double> one, none;
        for (const char* frames : { "1", "0" }) {
            std::vector<std::string> argv = kTwoCores;
            argv.insert(argv.end(),
                { "ffmpeg", "-nostdin", "-v", "error", "-threads", "2", "-ss", at, "-i", movie, "-frames:v",
                    frames, "-an", "-f", "null", "-" });
            double took = 0;
            capture(argv, &took);
            (frames[0] == '1' ? one : none).push_back(took);
        }
        latencies.push_back((one[0] - none[0]) * 1000.0);
    }
    return latencies;
}

// Plays the movie to its end with the sound recorded; false (said on standard error) when the player
// failed.
bool playThrough(const std::vector<std::string>& prefix, const std::string& movie, playlog::Playback& run,
    playlog::Wave& wave)
{
    const std::string wav = playlog::temporaryPath(".wav");
    run = playlog::playWith(
        prefix, g_player, "load " + movie + "; play; wait playing; wait eof 120000; quit", wav);
    wave = playlog::readWave(wav);
    std::remove(wav.c_str());
    if (run.exitCode == 0 && !playlog::framesOf(run).empty())
        return true;
    std::fprintf(stderr, "the player failed (%d):\n%s\n", run.exitCode, run.errors.c_str());
    for (const playlog::Words& line : run.of("fail")) {
        for (const std::string& word : line)
            std::fprintf(stderr, "%s ", word.c_str());
        std::fprintf(stderr, "\n");
    }
    return false;
}

std::vector<double> offsetsOf(const playlog::Playback& run, const playlog::Wave& wave)
{
    std::vector<double> offsets;
    for (const playlog::Flash& flash : playlog::pictureAgainstSound(run, wave))
        offsets.push_back(flash.offsetMs);
    return offsets;
}

double meanMagnitude(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += std::fabs(value);
    return values.empty() ? 0 : sum / double(values.size());
}

double largestMagnitude(const std::vector<double>& values)
{
    double largest = 0;
    for (double value : values)
        largest = std::max(largest, std::fabs(value));
    return largest;
}

// Processor time per video frame: the engine's own (provider, picture copies, render thread), the
// render thread's once the first picture is up (making the textures is start-up work), and the
// threads the engine hands work to (libavcodec's, the software rasteriser's).
void printWork(const playlog::Playback& run, double videoFrames)
{
    uint64_t renderCpuUs = 0, steadyRenderCpuUs = 0, steadyRenderWallUs = 0, providerCpuUs = 0, copyCpuUs = 0;
    for (const playlog::Words& w : run.of("frame")) {
        renderCpuUs += std::stoull(w[5]);
        if (std::stoull(w[3]) > 0) {
            steadyRenderCpuUs += std::stoull(w[5]);
            steadyRenderWallUs += w.size() > 8 ? std::stoull(w[8]) : 0;
        }
        providerCpuUs = std::stoull(w[6]);
        copyCpuUs = std::stoull(w[7]);
    }
    std::map<std::string, uint64_t> threads;
    for (const playlog::Words& w : run.of("cpu")) {
        if (w.size() >= 3)
            threads[w[1].rfind("llvmpipe", 0) == 0 ? "llvmpipe" : w[1]] += std::stoull(w[2]);
    }
    const auto perFrame = [videoFrames](uint64_t us) { return double(us) / 1000.0 / videoFrames; };
    const double ownMs = perFrame(renderCpuUs + providerCpuUs + copyCpuUs);
    std::printf("own processor time per video frame: %.2f ms (goal 2 ms), %.1f %% of the 33.3 ms frame\n",
        ownMs, 100.0 * ownMs / (1000.0 / 30.0));
    std::printf("  provider %.2f ms, picture copies %.2f ms, render thread (upload and draw calls) %.2f ms, "
                "%.2f ms from the first picture on\n",
        perFrame(providerCpuUs), perFrame(copyCpuUs), perFrame(renderCpuUs), perFrame(steadyRenderCpuUs));
    std::printf("  the render thread's frames from the first picture on held it %.2f ms a video frame: "
                "%.2f ms waiting (for the rasteriser, a lock or a core)\n",
        perFrame(steadyRenderWallUs), perFrame(steadyRenderWallUs - std::min(steadyRenderWallUs, steadyRenderCpuUs)));
    std::printf("  beside it: decoder threads %.2f ms, software rasteriser threads %.2f ms\n",
        perFrame(threads["VideoDecode"]), perFrame(threads["llvmpipe"]));
}

// Plays the movie through on two cores beside ffplay, then on every core; false when the player
// failed.
bool playAndCompare(const std::string& movie)
{
    // Playing through.
    playlog::Playback run;
    playlog::Wave wave;
    if (!playThrough(kTwoCores, movie, run, wave))
        return false;
    const std::vector<playlog::Frame> frames = playlog::framesOf(run);
    const PeerPlayback peer = ffplay(movie);

    const playlog::Frame& last = frames.back();
    const double videoFrames = double(last.shown + last.skipped);
    std::printf("\nframes: %llu shown, %llu skipped (goal 0); ffplay dropped %ld\n",
        static_cast<unsigned long long>(last.shown), static_cast<unsigned long long>(last.skipped),
        peer.dropped);
    printWork(run, videoFrames);

    const std::vector<double> offsets = offsetsOf(run, wave);
    std::printf(
        "picture against sound over %zu flashes: mean %+.1f ms, mean |offset| %.1f ms, largest %.1f ms "
        "(goal 16.7 ms); ffplay's mean |A-V| %.1f ms, ratio %.2f\n",
        offsets.size(), mean(offsets), meanMagnitude(offsets), largestMagnitude(offsets), peer.meanAbsAvMs,
        peer.meanAbsAvMs > 0 ? meanMagnitude(offsets) / peer.meanAbsAvMs : 0.0);
    std::fflush(stdout);

    // The same on every core: what the engine's clock does when decoding keeps up.
    playlog::Playback wide;
    playlog::Wave wideWave;
    if (playThrough({}, movie, wide, wideWave)) {
        const std::vector<double> wideOffsets = offsetsOf(wide, wideWave);
        const playlog::Frame& wideLast = playlog::framesOf(wide).back();
        std::printf(
            "\non every core: %llu shown, %llu skipped (goal 0); picture against sound mean %+.1f ms, "
            "mean |offset| %.1f ms (goal 10 ms), largest %.1f ms\n",
            static_cast<unsigned long long>(wideLast.shown),
            static_cast<unsigned long long>(wideLast.skipped), mean(wideOffsets), meanMagnitude(wideOffsets),
            largestMagnitude(wideOffsets));
        printWork(wide, double(wideLast.shown + wideLast.skipped));
        std::fflush(stdout);
    }

    return true;
}

void seekAndCompare(const std::string& movie)
{
    // Twenty seeks while playing, to places spread over the movie.
    std::vector<int> targets;
    std::string script = "load " + movie + "; play; wait playing; sleep 1000";
    for (int i = 0; i < 20; ++i) {
        targets.push_back(2000 + (i * 7919) % 54000);
        script += "; seek " + std::to_string(targets.back()) + "; wait playing 20000; sleep 300";
    }
    // The sound is recorded so that the clock runs on it, as in use (a machine without a sound device
    // plays no sound).
    const std::string seekWav = playlog::temporaryPath(".wav");
    const playlog::Playback seeks = playlog::playWith(kTwoCores, g_player, script + "; quit", seekWav);
    std::remove(seekWav.c_str());
    std::vector<double> ours;
    size_t from = 0;
    for (int target : targets) {
        const long issued = seeks.find("result", 2, "seek", from);
        if (issued < 0)
            break;
        from = size_t(issued) + 1;
        const double issuedUs = std::stod(seeks.lines[size_t(issued)][1]);
        for (const playlog::Frame& frame : playlog::framesOf(seeks, from)) {
            if (double(frame.shownMs) >= target - 1000.0 && double(frame.shownMs) < target + 1000.0) {
                ours.push_back((double(frame.wallUs) - issuedUs) / 1000.0);
                break;
            }
        }
    }
    const std::vector<double> theirs = ffmpegSeeks(movie, targets);
    std::printf(
        "seek to first frame over %zu seeks: median %.1f ms, mean %.1f ms, largest %.1f ms; ffmpeg median "
        "%.1f ms, ratio %.2f\n",
        ours.size(), median(ours), mean(ours),
        ours.empty() ? 0.0 : *std::max_element(ours.begin(), ours.end()), median(theirs),
        median(theirs) > 0 ? median(ours) / median(theirs) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    bool seeksOnly = false;
    std::string given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seeks")
            seeksOnly = true;
        else if (arg == "--player" && i + 1 < argc)
            g_player = argv[++i];
        else
            given = arg;
    }
    const char* dir = std::getenv("VEXO_TEST_MEDIA");
    if (given.empty())
        given = std::string(dir ? dir : "build/media") + "/flash_beep_3840x1920.mp4";
    // The player takes absolute paths only.
    char* resolved = realpath(given.c_str(), nullptr);
    if (!resolved) {
        std::fprintf(stderr, "no %s (make it with tools/make_test_media.sh --bench)\n", given.c_str());
        return 1;
    }
    const std::string movie = resolved;
    std::free(resolved);
    if (kTwoCores.empty()) {
        std::fprintf(stderr, "needs at least two cores\n");
        return 1;
    }
    double load[1] = { 0 };
    getloadavg(load, 1);
    // Other work on the same cores shows in every figure.
    std::printf("movie %s, player %s, cores %s (decoding on 2 threads), then %zu cores; load average %.1f\n",
        movie.c_str(), g_player.c_str(), kTwoCores[2].c_str(), usableCores().size(), load[0]);
    std::fflush(stdout);
    if (!seeksOnly && !playAndCompare(movie))
        return 1;
    seekAndCompare(movie);
    return 0;
}
