// Movies made by ffmpeg played end to end by the headless player program: through the player
// facade, the movie provider, the H.264 decoder, the audio renderer and OpenAL (its wave driver
// where the sound is checked), rendered at 60 Hz on a surfaceless OpenGL context. What the program
// logs is compared with ffprobe's view of the same files.
#include "play_log.h"
#include "tests/support/shift_decode_times.h"
#include "tests/support/time_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using playlog::Frame;
using playlog::framesOf;
using playlog::Playback;
using playlog::threadOf;

// The script's waits stretched for slowed builds (the program's own default wait is 10 s).
std::string scaledWaits(const std::string& script)
{
    std::string out;
    std::istringstream commands(script);
    for (std::string command; std::getline(commands, command, ';');) {
        std::istringstream words(command);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (!w.empty() && (w[0] == "wait" || w[0] == "frames" || w[0] == "shown") && w.size() <= 3)
            command = w[0] + " " + (w.size() > 1 ? w[1] : "")
                + " " + std::to_string(testtime::ms(w.size() == 3 ? std::stoi(w[2]) : 10000));
        out += (out.empty() ? "" : ";") + command;
    }
    return out;
}

Playback play(const std::string& script)
{
    return playlog::playWith({}, VEXO_PLAY, scaledWaits(script));
}

// A play whose sound the wave driver records.
struct Recorded {
    Playback run;
    playlog::Wave wave;
};

Recorded record(const std::string& script, const std::vector<std::string>& options = {})
{
    const std::string wav = playlog::temporaryPath(".wav");
    Recorded recorded;
    recorded.run = playlog::playWith({}, VEXO_PLAY, scaledWaits(script), wav, options);
    recorded.wave = playlog::readWave(wav);
    std::remove(wav.c_str());
    return recorded;
}

// A test named after the movie it plays.
std::string movieStem(const ::testing::TestParamInfo<const char*>& param)
{
    const std::string name = param.param;
    return name.substr(0, name.find('.'));
}

// The program's log without its frame and sound lines, for a failure message.
std::string lastLines(const Playback& run)
{
    std::string text = "\nlog:";
    for (const playlog::Words& line : run.lines) {
        if (line.empty() || line[0] == "frame" || line[0] == "wave")
            continue;
        text += "\n";
        for (const std::string& word : line)
            text += word + " ";
    }
    return text;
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
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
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
// delayed sound track, no sound at all, two video tracks), the flash and beep movie, one cut
// between key frames, three cut the usual way, and two with a track the player does not play (Opus
// sound, subtitles). ffprobe counts no picture of a cut's samples before its edit: those are decoded,
// and neither shown nor skipped.
INSTANTIATE_TEST_SUITE_P(Made, MoviesToTheEnd,
    ::testing::Values("plain.mp4", "faststart.mp4", "frag_empty_moov.mp4", "frag_default_base_moof.mp4",
        "frag_omit_tfhd_offset.mp4", "frag_negative_cts.mp4", "negative_cts.mp4", "edit_delayed.mp4",
        "video_only.mp4", "movie_2LR.mp4", "flash_beep.mp4", "cut_between_keys.mp4", "cut_3s.mp4",
        "cut_7s.mp4", "cut_3s_frag.mp4", "sound_opus.mp4", "frag_subtitle.mp4"),
    movieStem);

// A fragmented movie as a capture timed from far past 0 has it (every decode time moved later by
// whole seconds: from the epoch, or to 1.296 s before 2^32 ms) plays to its end as the movie
// does: every frame shown or skipped, the position running on to its last frame.
TEST(VexoPlay, RecordingsTimedFromFarPastZeroPlayToTheEnd)
{
    const std::string original = movie("frag_empty_moov.mp4");
    // The position counts from the first packet's time.
    std::istringstream rows(runProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "packet=pts_time", "-of", "csv=p=0", original }));
    std::string firstRow;
    std::getline(rows, firstRow);
    const double firstMs = std::strtod(firstRow.c_str(), nullptr) * 1000.0;
    const std::vector<double> times = probeFrameTimesMs(original);
    ASSERT_FALSE(times.empty());
    for (uint64_t seconds : { 1700000000ull, 4294966ull }) {
        SCOPED_TRACE(seconds);
        const std::string file = playlog::temporaryPath(".mp4");
        const std::vector<uint8_t> bytes = shifted::shiftDecodeTimes(readFile(original), seconds);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        const Playback run = play("load " + file + "; play; wait playing; wait eof 30000; quit");
        std::remove(file.c_str());
        ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
        EXPECT_TRUE(run.of("error").empty());
        const std::vector<Frame> frames = framesOf(run);
        ASSERT_FALSE(frames.empty());
        const Frame& last = frames.back();
        const double endMs = times.back() - firstMs;
        std::printf("[ movie    ] %llu s on: %llu shown, %llu skipped, at %llu ms of %.0f\n",
            static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(last.shown),
            static_cast<unsigned long long>(last.skipped), static_cast<unsigned long long>(last.shownMs),
            endMs);
        ASSERT_EQ(last.shown + last.skipped, times.size());
        ASSERT_GT(last.shown, 0u);
        // The last frame shown is at worst the one before as many as were skipped.
        EXPECT_LE(double(last.shownMs), endMs + 1);
        EXPECT_GE(double(last.shownMs), times[times.size() - 1 - last.skipped] - firstMs - 1)
            << lastLines(run);
    }
}

// Frames whose showing time the render thread let pass without a turn: between two of its readings
// of the clock (where its drawing of a frame began), all but one of the frames that became due
// in that time can only be skipped. Counted from the first frame shown to the movie's last.
double framesPassedUnseen(const std::vector<Frame>& frames, uint64_t movieFrames, double frameMs)
{
    double unseen = 0;
    for (size_t i = 1; i < frames.size(); ++i) {
        const Frame& before = frames[i - 1];
        if (before.shown == 0 || before.shown + before.skipped >= movieFrames)
            continue;
        const double gapMs
            = double((frames[i].wallUs - frames[i].drawUs) - (before.wallUs - before.drawUs)) / 1000.0;
        unseen += std::max(0.0, gapMs / frameMs - 1.0);
    }
    return unseen;
}

// On a machine with no sound device a movie with sound plays without it, its picture on a clock of
// its own.
TEST(VexoPlay, WithoutASoundDeviceTheMoviePlaysSilently)
{
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    const std::string kept = drivers ? drivers : "";
    setenv("ALSOFT_DRIVERS", "no_such_driver", 1); // OpenAL opens no device
    const std::string file = movie("plain.mp4");
    const Playback run = play("load " + file + "; play; wait playing; wait eof 30000; quit");
    if (drivers)
        setenv("ALSOFT_DRIVERS", kept.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    const std::vector<Frame> frames = framesOf(run);
    ASSERT_FALSE(frames.empty());
    const uint64_t movieFrames = probeFrameCount(file);
    const uint64_t shown = frames.back().shown, skipped = frames.back().skipped;
    EXPECT_EQ(shown + skipped, movieFrames);
    // A frame is skipped only where the render thread had no turn in its showing time: on a quiet
    // machine (the render thread drawing 60 times a second) nearly all are shown, while under the
    // suite's load, or in a slowed build, the render thread draws seldom and skips what passed
    // between its turns. A clock running ahead, or frames passed over although their time had
    // come, skip more than that; a few frames for where the turns fall against the frames.
    const double unseen = framesPassedUnseen(frames, movieFrames, 1000.0 / 30.0);
    std::printf("[ movie    ] without sound: %llu shown, %llu skipped, %.1f passed between the render "
                "thread's turns\n",
        static_cast<unsigned long long>(shown), static_cast<unsigned long long>(skipped), unseen);
    EXPECT_LE(double(skipped), unseen + 4) << lastLines(run);
    // And it plays the movie's length, however slow the machine: not ended early by such a clock.
    const long playing = run.find("state", 2, "2");
    const long ended = run.find("state", 2, "5");
    ASSERT_GE(playing, 0);
    ASSERT_GT(ended, playing);
    const double playedMs
        = double(std::stoll(run.lines[size_t(ended)][1]) - std::stoll(run.lines[size_t(playing)][1])) / 1000.0;
    EXPECT_GT(playedMs, 0.9 * 3000.0) << lastLines(run);
}

// The recording's position at a moment, read where the wave driver was writing then: after its
// thread was held 600 ms it writes the missed samples at once, which a fit over the run smears
// (here by over 100 ms at the hold's end).
TEST(WaveLog, PositionFollowsTheDriversBursts)
{
    playlog::Wave wave;
    wave.rate = 48000;
    wave.channels = 2;
    wave.dataOffset = 44;
    playlog::Playback run;
    const auto written = [](int64_t us) { // samples the driver had written by then
        const int64_t held = std::clamp<int64_t>(us - 2000000, 0, 600000);
        return (us < 2000000 || us >= 2600000 ? us : us - held) * 48 / 1000;
    };
    for (int64_t us = 0; us <= 4600000; us += 16000)
        run.lines.push_back({ "wave", std::to_string(us), std::to_string(44 + 8 * written(us)) });
    for (const int64_t us : { int64_t(1000000), int64_t(2300000), int64_t(2592000), int64_t(4000000) }) {
        const playlog::WavePosition at = playlog::wavePositionAt(run, wave, us);
        EXPECT_EQ(at.sample, double(written(us))) << us;
        EXPECT_LE(at.span, 16 * 48) << us;
    }
    // Between two pairs across the burst, off by no more than the samples written between them.
    const playlog::WavePosition burst = playlog::wavePositionAt(run, wave, 2600000);
    EXPECT_LE(std::fabs(burst.sample - double(written(2600000))), burst.span);
    const playlog::WaveClock fit = playlog::fitWaveClock(run, wave);
    EXPECT_GT(std::fabs(fit.sampleAt(2592000) - double(written(2592000))), 0.1 * wave.rate);
}

// Pausing holds the sound (silence in the recording) and resuming plays on from there. The calls
// are laid on the recording where the wave driver was writing when they returned: a loaded
// machine holds the driver's thread and has it catch up at once, so the sound it wrote before the
// pause may be short, and a fit of its writing over the whole run may be far off at one moment.
TEST(VexoPlay, PauseHoldsTheSoundAndResumeGoesOn)
{
    const Recorded played = record("load " + movie("plain.mp4")
        + "; play; wait playing; sleep 1000; pause; wait paused; sleep 1000; resume; wait playing;"
          " wait eof 30000; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    const long paused = run.find("result", 2, "pause");
    const long resumed = run.find("result", 2, "resume");
    ASSERT_GE(paused, 0);
    ASSERT_GT(resumed, paused);
    EXPECT_EQ(threadOf(run, 4), "control");
    EXPECT_EQ(threadOf(run, 2, size_t(paused)), "control");
    EXPECT_EQ(threadOf(run, 5), "render");

    ASSERT_GT(wave.rate, 0);
    const playlog::WavePosition pausedAt
        = playlog::wavePositionAt(run, wave, std::stoll(run.lines[size_t(paused)][1]));
    const playlog::WavePosition resumedAt
        = playlog::wavePositionAt(run, wave, std::stoll(run.lines[size_t(resumed)][1]));
    const double margin = 0.15 * wave.rate; // the device's queue and the logging's scatter
    const double p = pausedAt.sample, r = resumedAt.sample;
    const double quietFrom = p + margin + pausedAt.span, quietTo = r - margin - resumedAt.span;
    // Where the sound came back.
    double back = quietFrom;
    while (back < double(wave.left.size()) && std::fabs(wave.left[size_t(std::max(0.0, back))]) <= 0.1)
        ++back;
    std::ostringstream where;
    where << "paused at sample " << p << " (within " << pausedAt.span << "), resumed at " << r << " (within "
          << resumedAt.span << "), sound back at " << back << " of " << wave.left.size() << " at " << wave.rate
          << " Hz" << lastLines(run);
    EXPECT_GT(peak(wave.left, 0, p + pausedAt.span), 0.1) << where.str();
    EXPECT_EQ(peak(wave.left, quietFrom, quietTo), 0.0) << where.str();
    EXPECT_LE(back, r + resumedAt.span + 0.5 * wave.rate) << where.str();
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
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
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
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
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
    const Recorded played
        = record("load " + movie("flash_beep.mp4") + "; play; wait playing; wait eof 30000; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    ASSERT_GT(wave.rate, 0);
    const std::vector<playlog::Flash> flashes = playlog::pictureAgainstSound(run, wave);
    ASSERT_EQ(flashes.size(), 5u);
    // A loaded machine can hold a frame's drawing back (or the recording's writes the clock is
    // fitted to): each flash within four frames, and together within one and a half. A flash is
    // excused the stall its frame came after where that stall is an outlier (longer than the
    // usual gap between frames by more than a frame), and its own drawing up to one frame: drawing
    // every frame later than that, or a steady offset, still fails. A slowed build decodes behind
    // the sound for its first second or so: there the first flash is not judged.
    const double frameMs = 1000.0 / 30.0;
    const bool slowed = testtime::scale() > 1.0;
    double sum = 0, excused = 0;
    int judged = 0;
    for (const playlog::Flash& flash : flashes) {
        const double excuse = (flash.stallMs > frameMs ? flash.stallMs : 0.0) + std::min(flash.drawMs, frameMs);
        std::printf("[ a/v      ] flash at %llu ms (drawn frame %llu ms): picture %+.1f ms from its sound; "
                    "drawn after a stall of %.1f ms and in %.1f ms: excused %.1f ms\n",
            static_cast<unsigned long long>(flash.flashMs), static_cast<unsigned long long>(flash.drawnMs),
            flash.offsetMs, flash.stallMs, flash.drawMs, excuse);
        if (slowed && flash.flashMs < 2000)
            continue;
        EXPECT_LE(std::fabs(flash.offsetMs), 4 * frameMs + excuse);
        sum += flash.offsetMs;
        excused += excuse;
        ++judged;
    }
    EXPECT_LE(std::fabs(sum / judged), 1.5 * frameMs + excused / judged);
}

class SeekBackFromTheLastSecond : public ::testing::TestWithParam<const char*> { };

// A seek back made in the last 1.4 s of a six-second movie, well after its last sound was handed to
// the renderer: the sound plays again from where the seek lands to the end, each of the beeps at 1,
// 3 and 5 s heard after the landing (the end of the sound outlived the seek, so the provider sent no
// more: only the beep at 1 s came back). Stereo at 48 kHz, and 5.1 at 44.1 kHz, converted to
// 48 kHz. A seek that a loaded machine makes only after the end lands paused: the resume plays it.
TEST_P(SeekBackFromTheLastSecond, EveryBeepAfterTheLandingIsHeard)
{
    const Recorded played = record("load " + movie(GetParam())
        + "; play; wait playing; shown 4600 20000; seek 500; wait buffering; resume; wait playing;"
          " wait eof 30000; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    ASSERT_GT(wave.rate, 0);
    // The sound of the new place starts when it plays, its first beep half a second later; the
    // sound before the seek ended at the flush, before the buffering.
    const long seek = run.find("result", 2, "seek");
    ASSERT_GE(seek, 0);
    const long playing = run.find("state", 2, "2", size_t(seek));
    ASSERT_GT(playing, seek);
    const double landed
        = playlog::wavePositionAt(run, wave, std::stoll(run.lines[size_t(playing)][1])).sample + 0.25 * wave.rate;
    std::vector<double> after;
    std::ostringstream heard;
    for (const double onset : playlog::beepOnsets(wave)) {
        heard << " " << onset / wave.rate << " s";
        if (onset > landed)
            after.push_back(onset);
    }
    std::printf("[ beeps    ] %s: heard at%s, %zu after the landing (from %.2f s)\n", GetParam(),
        heard.str().c_str(), after.size(), landed / wave.rate);
    ASSERT_EQ(after.size(), 3u) << "beeps heard at" << heard.str() << lastLines(run);
    // 2 s apart or more: a stalled output only delays them.
    EXPECT_GE(after[1] - after[0], 1.9 * wave.rate) << heard.str();
    EXPECT_GE(after[2] - after[1], 1.9 * wave.rate) << heard.str();
}

INSTANTIATE_TEST_SUITE_P(Made, SeekBackFromTheLastSecond,
    ::testing::Values("flash_beep_short.mp4", "flash_beep_short_44100.mp4"),
    movieStem);

// A script played on a movie, named for its row.
struct Scripted {
    const char* name;
    const char* script;
};

void PrintTo(const Scripted& scripted, std::ostream* out)
{
    *out << scripted.name;
}

class SeekPastTheSoundsEnd : public ::testing::TestWithParam<Scripted> { };

// A seek past the end of a movie's sound (eight seconds of picture, four of sound, beeps at 1 and
// 3 s), playing and paused: the picture plays on from the landing at once, on a clock that runs as
// after the sound's end in plain play, and nothing of the sound before the seek is heard. (The
// sound read ahead of the seek was sent after it and the clock counted from that sound: the
// picture stood still until the clock came to the landing, over the old beep.) A seek back
// inside the sound brings its beep at 3 s back.
TEST_P(SeekPastTheSoundsEnd, ThePicturePlaysOnInSilenceAndTheSoundComesBack)
{
    const std::string file = movie("flash_beep_8s_sound_4s.mp4");
    const Recorded played = record("load " + file + "; " + GetParam().script + "; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    ASSERT_GT(wave.rate, 0);
    EXPECT_TRUE(run.of("error").empty()) << lastLines(run);
    const std::vector<double> times = probeFrameTimesMs(file);
    const double landingMs = *std::lower_bound(times.begin(), times.end(), 5500.0);
    const long forward = run.find("result", 2, "seek");
    ASSERT_GE(forward, 0);
    const long back = run.find("result", 2, "seek", size_t(forward) + 1);
    const long playing = run.find("state", 2, "2", size_t(forward));
    ASSERT_GT(playing, forward);
    ASSERT_GT(back, playing);
    // Each frame drawn from the landing on against the time since playing went on: the clock of
    // the frame it drew, read where its drawing began, runs with the wall clock from the landing.
    const int64_t playingUs = std::stoll(run.lines[size_t(playing)][1]);
    double worstMs = -1e9, earliestMs = 1e9;
    size_t judged = 0;
    uint64_t reachedMs = 0;
    for (size_t i = size_t(playing); i < size_t(back); ++i) {
        Frame frame {};
        if (!playlog::frameOf(run.lines[i], frame) || double(frame.shownMs) < landingMs - 1)
            continue;
        const double readMs = double(frame.wallUs - frame.drawUs - playingUs) / 1000.0;
        if (readMs < 0)
            continue;
        const double behindMs = readMs - (double(frame.shownMs) - landingMs);
        worstMs = std::max(worstMs, behindMs);
        earliestMs = std::min(earliestMs, behindMs);
        reachedMs = std::max(reachedMs, frame.shownMs);
        ++judged;
    }
    std::printf("[ seek     ] %s: past the sound's end, from %.0f ms to %llu ms; each frame %.1f to %.1f ms "
                "behind the wall clock since playing went on\n",
        GetParam().name, landingMs, static_cast<unsigned long long>(reachedMs), earliestMs, worstMs);
    ASSERT_GT(judged, 0u) << lastLines(run);
    EXPECT_LT(worstMs, 300.0) << lastLines(run);
    EXPECT_GT(earliestMs, -50.0) << lastLines(run);
    // Silence from the landing to the seek back; the beep at 3 s after it.
    const double quietFrom = playlog::wavePositionAt(run, wave, playingUs).sample;
    const double quietTo = playlog::wavePositionAt(run, wave, std::stoll(run.lines[size_t(back)][1])).sample;
    std::vector<double> quiet, after;
    std::ostringstream heard;
    for (const double onset : playlog::beepOnsets(wave)) {
        heard << " " << onset / wave.rate << " s";
        if (onset >= quietFrom && onset < quietTo)
            quiet.push_back(onset);
        if (onset >= quietTo)
            after.push_back(onset);
    }
    std::printf("[ beeps    ] %s: heard at%s; quiet from %.2f s to %.2f s\n", GetParam().name,
        heard.str().c_str(), quietFrom / wave.rate, quietTo / wave.rate);
    EXPECT_TRUE(quiet.empty()) << "beeps heard at" << heard.str() << lastLines(run);
    EXPECT_EQ(after.size(), 1u) << "beeps heard at" << heard.str() << lastLines(run);
}

INSTANTIATE_TEST_SUITE_P(Made, SeekPastTheSoundsEnd,
    ::testing::Values(Scripted { "Playing",
                          "play; wait playing; sleep 300; seek 5500; wait buffering; wait playing; shown 6500;"
                          " seek 2500; wait buffering; wait playing; wait eof 30000" },
        Scripted { "Paused",
            "play; wait playing; sleep 300; pause; wait paused; seek 5500; wait buffering; wait paused;"
            " resume; wait playing; shown 6500; pause; wait paused; seek 2500; wait buffering; wait paused;"
            " resume; wait playing; wait eof 30000" }),
    [](const ::testing::TestParamInfo<Scripted>& param) { return std::string(param.param.name); });

class SeekIntoTheLastFrame : public ::testing::TestWithParam<const char*> { };

// Paused seeks to the last frame's start, into its span and to its end each land on it and show it,
// and stay paused; one past the end is refused (101) and changes nothing; playing then goes to the
// end. After the end a seek to 0 comes to rest paused and the movie plays again, and a seek into
// the last frame's span while playing lands and reaches the end as plain play does. At 25, 29.97
// and 60 frames a second, and a movie of one frame.
TEST_P(SeekIntoTheLastFrame, LandsShowsItAndReachesTheEnd)
{
    const std::string file = movie(GetParam());
    std::istringstream rows(runProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "packet=pts_time,duration_time", "-of", "csv=p=0", file }));
    double firstMs = 1e18, lastMs = -1, lastSpanMs = 0;
    for (std::string row; std::getline(rows, row);) {
        const double ms = std::strtod(row.c_str(), nullptr) * 1000.0;
        firstMs = std::min(firstMs, ms);
        if (ms > lastMs) {
            lastMs = ms;
            lastSpanMs = std::strtod(row.c_str() + row.find(',') + 1, nullptr) * 1000.0;
        }
    }
    ASSERT_GE(lastMs, 0.0);
    const double shownMs = lastMs - firstMs, endMs = shownMs + lastSpanMs;
    const uint64_t targets[] = { uint64_t(std::lround(shownMs)), uint64_t(shownMs + lastSpanMs / 2),
        uint64_t(std::floor(endMs)) };
    // Beyond the millisecond the file's whole milliseconds leave open.
    const uint64_t pastMs = uint64_t(std::ceil(endMs)) + 2;
    std::string script = "wait paused";
    for (const uint64_t target : targets)
        script += "; seek " + std::to_string(target) + "; wait buffering; wait paused; sleep 200";
    script += "; seek " + std::to_string(pastMs)
        + "; sleep 300; play; wait playing; wait eof 10000; seek 0; wait buffering; wait paused; play;"
          " wait playing; seek "
        + std::to_string(targets[1]) + "; wait buffering; wait playing; wait eof 10000";
    const Playback run = play("load " + file + "; " + script + "; quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    // Each paused seek shows the last frame and stays paused until the next.
    size_t from = 0;
    for (const uint64_t target : targets) {
        SCOPED_TRACE(target);
        const long seek = run.find("result", 2, "seek", from);
        ASSERT_GE(seek, 0);
        from = size_t(seek) + 1;
        const long next = run.find("result", 2, "seek", from);
        ASSERT_GT(next, seek);
        const std::vector<Frame> frames = framesOf(run, size_t(seek));
        ASSERT_FALSE(frames.empty());
        uint64_t last = 0;
        for (size_t i = size_t(seek); i < size_t(next); ++i) {
            Frame frame {};
            if (playlog::frameOf(run.lines[i], frame))
                last = frame.shownMs;
        }
        std::printf("[ seek     ] %s: to %llu ms shows %llu ms (last frame %.1f ms, end %.1f ms)\n", GetParam(),
            static_cast<unsigned long long>(target), static_cast<unsigned long long>(last), shownMs, endMs);
        EXPECT_NEAR(double(last), shownMs, 1.0);
        const long paused = run.find("state", 2, "4", size_t(seek));
        const long ended = run.find("state", 2, "5", size_t(seek));
        EXPECT_GT(paused, seek);
        EXPECT_LT(paused, next) << lastLines(run);
        EXPECT_TRUE(ended < 0 || ended > next) << lastLines(run);
    }
    // Past the end: refused (reported perhaps before the seek's own result line), and nothing
    // buffers before the play.
    const long past = run.find("result", 2, "seek", from);
    ASSERT_GE(past, 0);
    const long played = run.find("result", 2, "play", size_t(past));
    ASSERT_GT(played, past);
    const long refused = run.find("error", 2, "101");
    EXPECT_GE(refused, long(from));
    EXPECT_LT(refused, played) << lastLines(run);
    const long buffering = run.find("state", 2, "3", size_t(std::max(0L, refused)));
    EXPECT_TRUE(buffering < 0 || buffering > played) << lastLines(run);
}

INSTANTIATE_TEST_SUITE_P(Made, SeekIntoTheLastFrame,
    ::testing::Values("rate_25.mp4", "rate_30000_1001.mp4", "rate_60.mp4", "one_frame.mp4"), movieStem);

class OneSoundTrack : public ::testing::TestWithParam<const char*> { };

// A movie with two sound tracks plays one: the beeps, not the steady tone of the other. The tone went
// to the same decoder between the beeps' packets, which drew the beeps apart and filled the quiet
// between them. Of an MP3 tone and AAC beeps after it, the beeps play: MP3 plays nothing here.
TEST_P(OneSoundTrack, PlaysAndTheOtherIsNotHeard)
{
    const Recorded played
        = record("load " + movie(GetParam()) + "; play; wait playing; wait eof 30000; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    EXPECT_TRUE(run.of("error").empty()) << lastLines(run);
    ASSERT_GT(wave.rate, 0);
    const std::vector<double> onsets = playlog::beepOnsets(wave);
    std::ostringstream heard;
    for (const double onset : onsets)
        heard << " " << onset / wave.rate << " s";
    ASSERT_EQ(onsets.size(), 3u) << "beeps heard at" << heard.str();
    // 2 s apart or more: a stalled output only delays them.
    EXPECT_GE(onsets[1] - onsets[0], 1.9 * wave.rate) << heard.str();
    EXPECT_GE(onsets[2] - onsets[1], 1.9 * wave.rate) << heard.str();
    // Nothing loud but the beeps (100 ms each).
    size_t outside = 0, firstOutside = 0, lastOutside = 0;
    for (size_t i = 0; i < wave.left.size(); ++i) {
        const bool inBeep = std::any_of(onsets.begin(), onsets.end(),
            [&](double onset) { return double(i) >= onset && double(i) < onset + 0.15 * wave.rate; });
        if (std::fabs(wave.left[i]) > 0.05 && !inBeep) {
            firstOutside = outside == 0 ? i : firstOutside;
            lastOutside = i;
            ++outside;
        }
    }
    EXPECT_EQ(outside, 0u) << "beeps heard at" << heard.str() << "; loud from "
                           << double(firstOutside) / wave.rate << " s to " << double(lastOutside) / wave.rate
                           << " s of " << double(wave.left.size()) / wave.rate << " s" << lastLines(run);
}

INSTANTIATE_TEST_SUITE_P(Made, OneSoundTrack,
    ::testing::Values("flash_beep_two_sounds.mp4", "flash_beep_mp3_first.mp4"),
    movieStem);

// A play of a flash and beep movie: the script after the load, and the flashes whose beeps are
// heard before its seek and after it (or in a play without one), in the order heard.
struct InStepPlay {
    const char* name;
    const char* movie;
    const char* script;
    std::vector<uint64_t> before;
    std::vector<uint64_t> after;
};

// One play of the script with its recording; the program renders at 47 Hz, a rate the movie's
// 30 frames a second do not divide, so that the frames come due at every phase of its turns.
Recorded playRecorded(const InStepPlay& scripted)
{
    return record("load " + movie(scripted.movie) + "; " + scripted.script + "; quit", { "--fps", "47" });
}

// Picture minus sound (ms) over the beeps heard after the script's seek (all of them without
// one): the middle of their offsets (playlog::offsetsAtBeeps). A beep recorded further from the
// one before than the movie has them is not judged: the sound ran dry between (a loaded machine),
// and the clock follows it only at its next check. False for a play that went otherwise than
// scripted (other beeps heard: playing fell far behind) or leaves more than one beep unjudged.
bool offsetOf(const InStepPlay& scripted, const Recorded& recorded, double& offsetMs)
{
    const Playback& run = recorded.run;
    const playlog::Wave& wave = recorded.wave;
    // Frames drawn before a seek landed still show the old place.
    const long seek = run.find("result", 2, "seek");
    const long resumed = seek < 0 ? 0 : run.find("state", 2, "2", size_t(seek));
    std::vector<playlog::Heard> heard;
    for (const uint64_t ms : scripted.before)
        heard.push_back({ ms, 0 });
    for (const uint64_t ms : scripted.after)
        heard.push_back({ ms, size_t(std::max(0L, resumed)) });
    const std::vector<double> onsets = playlog::beepOnsets(wave);
    const std::vector<double> offsets = playlog::offsetsAtBeeps(run, wave, heard);
    std::vector<double> judged;
    for (size_t k = scripted.before.size(); k < offsets.size() && k < onsets.size(); ++k) {
        const bool follows = k > scripted.before.size();
        const double apartMs = follows ? (onsets[k] - onsets[k - 1]) * 1000.0 / wave.rate : 0.0;
        const bool dry
            = follows && std::fabs(apartMs - (double(heard[k].flashMs) - double(heard[k - 1].flashMs))) > 5.0;
        std::printf("[ a/v      ] %s: flash at %llu ms came due %+.1f ms from its sound%s\n", scripted.name,
            static_cast<unsigned long long>(heard[k].flashMs), offsets[k],
            dry ? " (the sound ran dry before it)" : "");
        if (!dry && !std::isnan(offsets[k]))
            judged.push_back(offsets[k]);
    }
    if (onsets.size() != heard.size() || judged.size() + 1 < scripted.after.size() || judged.empty()) {
        std::printf("[ a/v      ] %s: %zu beeps heard of %zu, %zu judged\n", scripted.name, onsets.size(),
            heard.size(), judged.size());
        return false;
    }
    std::sort(judged.begin(), judged.end());
    const size_t n = judged.size();
    offsetMs = n % 2 ? judged[n / 2] : (judged[n / 2 - 1] + judged[n / 2]) / 2;
    std::printf("[ a/v      ] %s: picture %+.1f ms from its sound\n", scripted.name, offsetMs);
    return true;
}

const char* const kThrough = "play; wait playing; wait eof 30000";
const std::vector<uint64_t> kAllFlashes = { 1000, 3000, 5000, 7000 };
// A cut 2 s in keeps sound frames from before its start; its flashes come at 1, 3 and 5 s. At 8 kHz
// the movie's whole sound is handed in before it plays (its output's buffers last 64 ms each).
const InStepPlay kInStepPlays[] = {
    { "NoEditList", "flash_beep_8s_no_edit_list.mp4", kThrough, {}, kAllFlashes },
    { "Fragmented", "flash_beep_8s_frag.mp4", kThrough, {}, kAllFlashes },
    { "CutByAnInputSeek", "flash_beep_8s_cut_2s.mp4", kThrough, {}, { 1000, 3000, 5000 } },
    { "AfterASeekForward", "flash_beep_8s.mp4",
        "play; wait playing; sleep 300; seek 2500; wait buffering; wait playing; wait eof 30000", {},
        { 3000, 5000, 7000 } },
    { "AfterASeekBackWhilePaused", "flash_beep_8s.mp4",
        "play; wait playing; sleep 2000; pause; wait paused; seek 500; wait buffering; wait paused; "
        "sleep 300; resume; wait playing; wait eof 30000",
        { 1000 }, kAllFlashes },
    { "At44100HzWithoutAnEditList", "flash_beep_8s_44100_no_edit_list.mp4", kThrough, {}, kAllFlashes },
    { "At8000Hz", "flash_beep_8s_8000.mp4", kThrough, {}, kAllFlashes },
    { "At22050Hz", "flash_beep_8s_22050.mp4", kThrough, {}, kAllFlashes },
};

void PrintTo(const InStepPlay& scripted, std::ostream* out)
{
    *out << scripted.name;
}

class PictureAndSoundRows : public ::testing::TestWithParam<InStepPlay> { };

// Everyday files and seeks keep picture and sound as in step as the plain movie's own play in the
// same test: within half a frame of it.
TEST_P(PictureAndSoundRows, InStepAsThePlainPlay)
{
    const InStepPlay plain { "plain", "flash_beep_8s.mp4", kThrough, {}, kAllFlashes };
    const InStepPlay& row = GetParam();
    // The two play at once, so that a loaded machine holds back both alike; a pair that cannot be
    // judged is played again, three pairs at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Recorded plainPlay, rowPlay;
        std::thread other([&] { rowPlay = playRecorded(row); });
        plainPlay = playRecorded(plain);
        other.join();
        ASSERT_EQ(plainPlay.run.exitCode, 0) << plainPlay.run.errors << lastLines(plainPlay.run);
        ASSERT_EQ(rowPlay.run.exitCode, 0) << rowPlay.run.errors << lastLines(rowPlay.run);
        double plainMs = 0, rowMs = 0;
        if (offsetOf(plain, plainPlay, plainMs) && offsetOf(row, rowPlay, rowMs)) {
            std::printf("[ a/v      ] %s: picture %+.1f ms from its sound, the plain movie %+.1f ms\n",
                row.name, rowMs, plainMs);
            EXPECT_LE(std::fabs(rowMs - plainMs), 1000.0 / 30.0 / 2) << "plain " << plainMs << " ms";
            return;
        }
    }
    FAIL() << "no pair of plays could be judged";
}

INSTANTIATE_TEST_SUITE_P(Made, PictureAndSoundRows, ::testing::ValuesIn(kInStepPlays),
    [](const ::testing::TestParamInfo<InStepPlay>& param) { return std::string(param.param.name); });

// A movie cut between key frames: its first samples refer to pictures that are gone, and its first
// picture is the key frame half a second in (a white frame, with a beep). That picture shows paused
// within a few seconds, as any movie's first picture; Space plays from there, the sound before it
// under it (as ffplay plays it), and the flashes after it in step with their beeps.
TEST(VexoPlay, AMovieCutBetweenKeyFramesShowsItsFirstPicturePausedThenPlaysInStep)
{
    const std::string file = movie("cut_between_keys.mp4");
    const Recorded played = record(
        "load " + file + "; wait paused 5000; sleep 300; resume; wait playing; wait eof 30000; quit");
    const Playback& run = played.run;
    const playlog::Wave& wave = played.wave;
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
    // ffprobe's samples in decoding order: the position counts from the first one.
    std::istringstream rows(runProgram({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
        "packet=pts_time,flags", "-of", "csv=p=0", file }));
    double firstMs = -1, keyMs = -1;
    for (std::string row; std::getline(rows, row) && keyMs < 0;) {
        const double ms = std::strtod(row.c_str(), nullptr) * 1000.0;
        if (firstMs < 0)
            firstMs = ms;
        if (row.find('K', row.find(',')) != std::string::npos)
            keyMs = ms;
    }
    ASSERT_GT(keyMs, firstMs + 100);
    const uint64_t pictureMs = uint64_t(std::lround(keyMs - firstMs));
    // The first picture, shown before Space.
    const long loaded = run.find("result", 2, "load");
    const long resumed = run.find("result", 2, "resume");
    ASSERT_GE(loaded, 0);
    ASSERT_GT(resumed, loaded);
    const std::vector<Frame> before = framesOf(run, size_t(loaded));
    const auto first = std::find_if(before.begin(), before.end(), [](const Frame& f) { return f.shown > 0; });
    ASSERT_NE(first, before.end());
    EXPECT_LT(first->wallUs, std::stoll(run.lines[size_t(resumed)][1]));
    EXPECT_EQ(first->shownMs, pictureMs);
    const double secondsToPicture = double(first->wallUs - std::stoll(run.lines[size_t(loaded)][1])) / 1e6;
    std::printf("[ cut      ] first picture at %llu ms shown paused %.3f s after the load\n",
        static_cast<unsigned long long>(first->shownMs), secondsToPicture);
    // Seconds, not a frame's time: the picture must not wait for the play, and a loaded machine
    // decodes the pictures before it slowly.
    EXPECT_LT(secondsToPicture, 10.0 * testtime::scale());
    // Then it plays: every frame shown or skipped, the flashes after the first in step.
    const std::vector<Frame> frames = framesOf(run);
    EXPECT_EQ(frames.back().shown + frames.back().skipped, probeFrameCount(file));
    ASSERT_GT(wave.rate, 0);
    const std::vector<playlog::Flash> flashes = playlog::pictureAgainstSound(run, wave, pictureMs);
    ASSERT_EQ(flashes.size(), 3u);
    // As the flash and beep test judges them: each within four frames and together within one and
    // a half, a flash excused an outlying stall before its frame and its own drawing up to a frame;
    // a picture ahead of its sound is not explained by a late drawing.
    const double frameMs = 1000.0 / 30.0;
    double sum = 0, excused = 0;
    for (size_t k = 1; k < flashes.size(); ++k) {
        const playlog::Flash& flash = flashes[k];
        const double excuse
            = (flash.stallMs > frameMs ? flash.stallMs : 0.0) + std::min(flash.drawMs, frameMs);
        std::printf("[ a/v      ] flash at %llu ms (drawn frame %llu ms): picture %+.1f ms from its sound; "
                    "drawn after a stall of %.1f ms and in %.1f ms: excused %.1f ms\n",
            static_cast<unsigned long long>(flash.flashMs), static_cast<unsigned long long>(flash.drawnMs),
            flash.offsetMs, flash.stallMs, flash.drawMs, excuse);
        EXPECT_LE(std::fabs(flash.offsetMs), 4 * frameMs + excuse);
        sum += flash.offsetMs;
        excused += excuse;
    }
    EXPECT_LE(sum / 2, 1.5 * frameMs + excused / 2);
    EXPECT_GE(sum / 2, -1.5 * frameMs);
}

// Movies cut the usual way (ffmpeg -ss N -c copy) keep the samples from the key frame before the
// cut, 90 and 210 pictures and about a second of sound before their edit. Each shows the picture
// at its edit's start paused, plays from there with its sound starting with it (the flashes after
// the first in step with their beeps), and seeks to 200 and 0 ms through that key frame.
TEST(VexoPlay, MoviesCutTheUsualWayStartAtTheirEdit)
{
    for (const char* name : { "cut_3s.mp4", "cut_7s.mp4" }) {
        SCOPED_TRACE(name);
        const std::string file = movie(name);
        const Recorded played = record("load " + file
            + "; wait paused 5000; sleep 300; resume; wait playing; wait eof 30000;"
              " seek 200; wait buffering; wait paused; seek 0; wait buffering; wait paused;"
              " sleep 300; quit");
        const Playback& run = played.run;
        const playlog::Wave& wave = played.wave;
        ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
        EXPECT_TRUE(run.of("error").empty()) << lastLines(run);
        // The picture shown first, and the first new one after each seek.
        const std::vector<double> times = probeFrameTimesMs(file);
        const std::vector<Frame> loaded = framesOf(run);
        const auto first
            = std::find_if(loaded.begin(), loaded.end(), [](const Frame& f) { return f.shown > 0; });
        ASSERT_NE(first, loaded.end());
        EXPECT_EQ(first->shownMs, 0u);
        const long resumed = run.find("result", 2, "resume");
        ASSERT_GE(resumed, 0);
        EXPECT_LT(first->wallUs, std::stoll(run.lines[size_t(resumed)][1]));
        size_t from = 0;
        for (const double target : { 200.0, 0.0 }) {
            const long seek = run.find("result", 2, "seek", from);
            ASSERT_GE(seek, 0);
            // Pictures shown until the seek was asked for; the landing shows one more.
            uint64_t shownBefore = 0;
            for (const Frame& frame : framesOf(run, from)) {
                if (frame.wallUs <= std::stoll(run.lines[size_t(seek)][1]))
                    shownBefore = frame.shown;
            }
            from = size_t(seek) + 1;
            const std::vector<Frame> after = framesOf(run, from);
            const auto landed = std::find_if(
                after.begin(), after.end(), [&](const Frame& f) { return f.shown > shownBefore; });
            ASSERT_NE(landed, after.end()) << target;
            EXPECT_EQ(landed->shownMs, uint64_t(*std::lower_bound(times.begin(), times.end(), target)));
        }
        // Every flash after the first (shown before Space) with its beep.
        ASSERT_GT(wave.rate, 0);
        const std::vector<playlog::Flash> flashes = playlog::pictureAgainstSound(run, wave, 0);
        const double frameMs = 1000.0 / 30.0;
        for (size_t k = 1; k < flashes.size(); ++k) {
            const playlog::Flash& flash = flashes[k];
            const double excuse
                = (flash.stallMs > frameMs ? flash.stallMs : 0.0) + std::min(flash.drawMs, frameMs);
            std::printf(
                "[ a/v      ] %s: flash at %llu ms: picture %+.1f ms from its sound, excused %.1f ms\n", name,
                static_cast<unsigned long long>(flash.flashMs), flash.offsetMs, excuse);
            EXPECT_LE(std::fabs(flash.offsetMs), 4 * frameMs + excuse);
        }
    }
}

// A head turn picks the alternate track made for the new view; the group switches at that track's
// next sync sample and the renderers take the new metadata once.
TEST(VexoPlay, AlternateTracksFollowTheView)
{
    const std::string file = movie("cube_MRC.mp4");
    const Playback run = play("load " + file + "; play; wait playing; yaw 90; wait eof 30000; quit");
    ASSERT_EQ(run.exitCode, 0) << run.errors << lastLines(run);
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
    const std::vector<Frame> frames = framesOf(run);
    const auto drawn = std::find_if(
        frames.begin(), frames.end(), [&](const Frame& frame) { return int64_t(frame.shownMs) * 1000 >= fromUs; });
    ASSERT_NE(drawn, frames.end());
    EXPECT_EQ(atUs, int64_t(drawn->shownMs) * 1000);
    const std::vector<double> sync = probeFrameTimesMs(file, 3, true);
    EXPECT_NE(std::find(sync.begin(), sync.end(), double(fromUs) / 1000.0), sync.end()) << fromUs;
    EXPECT_GT(fromUs, 0);
}

} // namespace
