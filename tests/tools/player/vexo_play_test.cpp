// Movies made by ffmpeg played end to end by the headless player program: through the player
// facade, the movie provider, the H.264 decoder, the audio renderer and OpenAL (its wave driver
// where the sound is checked), rendered at 60 Hz on a surfaceless OpenGL context. What the program
// logs is compared with ffprobe's view of the same files.
#include "tests/vmf/boxes/ffprobe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// What one run of the program logged.
struct Playback {
    int exitCode = -1;
    std::vector<Words> lines;
    std::string errors; // its standard error: the engine's own log

    std::vector<Words> of(const std::string& kind) const
    {
        std::vector<Words> found;
        for (const Words& line : lines) {
            if (!line.empty() && line[0] == kind)
                found.push_back(line);
        }
        return found;
    }
    // Index of the first line of kind whose word at index equals value, at or after from; -1.
    long find(const std::string& kind, size_t index, const std::string& value, size_t from = 0) const
    {
        for (size_t i = from; i < lines.size(); ++i) {
            if (lines[i].size() > index && lines[i][0] == kind && lines[i][index] == value)
                return long(i);
        }
        return -1;
    }
};

std::string temporaryPath(const char* suffix)
{
    static int counter = 0;
    return "/tmp/vexo_play_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix;
}

std::string slurp(const std::string& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program on script (and, with wave, records the sound there).
Playback play(const std::string& script, const std::string& wave = "")
{
    const std::string log = temporaryPath(".log");
    const std::string errors = temporaryPath(".err");
    std::vector<std::string> args = { VEXO_PLAY, "--log", log };
    if (!wave.empty()) {
        args.push_back("--wave");
        args.push_back(wave);
    }
    args.push_back(script);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    Playback run;
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0
        && waitpid(pid, &status, 0) == pid)
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    posix_spawn_file_actions_destroy(&actions);
    std::istringstream text(slurp(log));
    for (std::string line; std::getline(text, line);) {
        std::istringstream words(line);
        Words split;
        for (std::string word; words >> word;)
            split.push_back(word);
        run.lines.push_back(split);
    }
    run.errors = slurp(errors);
    std::remove(log.c_str());
    std::remove(errors.c_str());
    return run;
}

std::string movie(const std::string& name)
{
    return mediaDir() + "/" + name;
}

// ffprobe's frames of every video stream, and the presentation times of the first one (ms).
uint64_t probeFrameCount(const std::string& file)
{
    std::istringstream counts(runProgram({ "ffprobe", "-v", "error", "-select_streams", "v", "-count_frames",
        "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", file }));
    uint64_t total = 0;
    for (std::string line; std::getline(counts, line);)
        total += std::strtoull(line.c_str(), nullptr, 10);
    return total;
}

std::vector<double> probeFrameTimesMs(const std::string& file, int stream = 0, bool syncOnly = false)
{
    std::istringstream rows(runProgram({ "ffprobe", "-v", "error", "-select_streams",
        "v:" + std::to_string(stream), "-show_entries", "packet=pts_time,flags", "-of", "csv=p=0", file }));
    std::vector<double> times;
    for (std::string row; std::getline(rows, row);) {
        const size_t comma = row.find(',');
        if (comma == std::string::npos || (syncOnly && row.find('K', comma) == std::string::npos))
            continue;
        times.push_back(std::strtod(row.c_str(), nullptr) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The frame lines' fields.
struct Frame {
    int64_t wallUs;
    uint64_t shownMs, shown, skipped;
};
std::vector<Frame> framesOf(const Playback& run, size_t from = 0)
{
    std::vector<Frame> frames;
    for (size_t i = from; i < run.lines.size(); ++i) {
        const Words& w = run.lines[i];
        if (w.size() >= 5 && w[0] == "frame")
            frames.push_back({ std::stoll(w[1]), std::stoull(w[2]), std::stoull(w[3]), std::stoull(w[4]) });
    }
    return frames;
}

// The thread a state (facade number) was first reported on after line from; "none" without it.
std::string threadOf(const Playback& run, int state, size_t from = 0)
{
    const long at = run.find("state", 2, std::to_string(state), from);
    return at < 0 || run.lines[size_t(at)].size() < 4 ? "none" : run.lines[size_t(at)][3];
}

// The float WAV OpenAL's wave driver wrote, first channel, and where its samples start.
struct Wave {
    int rate = 0;
    int channels = 0;
    uint64_t dataOffset = 0;
    std::vector<float> left;
};
Wave readWave(const std::string& path)
{
    Wave wave;
    const std::vector<uint8_t> bytes = readFile(path);
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 16 <= bytes.size()) {
            uint16_t channels = 0;
            std::memcpy(&channels, &bytes[at + 10], 2);
            std::memcpy(&wave.rate, &bytes[at + 12], 4);
            wave.channels = channels;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            wave.dataOffset = at + 8;
            break;
        }
        at += 8 + size;
    }
    if (wave.channels <= 0 || wave.dataOffset == 0)
        return wave;
    for (size_t i = wave.dataOffset; i + 4 * size_t(wave.channels) <= bytes.size();
         i += 4 * size_t(wave.channels)) {
        float sample = 0;
        std::memcpy(&sample, &bytes[i], 4);
        wave.left.push_back(sample);
    }
    return wave;
}

// Sample index of the wave file against the program's wall clock, fitted by least squares to the
// (wall time, bytes written) pairs the program logged while it played.
struct WaveClock {
    double offset = 0, slope = 0;
    double sampleAt(int64_t wallUs) const { return offset + slope * double(wallUs); }
};
WaveClock fitWaveClock(const Playback& run, const Wave& wave)
{
    std::vector<double> xs, ys;
    for (const Words& w : run.of("wave")) {
        const double bytes = std::stod(w[2]);
        if (bytes <= double(wave.dataOffset))
            continue;
        xs.push_back(std::stod(w[1]));
        ys.push_back((bytes - double(wave.dataOffset)) / (4.0 * wave.channels));
    }
    WaveClock clock;
    if (xs.size() < 2)
        return clock;
    double mx = 0, my = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        mx += xs[i];
        my += ys[i];
    }
    mx /= double(xs.size());
    my /= double(ys.size());
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
        sxy += (xs[i] - mx) * (ys[i] - my);
        sxx += (xs[i] - mx) * (xs[i] - mx);
    }
    clock.slope = sxy / sxx;
    clock.offset = my - clock.slope * mx;
    return clock;
}

double peak(const std::vector<float>& samples, double from, double to)
{
    double largest = 0;
    for (double i = std::max(0.0, from); i < to && i < double(samples.size()); ++i)
        largest = std::max(largest, double(std::fabs(samples[size_t(i)])));
    return largest;
}

class MoviesToTheEnd : public ::testing::TestWithParam<const char*> { };

TEST_P(MoviesToTheEnd, EveryFrameIsShownOrReportedSkipped)
{
    const std::string file = movie(GetParam());
    const Playback run = play("load " + file + "; play; wait playing; wait eof 30000; quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(threadOf(run, 0), "render");
    EXPECT_EQ(threadOf(run, 3), "VMFProvider");
    EXPECT_EQ(threadOf(run, 2), "VMFProvider");
    EXPECT_EQ(threadOf(run, 5), "render"); // found while the textures are prepared
    EXPECT_TRUE(run.of("error").empty());
    const std::vector<Frame> frames = framesOf(run);
    ASSERT_FALSE(frames.empty());
    const Frame& last = frames.back();
    std::printf("[ movie    ] %s: %llu shown, %llu skipped\n", GetParam(),
        static_cast<unsigned long long>(last.shown), static_cast<unsigned long long>(last.skipped));
    EXPECT_EQ(last.shown + last.skipped, probeFrameCount(file));
}

// The movies of the stream tests (plain, fast start, fragmented, signed composition offsets, a
// delayed sound track, no sound at all, two video tracks) and the flash and beep movie.
INSTANTIATE_TEST_SUITE_P(Made, MoviesToTheEnd,
    ::testing::Values("plain.mp4", "faststart.mp4", "frag_empty_moov.mp4", "frag_default_base_moof.mp4",
        "frag_omit_tfhd_offset.mp4", "frag_negative_cts.mp4", "negative_cts.mp4", "edit_delayed.mp4",
        "video_only.mp4", "movie_2LR.mp4", "flash_beep.mp4"),
    [](const ::testing::TestParamInfo<const char*>& param) {
        std::string name = param.param;
        name = name.substr(0, name.find('.'));
        return name;
    });

// Pausing holds the sound (silence in the recording) and resuming plays on from there.
TEST(VexoPlay, PauseHoldsTheSoundAndResumeGoesOn)
{
    const std::string wav = temporaryPath(".wav");
    const Playback run = play("load " + movie("plain.mp4")
            + "; play; wait playing; sleep 1000; pause; wait paused; sleep 1000; resume; wait playing;"
              " wait eof 30000; quit",
        wav);
    const Wave wave = readWave(wav);
    std::remove(wav.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const long paused = run.find("result", 2, "pause");
    const long resumed = run.find("result", 2, "resume");
    ASSERT_GE(paused, 0);
    ASSERT_GT(resumed, paused);
    EXPECT_EQ(threadOf(run, 4), "control");
    EXPECT_EQ(threadOf(run, 2, size_t(paused)), "control");
    EXPECT_EQ(threadOf(run, 5), "render");

    ASSERT_GT(wave.rate, 0);
    const WaveClock clock = fitWaveClock(run, wave);
    const double pausedAt = clock.sampleAt(std::stoll(run.lines[size_t(paused)][1]));
    const double resumedAt = clock.sampleAt(std::stoll(run.lines[size_t(resumed)][1]));
    const double margin = 0.15 * wave.rate; // the device's queue and the fit's scatter
    EXPECT_GT(peak(wave.left, pausedAt - 0.5 * wave.rate, pausedAt - margin), 0.1);
    EXPECT_EQ(peak(wave.left, pausedAt + margin, resumedAt - margin), 0.0);
    EXPECT_GT(peak(wave.left, resumedAt + margin, resumedAt + 0.5 * wave.rate), 0.1);
}

// After a seek, paused or playing, the first new frame shown is the first ffprobe lists at or
// after the target.
TEST(VexoPlay, SeeksShowTheFirstFrameAtOrAfterTheTarget)
{
    const std::string file = movie("flash_beep.mp4");
    const Playback run = play("load " + file
        + "; play; wait playing; sleep 400; pause; wait paused; seek 4010; wait buffering; wait paused;"
          " sleep 300; resume; wait playing; sleep 500; seek 7510; wait buffering; wait playing; sleep 300; "
          "quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<double> times = probeFrameTimesMs(file);
    size_t from = 0;
    for (const double target : { 4010.0, 7510.0 }) {
        SCOPED_TRACE(target);
        const long seek = run.find("result", 2, "seek", from);
        ASSERT_GE(seek, 0);
        // The provider may report before the seek's own result line.
        const size_t issued = size_t(run.find("result", 2, target < 5000 ? "pause" : "resume"));
        from = size_t(seek) + 1;
        // The first frame of the new place: frames drawn before the seek may still be logged after it.
        const std::vector<Frame> after = framesOf(run, from);
        const auto landed = std::find_if(after.begin(), after.end(),
            [&](const Frame& frame) { return double(frame.shownMs) >= target - 1000.0; });
        ASSERT_NE(landed, after.end());
        const uint64_t first = landed->shownMs;
        const double expected = *std::lower_bound(times.begin(), times.end(), target);
        EXPECT_EQ(first, uint64_t(expected));
        EXPECT_EQ(threadOf(run, 3, issued), "VMFProvider");
    }
}

// Stop, then a missing file, a movie whose only video is HEVC, and the first movie again.
TEST(VexoPlay, StopAndLoadAgainAndFailedLoads)
{
    const Playback run
        = play("load " + movie("plain.mp4") + "; play; wait playing; sleep 300; stop; wait stopped;"
            + " load " + movie("absent.mp4") + "; load " + movie("hevc.mp4") + "; wait stopped; stop; load "
            + movie("plain.mp4") + "; play; wait playing; sleep 300; quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const long stop = run.find("result", 2, "stop");
    ASSERT_GE(stop, 0);
    EXPECT_EQ(run.lines[size_t(stop)][3], "0");
    EXPECT_EQ(threadOf(run, 6), "control");

    // Refused at once: no state, nothing reported later.
    const long missing = run.find("result", 2, "load", size_t(stop));
    ASSERT_GE(missing, 0);
    EXPECT_EQ(run.lines[size_t(missing)][3], "400");
    EXPECT_EQ(run.find("state", 2, "0", size_t(stop)), missing + 1);

    // Taken, then refused on the provider thread: 300, then stopped.
    const long hevc = run.find("result", 2, "load", size_t(missing) + 1);
    ASSERT_GE(hevc, 0);
    EXPECT_EQ(run.lines[size_t(hevc)][3], "0");
    const long error = run.find("error", 2, "300", size_t(missing) + 1);
    ASSERT_GE(error, 0);
    EXPECT_EQ(run.lines[size_t(error)][3], "VMFProvider");
    EXPECT_GT(run.find("state", 2, "6", size_t(error)), error);
    EXPECT_EQ(threadOf(run, 6, size_t(error)), "VMFProvider");

    const long again = run.find("result", 2, "load", size_t(hevc) + 1);
    ASSERT_GE(again, 0);
    EXPECT_EQ(run.lines[size_t(again)][3], "0");
    EXPECT_EQ(threadOf(run, 2, size_t(again)), "VMFProvider");
}

// Each flash's first drawn frame against the start of its beep in the recorded sound.
TEST(VexoPlay, PictureAndSoundInStep)
{
    const std::string wav = temporaryPath(".wav");
    const Playback run
        = play("load " + movie("flash_beep.mp4") + "; play; wait playing; wait eof 30000; quit", wav);
    const Wave wave = readWave(wav);
    std::remove(wav.c_str());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_GT(wave.rate, 0);
    // Beep onsets: the first loud sample after a tenth of a second of quiet.
    std::vector<double> onsets;
    size_t quiet = size_t(wave.rate);
    for (size_t i = 0; i < wave.left.size(); ++i) {
        if (std::fabs(wave.left[i]) > 0.05) {
            if (quiet > size_t(wave.rate) / 10)
                onsets.push_back(double(i));
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    ASSERT_EQ(onsets.size(), 5u);
    const WaveClock clock = fitWaveClock(run, wave);
    const std::vector<Frame> frames = framesOf(run);
    const double frameMs = 1000.0 / 30.0;
    for (size_t k = 0; k < onsets.size(); ++k) {
        const uint64_t flashMs = 1000 + 2000 * k;
        const auto drawn = std::find_if(
            frames.begin(), frames.end(), [&](const Frame& frame) { return frame.shownMs >= flashMs; });
        ASSERT_NE(drawn, frames.end());
        // A late render thread may skip the flash itself: the frame drawn instead is measured
        // against the sound of its own time.
        const double lateMs = double(drawn->shownMs - flashMs);
        EXPECT_LT(lateMs, 3 * frameMs);
        const double offsetMs = (clock.sampleAt(drawn->wallUs) - onsets[k]) * 1000.0 / wave.rate - lateMs;
        std::printf("[ a/v      ] flash at %llu ms (drawn frame %llu ms): picture %+.1f ms from its sound\n",
            static_cast<unsigned long long>(flashMs), static_cast<unsigned long long>(drawn->shownMs),
            offsetMs);
        EXPECT_LE(std::fabs(offsetMs), 3 * frameMs);
    }
}

// A head turn picks the alternate track made for the new view; the group switches at that track's
// next sync sample and the renderers take the new metadata once.
TEST(VexoPlay, AlternateTracksFollowTheView)
{
    const std::string file = movie("cube_MRC.mp4");
    const Playback run = play("load " + file + "; play; wait playing; yaw 90; wait eof 30000; quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The fourth track serves 45 to 135 degrees.
    std::vector<std::string> switches, refreshes;
    std::istringstream lines(run.errors);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("alternate track") != std::string::npos)
            switches.push_back(line);
        if (line.find("video metadata of the frame") != std::string::npos)
            refreshes.push_back(line);
    }
    ASSERT_EQ(switches.size(), 1u) << run.errors;
    ASSERT_EQ(refreshes.size(), 1u) << run.errors;
    long long track = 0, fromUs = -1, atUs = -2;
    std::sscanf(std::strstr(switches[0].c_str(), "alternate track"), "alternate track %lld from %lld", &track,
        &fromUs);
    std::sscanf(std::strstr(refreshes[0].c_str(), "frame at"), "frame at %lld", &atUs);
    EXPECT_EQ(track, 4);
    // The first frame drawn from the switch on (a late render thread may skip the switch's own).
    EXPECT_GE(atUs, fromUs);
    EXPECT_LT(atUs, fromUs + 200000);
    const std::vector<double> sync = probeFrameTimesMs(file, 3, true);
    EXPECT_NE(std::find(sync.begin(), sync.end(), double(fromUs) / 1000.0), sync.end()) << fromUs;
    EXPECT_GT(fromUs, 0);
}

} // namespace
