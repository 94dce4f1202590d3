// MIDI control over a private JACK server (dummy driver, 48 kHz, 64-frame periods), sender in
// this process:
//  1. chase at 24, 25, 29.97 and 30 fps, 20 starts, jumps and stops each: start latency after the
//     first whole cycle (goal: 2 frames at most), pause delay after the last piece 7 (goal:
//     500 +- 20 ms), and the error of machine-control locates converted with the controller's
//     frame rate (goal: within 1 frame);
//  2. 10,000 quarter frames at 480 per second: send to arrival on the main thread, beside send
//     to callback of a bare RtMidiIn on the same port; medians, 99th percentiles and their ratio.
// The dummy server loses a message when a client misses its cycle on a busy machine: times are
// taken from the cycles that arrived whole, and losses are counted.
#include <viewer/MidiController.h>

#include "monotonic.h"
#include "mtc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Runs the event loop, idle between events as the viewer's is, until done() or the time-out.
template <typename Done> bool spinUntil(Done done, int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(2);
    if (!done())
        loop.exec();
    return done();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * (v.size() - 1) + 0.5))];
}

// Milliseconds of a label as the controller reads it: seconds plus frames over the rate (at
// 29.97, drop-frame labels run up to two frames ahead within ten minutes and drift further).
double labelMs(const mtc::Label& l, double rate)
{
    return (l.hours * 3600 + l.minutes * 60 + l.seconds + l.frames / rate) * 1000.0;
}

// Real time of a drop-frame label, as the stand-in player screen converts it: the labels skipped
// before it are not frames.
double dropFrameMs(const mtc::Label& l)
{
    const int minutes = l.hours * 60 + l.minutes;
    const int64_t frames = (int64_t(l.hours) * 3600 + l.minutes * 60 + l.seconds) * 30 + l.frames
        - 2 * (minutes - minutes / 10);
    return frames * 1000.0 / mtc::framesPerSecond(2);
}

struct Sent {
    std::vector<unsigned char> bytes;
    int64_t ns;
};

// One run of whole cycles: every message, and per cycle its frame count.
struct Run {
    int rateCode = 0;
    int64_t firstFrame = 0;
    std::vector<Sent> messages;
    int cycles() const { return int(messages.size() / 8); }
    int64_t frameOf(int cycle) const { return firstFrame + 2 * cycle; }
    int64_t pieceSeven(int cycle) const { return messages[cycle * 8 + 7].ns; }
    // The cycle whose label the controller reported, or -1.
    int cycleOfLabel(const std::vector<int>& args) const
    {
        for (int c = 0; c < cycles(); ++c) {
            const mtc::Label l = mtc::labelOf(frameOf(c), rateCode);
            if (args == std::vector<int> { l.hours, l.minutes, l.seconds, l.frames, 0 })
                return c;
        }
        return -1;
    }
    // The cycle a time-code position came from (its label plus the time since piece 0), or -1.
    int cycleOfPosition(double position) const
    {
        const double rate
            = rateCode == 2 ? 29.97 : mtc::framesPerSecond(rateCode); // as the controller has it
        int best = -1;
        for (int c = 0; c < cycles(); ++c)
            if (labelMs(mtc::labelOf(frameOf(c), rateCode), rate) <= position + 0.01)
                best = c;
        return best;
    }
};

class Sender {
public:
    Sender()
        : m_mtc(RtMidi::UNIX_JACK, "bench-sender")
        , m_mmc(RtMidi::UNIX_JACK, "bench-sender")
    {
        m_mtc.openVirtualPort("mtc");
        m_mmc.openVirtualPort("mmc");
    }
    int64_t send(RtMidiOut& out, std::vector<unsigned char> m)
    {
        const int64_t stamp = monotonicNs();
        out.sendMessage(&m);
        return stamp;
    }
    // `cycles` whole cycles from `frame`, `speed` times real time.
    void mtc(int rateCode, int64_t frame, int cycles, double speed, Run* run)
    {
        run->rateCode = rateCode;
        run->firstFrame = frame;
        run->messages.reserve(run->messages.size() + 8 * cycles);
        const double periodNs = 1e9 / (4.0 * mtc::framesPerSecond(rateCode) * speed);
        const int64_t start = monotonicNs() + 1000000;
        int64_t n = 0;
        for (int c = 0; c < cycles; ++c, frame += 2) {
            for (const auto& m : mtc::quarterFrames(mtc::labelOf(frame, rateCode), rateCode)) {
                sleepUntilNs(start + int64_t(n++ * periodNs));
                run->messages.push_back({ m, send(m_mtc, m) });
            }
        }
    }
    RtMidiOut& mmcPort() { return m_mmc; }

private:
    RtMidiOut m_mtc, m_mmc;
};

// Every signal of the controller that the chase uses, stamped on the main thread.
struct Arrivals {
    struct Event {
        char name;
        std::vector<int> args;
        double position;
        int64_t ns;
    };
    std::vector<Event> events;
    std::vector<const Event*> all(char name) const
    {
        std::vector<const Event*> out;
        for (const Event& e : events)
            if (e.name == name)
                out.push_back(&e);
        return out;
    }
};

struct ChaseStats {
    std::vector<double> startFrames, pauseMs, jumpMs, locateFrames, locatePlainFrames;
    int lateStarts = 0, failed = 0;
};

void chase(Sender& sender, MidiController& controller, Arrivals& arrivals, int rateCode, ChaseStats* stats)
{
    const double fps = mtc::framesPerSecond(rateCode);
    const double frameMs = 1000.0 / fps;
    const int64_t day = int64_t(fps * 3600 * 23);
    for (int i = 0; i < 20; ++i) {
        // Starts spread over a day, so drop-frame labels fall anywhere in their blocks.
        const int64_t start = (int64_t(i) * 7919 * 61 + 1234) % day / 2 * 2;
        Run run, jumped;
        std::atomic<bool> done { false };
        arrivals.events.clear();
        std::thread t([&] {
            sender.mtc(rateCode, start, 4, 1.0, &run);
            sender.mtc(rateCode, start + int64_t(fps * 10) / 2 * 2, 4, 1.0, &jumped);
            done = true;
        });
        spinUntil([&] { return done && !arrivals.all('p').empty() && !arrivals.all('z').empty(); }, 5000);
        t.join();
        const auto locates = arrivals.all('l'), plays = arrivals.all('p'), pauses = arrivals.all('z'),
                   codes = arrivals.all('t');
        const int startCycle = locates.empty() ? -1 : run.cycleOfLabel(locates[0]->args);
        const int jumpCycle = locates.size() < 2 ? -1 : jumped.cycleOfLabel(locates[1]->args);
        const int lastCycle = codes.empty() ? -1 : jumped.cycleOfPosition(codes.back()->position);
        if (locates.size() != 2 || plays.size() != 1 || pauses.size() != 1 || startCycle < 0 || jumpCycle < 0
            || lastCycle < 0) {
            ++stats->failed;
            continue;
        }
        stats->lateStarts += startCycle > 0;
        stats->startFrames.push_back((plays[0]->ns - run.pieceSeven(startCycle)) / 1e6 / frameMs);
        stats->jumpMs.push_back((locates[1]->ns - jumped.pieceSeven(jumpCycle)) / 1e6);
        stats->pauseMs.push_back((pauses[0]->ns - jumped.pieceSeven(lastCycle)) / 1e6);

        // A machine-control locate to a frame, converted as the player screen does.
        const int64_t target = (start * 3 + 777) % day;
        const mtc::Label l = mtc::labelOf(target, rateCode);
        arrivals.events.clear();
        sender.send(sender.mmcPort(),
            { 0xF0, 0x7F, 0x01, 0x06, 0x44, 0x06, 0x01, static_cast<unsigned char>(rateCode << 5 | l.hours),
                static_cast<unsigned char>(l.minutes), static_cast<unsigned char>(l.seconds),
                static_cast<unsigned char>(l.frames), 0x00, 0xF7 });
        if (!spinUntil([&] { return !arrivals.all('l').empty(); }, 1000)) {
            ++stats->failed;
            continue;
        }
        const auto& a = arrivals.all('l')[0]->args;
        const mtc::Label got { a[0], a[1], a[2], a[3] };
        const double trueMs = target * frameMs;
        // As the stand-in screen converts (dropped labels counted at 29.97), and plainly.
        const double standInMs
            = controller.frameRate() == 29.97 ? dropFrameMs(got) : labelMs(got, controller.frameRate());
        stats->locateFrames.push_back((standInMs - trueMs) / frameMs);
        stats->locatePlainFrames.push_back((labelMs(got, controller.frameRate()) - trueMs) / frameMs);
    }
}

double maxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

// Stamps each queued call that reaches the controller on the main thread: one per message.
class MetaCallStamper : public QObject {
public:
    explicit MetaCallStamper(QObject* target)
        : m_target(target)
    {
        stamps.reserve(12000);
    }
    std::vector<int64_t> stamps;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target && event->type() == QEvent::MetaCall)
            stamps.push_back(monotonicNs());
        return false;
    }

private:
    QObject* m_target;
};

struct BareInput {
    std::vector<std::pair<std::vector<unsigned char>, int64_t>> got;
    std::atomic<size_t> count { 0 };
};

void bareCallback(double, std::vector<unsigned char>* m, void* user)
{
    auto* in = static_cast<BareInput*>(user);
    const int64_t stamp = monotonicNs();
    const size_t i = in->count.load();
    if (i < in->got.size()) {
        in->got[i] = { *m, stamp };
        in->count.store(i + 1);
    }
}

void latency(Sender& sender, MidiController& controller, Arrivals& arrivals, QCoreApplication& app)
{
    BareInput bare;
    bare.got.resize(12000);
    RtMidiIn bareIn(RtMidi::UNIX_JACK, "bench-bare");
    bareIn.setCallback(&bareCallback, &bare);
    bareIn.ignoreTypes(false, false, false);
    for (unsigned int p = 0; p < bareIn.getPortCount(); ++p)
        if (bareIn.getPortName(p).find(":mtc") != std::string::npos)
            bareIn.openPort(p, "bare");
    MetaCallStamper stamper(&controller);
    app.installEventFilter(&stamper);
    arrivals.events.clear();
    spinUntil([] { return false; }, 100);

    Run run;
    std::atomic<bool> done { false };
    std::thread t([&] {
        sender.mtc(3, 30 * 60, 1250, 4.0, &run);
        done = true;
    });
    spinUntil([&] { return done.load(); }, 60000);
    spinUntil([] { return false; }, 300);
    t.join();
    app.removeEventFilter(&stamper);

    // Bare callback: whole cycles found in what arrived, placed by the label they carry.
    std::vector<double> bareMs;
    const size_t got = bare.count.load();
    for (size_t r = 0; r + 8 <= got; ++r) {
        quint32 a = 0;
        bool whole = true;
        for (int k = 0; k < 8 && whole; ++k) {
            const auto& m = bare.got[r + k].first;
            whole = m.size() == 2 && m[0] == 0xF1 && (m[1] >> 4) == k;
            a |= quint32(m.size() == 2 ? m[1] & 0x0F : 0) << (4 * k);
        }
        if (!whole)
            continue;
        const int64_t frame
            = ((a >> 24 & 0x1F) * 3600 + (a >> 16 & 0x3F) * 60 + (a >> 8 & 0x3F)) * 30 + (a & 0x1F);
        const int64_t c = (frame - run.firstFrame) / 2;
        if (c < 0 || c >= run.cycles())
            continue;
        for (int k = 0; k < 8; ++k)
            bareMs.push_back((bare.got[r + k].second - run.messages[c * 8 + k].ns) / 1e6);
        r += 7;
    }
    // Main thread: a decoded time code means its cycle's eight pieces were the last eight calls.
    std::vector<double> mainMs, codeMs;
    const auto codes = arrivals.all('t');
    for (const auto* code : codes) {
        const int c = run.cycleOfPosition(code->position);
        const auto last = std::upper_bound(stamper.stamps.begin(), stamper.stamps.end(), code->ns);
        if (c < 0 || last - stamper.stamps.begin() < 8)
            continue;
        for (int k = 0; k < 8; ++k)
            mainMs.push_back((*(last - 8 + k) - run.messages[c * 8 + k].ns) / 1e6);
        codeMs.push_back((code->ns - run.pieceSeven(c)) / 1e6);
    }
    std::printf(
        "latency: %zu quarter frames at 480/s; received by the bare input %zu, by the main thread %zu;"
        " %zu of %d cycles decoded\n",
        run.messages.size(), bare.count.load(), stamper.stamps.size(), codes.size(), run.cycles());
    std::printf("  send to bare callback  median %.3f ms, p99 %.3f ms (%zu messages)\n",
        percentile(bareMs, 0.5), percentile(bareMs, 0.99), bareMs.size());
    std::printf("  send to main thread    median %.3f ms, p99 %.3f ms (%zu messages of whole cycles)\n",
        percentile(mainMs, 0.5), percentile(mainMs, 0.99), mainMs.size());
    std::printf("  piece 7 to timecode    median %.3f ms, p99 %.3f ms\n", percentile(codeMs, 0.5),
        percentile(codeMs, 0.99));
    std::printf("  ratio main thread / bare callback at the median %.3f (goal <= 1.1), at p99 %.3f\n",
        percentile(mainMs, 0.5) / percentile(bareMs, 0.5),
        percentile(mainMs, 0.99) / percentile(bareMs, 0.99));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    const QString server = QStringLiteral("vexo-bench-%1").arg(QCoreApplication::applicationPid());
    QProcess jackd;
    jackd.setStandardOutputFile(QProcess::nullDevice());
    jackd.setStandardErrorFile(QProcess::nullDevice());
    jackd.start(
        QStringLiteral("jackd"), { "-n", server, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "64" });
    if (!jackd.waitForStarted(5000)
        || QProcess::execute(QStringLiteral("jack_wait"), { "-s", server, "-w", "-t", "10" }) != 0) {
        std::fprintf(stderr, "jackd did not start\n");
        return 1;
    }
    qputenv("JACK_DEFAULT_SERVER", server.toUtf8());
    int status = 0;
    {
        Sender sender;
        MidiController controller(1);
        Arrivals arrivals;
        QObject::connect(&controller, &MidiController::play, [&] {
            arrivals.events.push_back({ 'p', {}, 0, monotonicNs() });
        });
        QObject::connect(&controller, &MidiController::pause, [&] {
            arrivals.events.push_back({ 'z', {}, 0, monotonicNs() });
        });
        QObject::connect(&controller, &MidiController::locate, [&](int h, int m, int s, int f, int ff) {
            arrivals.events.push_back({ 'l', { h, m, s, f, ff }, 0, monotonicNs() });
        });
        QObject::connect(&controller, &MidiController::timecode, [&](double position) {
            arrivals.events.push_back({ 't', {}, position, monotonicNs() });
        });
        if (controller.inputCount() != 2) {
            std::fprintf(stderr, "controller opened %d inputs, not 2\n", controller.inputCount());
            status = 1;
        }
        spinUntil([] { return false; }, 100);

        std::printf("chase: 20 starts, jumps of 10 s and stops per rate\n");
        for (int rateCode : { 0, 1, 2, 3 }) {
            ChaseStats s;
            chase(sender, controller, arrivals, rateCode, &s);
            std::printf(
                "  %5.2f fps: start %.3f frames after the first whole cycle (median; max %.3f, goal <= 2),"
                " %d of 20 a cycle late; pause %.1f ms after the last piece 7 (median; %.1f..%.1f, goal"
                " 480..520); jump located %.2f ms after its cycle; MMC locate error max %.2f frames as the"
                " stand-in screen converts (goal <= 1)",
                mtc::framesPerSecond(rateCode), percentile(s.startFrames, 0.5),
                percentile(s.startFrames, 1.0), s.lateStarts, percentile(s.pauseMs, 0.5),
                percentile(s.pauseMs, 0.0), percentile(s.pauseMs, 1.0), percentile(s.jumpMs, 0.5),
                maxAbs(s.locateFrames));
            if (rateCode == 2)
                std::printf(", %.2f as seconds + frames / rate", maxAbs(s.locatePlainFrames));
            std::printf("; runs failed %d\n", s.failed);
        }
        latency(sender, controller, arrivals, app);
    }
    jackd.terminate();
    jackd.waitForFinished(5000);
    return status;
}
