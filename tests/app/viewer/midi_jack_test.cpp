// The controller against real MIDI over the test run's JACK server: a sender program plays
// scripted time code and machine-control commands on two ports opened before the controller.
// Counts and order are checked exactly; times loosely (the benchmark measures them).
#include <viewer/MidiController.h>

#include "monotonic.h"
#include "mtc.h"
#include "qt_test_app.h"
#include "stand_in_screen.h"
#include "time_scale.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the sender and keeps the Qt event loop turning while it waits for its answers.
class Sender {
public:
    Sender()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VEXO_MIDI_SENDER), QStringList());
    }
    ~Sender()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool ready() { return reply(10000) == QStringList { QStringLiteral("ready") }; }
    void write(const QString& line) { m_process.write(line.toUtf8() + '\n'); }
    // The next answer's words, or nothing after the time-out (stretched).
    QStringList reply(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < testtime::ms(timeoutMs))
            QTest::qWait(2);
        return QString::fromUtf8(m_process.readLine()).trimmed().split(' ');
    }

private:
    QProcess m_process;
};

struct Event {
    QString name;
    QList<int> args;
    int64_t ns;
};

// Every signal of the controller, stamped on arrival on the main thread.
class Recorder {
public:
    explicit Recorder(MidiController& c)
    {
        auto simple = [this, &c](void (MidiController::*signal)(), const char* name) {
            QObject::connect(&c, signal, [this, name] { events.push_back({ name, {}, monotonicNs() }); });
        };
        simple(&MidiController::play, "play");
        simple(&MidiController::pause, "pause");
        simple(&MidiController::stop, "stop");
        simple(&MidiController::forward, "forward");
        simple(&MidiController::rewind, "rewind");
        QObject::connect(
            &c, &MidiController::timecode, [this](double) { timecodes.push_back(monotonicNs()); });
        QObject::connect(&c, &MidiController::locate, [this](int hr, int mn, int sc, int fr, int ff) {
            events.push_back({ "locate", { hr, mn, sc, fr, ff }, monotonicNs() });
        });
    }
    QStringList names() const
    {
        QStringList out;
        for (const Event& e : events)
            out << e.name;
        return out;
    }
    const Event* find(const char* name) const
    {
        for (const Event& e : events)
            if (e.name == QLatin1String(name))
                return &e;
        return nullptr;
    }
    bool waitFor(const char* name, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!find(name) && timer.elapsed() < testtime::ms(timeoutMs))
            QTest::qWait(2);
        return find(name) != nullptr;
    }

    std::vector<Event> events;
    std::vector<int64_t> timecodes; // arrival of each decoded time code
};

QList<int> labelArgs(const mtc::Label& l)
{
    return { l.hours, l.minutes, l.seconds, l.frames, 0 };
}

class MidiOverJack : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        if (qEnvironmentVariableIsEmpty("JACK_DEFAULT_SERVER"))
            GTEST_SKIP() << "no JACK server (run through ctest)";
        sender = std::make_unique<Sender>();
        ASSERT_TRUE(sender->ready());
        controller = std::make_unique<MidiController>(1);
        ASSERT_EQ(controller->inputCount(), 2);
        recorder = std::make_unique<Recorder>(*controller);
        // JACK connects the ports in its next cycles, and a new client's first cycles are slow
        // enough to be skipped: stop commands run the whole path on each port until one is heard
        // (a slowed build takes a second or more), then machine-control responses, which the
        // controller only logs.
        for (const char* port : { "a", "b" }) {
            QElapsedTimer timer;
            timer.start();
            while (!recorder->find("stop") && timer.elapsed() < testtime::ms(5000)) {
                sender->write(QStringLiteral("mmc %1 F0 7F 01 06 01 F7").arg(port));
                ASSERT_EQ(sender->reply().size(), 2);
                QTest::qWait(20);
            }
            ASSERT_TRUE(recorder->find("stop")) << "nothing heard on port " << port;
            QTest::qWait(testtime::ms(100));
            recorder->events.clear();
        }
        for (int i = 0; i < 10; ++i) {
            for (const char* port : { "a", "b" }) {
                sender->write(QStringLiteral("mmc %1 F0 7F 01 07 01 F7").arg(port));
                ASSERT_EQ(sender->reply().size(), 2);
            }
            QTest::qWait(10);
        }
        QTest::qWait(50);
        ASSERT_TRUE(recorder->events.empty());
    }

    std::unique_ptr<Sender> sender;
    std::unique_ptr<MidiController> controller;
    std::unique_ptr<Recorder> recorder;
};

// The locate of a start: the first whole cycle's label, or the next one's if JACK lost a message.
void expectStartLocate(const Event& locate, int rateCode, int64_t firstWholeFrame)
{
    const QList<int> first = labelArgs(mtc::labelOf(firstWholeFrame, rateCode));
    const QList<int> second = labelArgs(mtc::labelOf(firstWholeFrame + 2, rateCode));
    QStringList got;
    for (int a : locate.args)
        got << QString::number(a);
    EXPECT_TRUE(locate.args == first || locate.args == second)
        << "located to " << got.join(':').toStdString();
}

TEST_F(MidiOverJack, TimeCodeChaseAt25And2997)
{
    struct Case {
        const char* label;
        int rateCode;
        int64_t start, restart, jump; // frame counts
    };
    // 29.97 labels are drop-frame; the start lies late in a ten-minute block, where dropped labels
    // put the label two frames ahead of real time.
    const Case cases[] = {
        { "25 fps", 1, 25 * 3723 + 12, 25 * 100 + 3, 25 * 400 },
        { "29.97 fps", 2, 17982 * 2 + 1798 * 9 + 600, 17982 * 3 + 301, 17982 * 5 + 900 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StandInScreen screen(controller.get());
        ASSERT_TRUE(screen.loaded()) << screen.errors().toStdString();
        const double frameMs = 1000.0 / mtc::framesPerSecond(c.rateCode);
        recorder->events.clear();
        recorder->timecodes.clear();

        // Start, then stop after a piece 7.
        sender->write(QStringLiteral("mtc a %1 %2 6 0").arg(c.rateCode).arg(c.start));
        const QStringList run = sender->reply();
        ASSERT_EQ(run.size(), 4) << run.join(' ').toStdString();
        ASSERT_TRUE(recorder->waitFor("pause", 2000));
        QTest::qWait(100);
        EXPECT_EQ(recorder->names(), (QStringList { "locate", "play", "pause" }));
        expectStartLocate(*recorder->find("locate"), c.rateCode, c.start);
        EXPECT_DOUBLE_EQ(controller->frameRate(), c.rateCode == 1 ? 25.0 : 29.97);
        // Within a frame of where the located cycle is in real time.
        const double startMs
            = (recorder->find("locate")->args == labelArgs(mtc::labelOf(c.start, c.rateCode)) ? c.start
                                                                                              : c.start + 2)
            * frameMs;
        EXPECT_NEAR(screen.seekMs(), startMs, frameMs);
        // Loose bounds: a lost cycle delays the start by one cycle; the pause is timed from the last
        // time code that arrived whole.
        ASSERT_GE(recorder->timecodes.size(), 5u);
        const double startLatencyMs = (recorder->find("play")->ns - run[2].toLongLong()) / 1e6;
        const double pauseDelayMs = (recorder->find("pause")->ns - recorder->timecodes.back()) / 1e6;
        EXPECT_LT(startLatencyMs, testtime::ms(250));
        EXPECT_GE(pauseDelayMs, 480.0);
        EXPECT_LE(pauseDelayMs, testtime::ms(600));
        std::cout << c.label << ": start latency " << startLatencyMs << " ms (first time code decoded after "
                  << (recorder->timecodes.front() - run[2].toLongLong()) / 1e6 << " ms), pause after " << pauseDelayMs
                  << " ms\n";

        // Restart in the middle of a cycle, then a jump while running, then stop.
        recorder->events.clear();
        sender->write(QStringLiteral("mtc a %1 %2 5 4").arg(c.rateCode).arg(c.restart));
        sender->write(QStringLiteral("mtc a %1 %2 5 0").arg(c.rateCode).arg(c.jump));
        ASSERT_EQ(sender->reply().size(), 4);
        ASSERT_EQ(sender->reply().size(), 4);
        ASSERT_TRUE(recorder->waitFor("pause", 2000));
        QTest::qWait(100);
        ASSERT_EQ(recorder->names(), (QStringList { "locate", "play", "locate", "pause" }));
        expectStartLocate(recorder->events[0], c.rateCode, c.restart + 2);
        expectStartLocate(recorder->events[2], c.rateCode, c.jump);
        EXPECT_NEAR(screen.seekMs(), c.jump * frameMs, 3 * frameMs); // this cycle or the next
        EXPECT_FALSE(screen.playing());
    }
}

TEST_F(MidiOverJack, MachineControlFromEveryPortOpenedAtStart)
{
    StandInScreen screen(controller.get());
    ASSERT_TRUE(screen.loaded()) << screen.errors().toStdString();
    // The dummy server drops a message now and then when a client misses its cycle: a command
    // not heard within 300 ms (stretched) is sent again.
    auto sendUntilHeard = [this](const QString& port, const QString& bytes, const char* signal) {
        const size_t before = recorder->events.size();
        for (int attempt = 0; attempt < 3; ++attempt) {
            sender->write(QStringLiteral("mmc %1 %2").arg(port, bytes));
            if (sender->reply().size() != 2)
                return false;
            QElapsedTimer timer;
            timer.start();
            while (recorder->events.size() == before && timer.elapsed() < testtime::ms(300))
                QTest::qWait(2);
            if (recorder->events.size() > before)
                return recorder->events.back().name == QLatin1String(signal);
        }
        return false;
    };
    ASSERT_TRUE(sendUntilHeard("a", "F0 7F 01 06 02 F7", "play"));
    ASSERT_TRUE(sendUntilHeard("b", "F0 7F 7F 06 44 06 01 21 02 03 04 00 F7", "locate"));
    // A port that appears after the controller started is not heard: its pause goes before a
    // stop on port a, and never arrives.
    sender->write(QStringLiteral("port c"));
    ASSERT_EQ(sender->reply(), QStringList { "port" });
    QTest::qWait(50);
    sender->write(QStringLiteral("mmc c F0 7F 01 06 09 F7"));
    ASSERT_EQ(sender->reply().size(), 2);
    QTest::qWait(20);
    ASSERT_TRUE(sendUntilHeard("a", "F0 7F 01 06 01 F7", "stop"));
    QTest::qWait(50);
    EXPECT_EQ(recorder->names(), (QStringList { "play", "locate", "stop" }));
    EXPECT_EQ(recorder->find("locate")->args, (QList<int> { 1, 2, 3, 4, 0 }));
    EXPECT_DOUBLE_EQ(controller->frameRate(), 25.0);
    EXPECT_DOUBLE_EQ(screen.seekMs(), 3723160.0);
    EXPECT_FALSE(screen.playing());
}

} // namespace
