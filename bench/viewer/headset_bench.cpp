// The player item's work per frame (its updatePaintNode, finished with glFinish) with a headset of
// the tests' fake runtime beside without one, in one run: the ten-second 2048 x 1024 sample, three
// minutes of it in one file (ffmpeg copies it), plays through the engine's own provider and decoder
// in a 2048 x 1024 window on Xvfb with Qt's threaded loop; 600 frames in the window alone, then 600
// with the headset on (the window's view, two 1024 x 1024 eyes and the submission). The fake draws
// nothing of its own. Two eyes hold the target's pixels: ideally the ratio headset / window alone
// is 2.
//   viewer_headset_bench [MOVIE]   default: sample_2048x1024.mp4 of $VEXO_TEST_MEDIA
//                                  (tools/make_test_media.sh DIR makes it)
#include "FakeHmdSession.h"
#include "player_support.h"
#include "timed_play_item.h"
#include "xvfb_session.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr size_t kWarmUp = 20;
constexpr size_t kFrames = 600;

double mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// kFrames timed frames after kWarmUp more; empty when they did not come within 150 s (a loaded
// machine draws a dozen frames a second).
std::vector<double> frames(viewerbench::TimedPlayItem& item)
{
    item.clearTimes();
    playertest::waitFor([&] { return item.times().size() >= kWarmUp + kFrames; }, 150000);
    const std::vector<double> times = item.times();
    if (times.size() < kWarmUp + kFrames)
        return {};
    return std::vector<double>(times.begin() + kWarmUp, times.begin() + kWarmUp + kFrames);
}

// The figures on movie; the process's exit status.
int measure(const std::string& movie, char** argv)
{
    viewerbench::XvfbSession xvfb;
    setenv("QSG_RENDER_LOOP", "threaded", 1);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Before the item: discovery loads the runtime it names.
    FakeHmdSession fake("count 1\nconnected 1\ntracked 1\ndraw 0\n");
    if (!fake.loaded()) {
        std::fprintf(stderr, "the fake headset runtime did not load\n");
        return 1;
    }
    int appArgc = 1;
    std::unique_ptr<QGuiApplication> app = playertest::makeApp(appArgc, argv);

    viewerbench::TimedWindow shown(movie);
    viewerbench::TimedPlayItem& item = shown.item;
    if (!playertest::waitFor([&] { return item.isPlaying() && item.deviceFound(); }, 20000)) {
        std::printf("the movie did not play or the headset was not found\n");
        return 1;
    }
    const std::vector<double> alone = frames(item);
    item.enableHmd();
    if (!playertest::waitFor([&] { return fake.count(FakeEndFrame) >= 5; }, 20000)) {
        std::printf("the headset was never given a frame\n");
        return 1;
    }
    const std::vector<double> headset = frames(item);
    const size_t submitted = fake.count(FakeEndFrame);
    item.disableHmd();
    item.stop();
    if (alone.empty() || headset.empty()) {
        std::printf("no %zu frames within 150 s (window alone %zu, with headset %zu)\n", kFrames,
            alone.size(), headset.size());
        return 1;
    }
    std::printf("%s, per frame over %zu frames (after %zu), milliseconds\n", movie.c_str(), kFrames, kWarmUp);
    std::printf("  window alone: median %.2f, mean %.2f\n", viewerbench::median(alone), mean(alone));
    std::printf("  with headset: median %.2f, mean %.2f (%zu frames submitted)\n",
        viewerbench::median(headset), mean(headset), submitted);
    std::printf("  ratio headset / window alone: median %.2f, mean %.2f (ideal 2.0, goal <= 2.2)\n",
        viewerbench::median(headset) / viewerbench::median(alone), mean(headset) / mean(alone));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* media = std::getenv("VEXO_TEST_MEDIA");
    const std::string movie
        = argc > 1 ? argv[1] : std::string(media ? media : "build/test/media") + "/sample_2048x1024.mp4";
    if (!std::ifstream(movie)) {
        std::fprintf(stderr, "%s is missing: tools/make_test_media.sh DIR makes it\n", movie.c_str());
        return 1;
    }
    char folder[] = "/tmp/vexo_headset_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string longMovie = std::string(folder) + "/sample_180s.mp4";
    const char* ffmpeg[] = { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-stream_loop", "17", "-i",
        movie.c_str(), "-c", "copy", longMovie.c_str(), nullptr };
    const bool made = viewerbench::run(ffmpeg) == 0;
    const int status = made ? measure(longMovie, argv) : 1;
    std::remove(longMovie.c_str());
    rmdir(folder);
    return status;
}
