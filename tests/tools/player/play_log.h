// The headless player program as tests and benchmarks drive it: running it on a script, the lines
// it logs, the sound OpenAL's wave driver recorded, and picture against sound for movies whose white
// frames and beeps start together every 2 s from 1 s on.
#pragma once

#include "tests/vmf/boxes/ffprobe.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace playlog {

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

// Also from several threads at once.
inline std::string temporaryPath(const char* suffix)
{
    static std::atomic<int> counter { 0 };
    return "/tmp/vexo_play_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + suffix;
}

inline std::string slurp(const std::string& path)
{
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the program (after the words of prefix, e.g. a taskset) with options on script and, with
// wave, records the sound there.
inline Playback playWith(const std::vector<std::string>& prefix, const std::string& program,
    const std::string& script, const std::string& wave = "", const std::vector<std::string>& options = {})
{
    const std::string log = temporaryPath(".log");
    const std::string errors = temporaryPath(".err");
    std::vector<std::string> args = prefix;
    args.insert(args.end(), { program, "--log", log });
    args.insert(args.end(), options.begin(), options.end());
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
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0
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

// The frame lines' fields.
struct Frame {
    int64_t wallUs; // when its drawing ended
    uint64_t shownMs, shown, skipped;
    int64_t drawUs; // how long the render thread took from reading the clock to the end of drawing
};
// False for a line that is no frame line.
inline bool frameOf(const Words& w, Frame& frame)
{
    if (w.size() < 5 || w[0] != "frame")
        return false;
    frame = { std::stoll(w[1]), std::stoull(w[2]), std::stoull(w[3]), std::stoull(w[4]),
        w.size() >= 9 ? std::stoll(w[8]) : 0 };
    return true;
}
inline std::vector<Frame> framesOf(const Playback& run, size_t from = 0)
{
    std::vector<Frame> frames;
    Frame frame {};
    for (size_t i = from; i < run.lines.size(); ++i) {
        if (frameOf(run.lines[i], frame))
            frames.push_back(frame);
    }
    return frames;
}

// The thread a state (facade number) was first reported on after line from; "none" without it.
inline std::string threadOf(const Playback& run, int state, size_t from = 0)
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
inline Wave readWave(const std::string& path)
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
inline WaveClock fitWaveClock(const Playback& run, const Wave& wave)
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

// Where the wave driver's writing stood at a moment of the program's wall clock, read from the
// neighbouring (wall time, bytes written) pairs the program logged at each frame. The driver renders
// in bursts to catch up after its thread was held, so on a loaded machine a fit over the whole run
// can be hundreds of milliseconds off at one moment; this is off by at most `span`, the samples
// written between the two pairs around it.
struct WavePosition {
    double sample = 0;
    double span = 0;
};
inline WavePosition wavePositionAt(const Playback& run, const Wave& wave, int64_t wallUs)
{
    std::vector<std::pair<int64_t, double>> pairs;
    for (const Words& w : run.of("wave")) {
        const double bytes = std::stod(w[2]);
        if (bytes > double(wave.dataOffset))
            pairs.emplace_back(std::stoll(w[1]), (bytes - double(wave.dataOffset)) / (4.0 * wave.channels));
    }
    if (pairs.empty())
        return {};
    const auto after = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first >= wallUs; });
    // Outside the logged pairs: at the nearest one, off by the time to it.
    if (after == pairs.begin() || after == pairs.end()) {
        const auto& p = after == pairs.end() ? pairs.back() : pairs.front();
        const double offset = double(wallUs - p.first) * wave.rate / 1e6;
        return { p.second + offset, std::fabs(offset) };
    }
    const auto& [t0, s0] = *std::prev(after);
    const auto& [t1, s1] = *after;
    const double part = t1 > t0 ? double(wallUs - t0) / double(t1 - t0) : 0;
    return { s0 + part * (s1 - s0), s1 - s0 };
}

// Start of each beep in the recording: the first loud sample after a tenth of a second of quiet.
inline std::vector<double> beepOnsets(const Wave& wave)
{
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
    return onsets;
}

struct Flash {
    uint64_t flashMs; // when the white frame and its beep start in the movie
    uint64_t drawnMs; // the first frame drawn at or after it (the flash itself unless skipped)
    double offsetMs; // picture minus sound, measured on the frame drawn against its own time
    // How much longer than the usual gap between frames the render thread took to come to it, and
    // the time its own drawing took after reading the clock: a picture is due when the clock is
    // read, seen when drawn.
    double stallMs;
    double drawMs;
};

// Each beep's flash: the first frame drawn at or after it, mapped onto the recording's samples by
// the wave clock. A late render thread may skip the flash itself: the frame drawn instead is
// measured against the sound of its own time. The flashes come every 2 s from firstFlashMs of the
// movie's time (a movie cut from a flash and beep one has them elsewhere).
inline std::vector<Flash> pictureAgainstSound(
    const Playback& run, const Wave& wave, uint64_t firstFlashMs = 1000)
{
    std::vector<Flash> flashes;
    const std::vector<double> onsets = beepOnsets(wave);
    const WaveClock clock = fitWaveClock(run, wave);
    const std::vector<Frame> frames = framesOf(run);
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < frames.size(); ++i)
        gaps.push_back(frames[i].wallUs - frames[i - 1].wallUs);
    int64_t usual = 0;
    if (!gaps.empty()) {
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        usual = gaps[gaps.size() / 2];
    }
    for (size_t k = 0; k < onsets.size(); ++k) {
        const uint64_t flashMs = firstFlashMs + 2000 * k;
        const auto drawn = std::find_if(
            frames.begin(), frames.end(), [&](const Frame& frame) { return frame.shownMs >= flashMs; });
        if (drawn == frames.end())
            break;
        const double lateMs = double(drawn->shownMs - flashMs);
        const int64_t gap = drawn == frames.begin() ? 0 : drawn->wallUs - std::prev(drawn)->wallUs;
        flashes.push_back({ flashMs, drawn->shownMs,
            (clock.sampleAt(drawn->wallUs) - onsets[k]) * 1000.0 / wave.rate - lateMs,
            double(std::max<int64_t>(0, gap - usual)) / 1000.0, double(drawn->drawUs) / 1000.0 });
    }
    return flashes;
}

// A beep heard: the movie's time of it and its flash, and the first line of the log from which
// the frames follow the sound (after a seek, the report that playing went on).
struct Heard {
    uint64_t flashMs;
    size_t fromLine = 0;
};

// The middle of where the most of the ranges meet; NaN without ranges.
inline double whereMostMeet(std::vector<std::pair<double, double>> ranges)
{
    std::vector<std::pair<double, int>> edges;
    for (const auto& [from, to] : ranges) {
        edges.emplace_back(from, -1); // a range that begins where another ends meets it
        edges.emplace_back(to, 1);
    }
    std::sort(edges.begin(), edges.end());
    int open = 0, most = 0;
    double from = NAN, to = NAN;
    for (const auto& [at, edge] : edges) {
        open -= edge;
        if (edge < 0 && open > most) {
            most = open;
            from = at;
            to = NAN;
        } else if (edge > 0 && open == most - 1 && std::isnan(to)) {
            to = at;
        }
    }
    return (from + to) / 2;
}

// Picture minus sound (ms) at each beep heard, in the order heard; NaN where it cannot be told.
// Every frame newly shown came due between the render thread's reading of the clock before it and
// the one that drew it; the sound's time at each reading follows from the recording, counted from
// the beep's start. From the frames within 300 ms of the beep's time, where the most of these
// ranges meet: a render thread whose turns fall at every phase of the frames (a rate of its own,
// or a loaded machine) narrows it to a few milliseconds, and a frame decoded late or a stall of the
// recording moves it little.
inline std::vector<double> offsetsAtBeeps(
    const Playback& run, const Wave& wave, const std::vector<Heard>& heard)
{
    const std::vector<double> onsets = beepOnsets(wave);
    const WaveClock clock = fitWaveClock(run, wave);
    std::vector<Frame> frames;
    std::vector<size_t> lineOf;
    Frame read {};
    for (size_t i = 0; i < run.lines.size(); ++i) {
        if (frameOf(run.lines[i], read)) {
            frames.push_back(read);
            lineOf.push_back(i);
        }
    }
    std::vector<double> offsets;
    for (size_t k = 0; k < heard.size(); ++k) {
        std::vector<std::pair<double, double>> ranges;
        const double flashMs = double(heard[k].flashMs);
        const auto soundMs = [&](int64_t wallUs) {
            return flashMs + (clock.sampleAt(wallUs) - onsets[k]) * 1000.0 / wave.rate;
        };
        for (size_t j = 1; k < onsets.size() && wave.rate > 0 && j < frames.size(); ++j) {
            const Frame& frame = frames[j];
            const Frame& before = frames[j - 1];
            if (lineOf[j - 1] < heard[k].fromLine || frame.shownMs == before.shownMs
                || std::fabs(double(frame.shownMs) - flashMs) > 300.0)
                continue;
            const double shownMs = double(frame.shownMs);
            ranges.emplace_back(soundMs(before.wallUs - before.drawUs) - shownMs,
                soundMs(frame.wallUs - frame.drawUs) - shownMs);
        }
        offsets.push_back(whereMostMeet(ranges));
    }
    return offsets;
}

} // namespace playlog
