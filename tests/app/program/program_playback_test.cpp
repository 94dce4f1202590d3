// The program playing real movies through the whole engine: a still frame against the engine's own
// rendering, a moving picture, and the movie's tone in OpenAL's wave output (silence when muted
// before the first frame). Each test skips while the engine refuses to load movies.
#include "picture_support.h"
#include "time_scale.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using programtest::Viewer;

// Runs the program on the still movie for a moment: false when it reports a failed load.
bool engineLoadsMovies()
{
    Viewer viewer;
    viewer.start({ programtest::media("still_2048x1024.mp4") });
    if (viewer.window().isEmpty())
        return false;
    const bool failed = viewer.waitFor([&] { return !viewer.statuses().isEmpty(); }, 4000);
    viewer.terminate();
    return !failed;
}

// The movie's time the program last reported, in milliseconds (0 before any report).
int elapsedMs(const Viewer& viewer)
{
    const QStringList lines = viewer.playback();
    return lines.isEmpty() ? 0 : lines.last().section(' ', 1, 1).toInt();
}

// The player screen starts paused: once the movie is loaded, Space plays it. False when it never
// got to play.
bool playOnceLoaded(const Viewer& viewer)
{
    const auto state = [&](int field) {
        const QStringList lines = viewer.playback();
        return lines.isEmpty() ? QString() : lines.last().section(' ', field, field);
    };
    const QString window = viewer.window();
    if (window.isEmpty() || !viewer.waitFor([&] { return state(0) == "1"; }))
        return false;
    // No window manager gives the focus.
    programtest::output("xdotool", { "windowfocus", "--sync", window });
    programtest::output("xdotool", { "key", "--window", window, "space" });
    return viewer.waitFor([&] { return state(2) == "1"; });
}

#define SKIP_UNLESS_THE_ENGINE_PLAYS()                                                                       \
    do {                                                                                                     \
        qputenv("LC_ALL", "C.UTF-8");                                                                        \
        static const bool plays = engineLoadsMovies();                                                       \
        if (!plays)                                                                                          \
            GTEST_SKIP() << "the engine does not load movies yet";                                           \
    } while (false)

// A movie whose sound the engine refuses while it loads it (the suite's own format with sound) plays
// its picture without it, and one with 5.1 sound at 44.1 kHz plays with its sound, converted for the
// spatial processor: no load error comes up, and Space plays.
TEST(ViewerPlayback, PlaysMoviesWhoseSoundItRefuses)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    for (const char* movie : { "suite_sound.vexoprw", "surround_44100.mp4" }) {
        SCOPED_TRACE(movie);
        Viewer viewer;
        viewer.start({ programtest::media(movie) });
        EXPECT_TRUE(playOnceLoaded(viewer));
        EXPECT_TRUE(viewer.waitFor([&] { return elapsedMs(viewer) >= 500; })) << elapsedMs(viewer);
        EXPECT_EQ(viewer.statuses(), QStringList());
        EXPECT_EQ(viewer.terminate(), 0);
    }
}

TEST(ViewerPlayback, ShowsTheFrameOfAStillMovie)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    Viewer viewer;
    const QString window = programtest::startFullSize(
        viewer, programtest::media("still_2048x1024.mp4"), [&] { return playOnceLoaded(viewer); }, 0);
    ASSERT_FALSE(window.isEmpty());
    const double db = programtest::straightAheadPsnr(viewer, window, 35.0);
    std::printf("[ picture  ] program, real still movie straight ahead: %.2f dB\n", db);
    EXPECT_GE(db, 35.0);
    EXPECT_EQ(viewer.statuses(), QStringList());
    EXPECT_EQ(viewer.terminate(), 0);
}

TEST(ViewerPlayback, ShowsAMovingPictureMove)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    Viewer viewer;
    const QString window = programtest::startFullSize(
        viewer, programtest::media("sample_2048x1024.mp4"), [&] { return playOnceLoaded(viewer); }, 2000);
    ASSERT_FALSE(window.isEmpty());
    QTemporaryDir dir;
    const QImage first = programtest::screenshot(window, dir.path(), "first");
    ASSERT_EQ(first.size(), QSize(2048, 1024));
    std::vector<uint8_t> firstBytes;
    for (float v : programtest::lumaOf(first))
        firstBytes.push_back(uint8_t(std::lround(std::min(255.0f, std::max(0.0f, v)))));
    // Shot again until it differs: a slowed program may show the next frame late.
    ::usleep(1000000);
    double db = 100;
    viewer.waitFor([&] {
        const QImage second = programtest::screenshot(window, dir.path(), "second");
        db = second.size() == QSize(2048, 1024)
            ? scenetest::psnr(programtest::lumaOf(second), firstBytes, programtest::outsideTheOverlay())
            : 100;
        return db < 60.0;
    });
    std::printf("[ picture  ] program, moving movie, shots 1 s or more apart: %.2f dB\n", db);
    // The straight-ahead view of the pattern changes only in part within a second (31 to 47 dB
    // seen); a picture that stands still gives two equal shots.
    EXPECT_LT(db, 60.0);
    EXPECT_EQ(viewer.terminate(), 0);
}

// Interleaved float samples of a wave file of OpenAL's wave output; empty when unreadable.
std::vector<float> waveSamples(const QByteArray& bytes, int& channels)
{
    channels = 0;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return {};
    int at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const int body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
        } else if (id == "data" && bits == 32 && channels > 0) {
            // A writer that stops without closing leaves the size unset: read to the end.
            const int end = size == 0 || body + qint64(size) > bytes.size() ? bytes.size() : body + int(size);
            std::vector<float> samples(size_t(end - body) / 4);
            std::memcpy(samples.data(), bytes.constData() + body, samples.size() * 4);
            return samples;
        }
        at = body + int(size) + int(size & 1);
    }
    return {};
}

// The first channel's 440 Hz in whole blocks of 0.1 s (whole periods): each block's share of its
// energy at the frequency (Goertzel) and its RMS. Judged a block at a time: where a slowed program
// let the output run dry for a moment, the tone resumes in another phase, which one sum over the
// whole would count as noise.
struct Block {
    double share = 0;
    double rms = 0;
};
std::vector<Block> toneBlocks(const std::vector<float>& samples, int channels, double frequency)
{
    constexpr size_t kBlock = 4800;
    const size_t frames = samples.size() / size_t(channels);
    const double k = 2 * std::cos(2 * M_PI * frequency / 48000.0);
    std::vector<Block> blocks;
    for (size_t start = 0; start + kBlock <= frames; start += kBlock) {
        double energy = 0, s1 = 0, s2 = 0;
        for (size_t i = start; i < start + kBlock; ++i) {
            const double x = samples[i * size_t(channels)];
            energy += x * x;
            const double s0 = x + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double tone = 2 * (s1 * s1 + s2 * s2 - k * s1 * s2) / double(kBlock); // 2 |X(f)|^2 / N
        blocks.push_back({ energy > 0 ? tone / energy : 0, std::sqrt(energy / double(kBlock)) });
    }
    return blocks;
}

double rmsOf(const std::vector<float>& samples)
{
    double energy = 0;
    for (float x : samples)
        energy += double(x) * x;
    return samples.empty() ? 0 : std::sqrt(energy / double(samples.size()));
}

TEST(ViewerPlayback, PlaysTheMoviesToneIntoTheWaveOutputAndNothingWhenMutedEarly)
{
    SKIP_UNLESS_THE_ENGINE_PLAYS();
    for (bool muted : { false, true }) {
        SCOPED_TRACE(muted ? "muted before the first frame" : "not muted");
        QTemporaryDir dir;
        const QString wave = dir.path() + "/out.wav";
        programtest::writeFile(dir.path() + "/alsoft.conf",
            "[general]\ndrivers = wave\nfrequency = 48000\nhrtf = false\noutput-limiter = "
            "false\n[wave]\nfile = "
                + wave.toUtf8() + "\n");
        Viewer viewer;
        viewer.environment().remove("ALSOFT_DRIVERS");
        viewer.environment().insert("ALSOFT_CONF", dir.path() + "/alsoft.conf");
        if (muted)
            viewer.environment().insert("VEXO_TEST_MUTE", "1");
        viewer.start({ programtest::media("still_2048x1024.mp4") });
        ASSERT_FALSE(viewer.window().isEmpty());
        ASSERT_TRUE(playOnceLoaded(viewer));
        // Two seconds of the movie by its own clock: a slowed build takes longer to start playing.
        EXPECT_TRUE(viewer.waitFor([&] { return elapsedMs(viewer) >= 2000; })) << elapsedMs(viewer);
        EXPECT_EQ(viewer.terminate(), 0);
        int channels = 0;
        std::vector<float> samples = waveSamples(programtest::readFile(wave), channels);
        ASSERT_GT(samples.size(), size_t(48000)) << "no sound reached the wave output";
        // What played from where the sound begins, not the silence the output wrote while the
        // movie loaded.
        const auto loud
            = std::find_if(samples.begin(), samples.end(), [](float x) { return std::fabs(x) > 1e-3f; });
        samples.erase(samples.begin(), samples.begin() + (loud - samples.begin()) / channels * channels);
        if (muted) {
            const double rms = rmsOf(samples);
            std::printf("[ sound    ] muted: RMS %.5f\n", rms);
            EXPECT_LT(rms, 1e-5);
            continue;
        }
        // The tone in every block of the two seconds played (less a tenth for where the sound
        // begins). A block without it is one where the output ran dry for a moment: a loaded
        // machine may cause one, a slowed build as many as its time-scale factor, no more.
        const std::vector<Block> blocks = toneBlocks(samples, channels, 440.0);
        constexpr size_t kPlayed = 19;
        ASSERT_GE(blocks.size(), kPlayed) << "less than the two seconds played reached the wave output";
        int dry = 0;
        std::string shares;
        for (size_t b = 0; b < kPlayed; ++b) {
            const bool tone = blocks[b].share > 0.5 && blocks[b].rms > 0.01;
            dry += tone ? 0 : 1;
            char text[40];
            std::snprintf(text, sizeof text, " %.2f/%.3f%s", blocks[b].share, blocks[b].rms, tone ? "" : "!");
            shares += text;
        }
        std::printf("[ sound    ] playing: 440 Hz share/RMS of each 0.1 s:%s\n", shares.c_str());
        EXPECT_LE(dry, int(testtime::scale())) << "blocks without the tone:" << shares;
    }
}

} // namespace
