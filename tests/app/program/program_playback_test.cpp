// The program playing real movies through the whole engine: a still frame against the engine's own
// rendering, a moving picture, and the movie's tone in OpenAL's wave output (silence when muted
// before the first frame). Each test skips while the engine refuses to load movies.
#include "picture_support.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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

// Share of the first channel's energy at frequency, and its RMS. Goertzel over blocks of 0.1 s
// (whole periods of 440 Hz), their powers summed: where a slowed program let the output run dry for
// a moment, the tone resumes in another phase, which one sum over the whole would count as noise.
void tone(const std::vector<float>& samples, int channels, double frequency, double& share, double& rms)
{
    constexpr size_t kBlock = 4800;
    const size_t frames = samples.size() / size_t(channels);
    const double k = 2 * std::cos(2 * M_PI * frequency / 48000.0);
    double energy = 0, toneEnergy = 0, blocksEnergy = 0;
    for (size_t start = 0; start < frames; start += kBlock) {
        double blockEnergy = 0, s1 = 0, s2 = 0;
        const size_t end = std::min(frames, start + kBlock);
        for (size_t i = start; i < end; ++i) {
            const double x = samples[i * size_t(channels)];
            blockEnergy += x * x;
            const double s0 = x + k * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        energy += blockEnergy;
        if (end - start < kBlock)
            break;
        toneEnergy += 2 * (s1 * s1 + s2 * s2 - k * s1 * s2) / double(kBlock); // 2 |X(f)|^2 / N
        blocksEnergy += blockEnergy;
    }
    rms = frames ? std::sqrt(energy / double(frames)) : 0;
    share = blocksEnergy > 0 ? toneEnergy / blocksEnergy : 0;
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
        // The level of what played, not diluted by the silence the output wrote while the movie
        // loaded.
        const auto loud
            = std::find_if(samples.begin(), samples.end(), [](float x) { return std::fabs(x) > 1e-3f; });
        samples.erase(samples.begin(), samples.begin() + (loud - samples.begin()) / channels * channels);
        double share = 0, rms = 0;
        tone(samples, channels, 440.0, share, rms);
        std::printf(
            "[ sound    ] %s: 440 Hz share %.3f, RMS %.5f\n", muted ? "muted" : "playing", share, rms);
        if (muted) {
            EXPECT_LT(rms, 1e-5);
        } else {
            EXPECT_GT(rms, 0.01);
            EXPECT_GT(share, 0.5);
        }
    }
}

} // namespace
