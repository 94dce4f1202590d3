// The controller's parser fed directly: time code at the four rates, jumps, stops, broken cycles,
// machine-control commands and locates; and the controller on a machine with no MIDI at all.
#include <viewer/MidiController.h>

#include "MessageHandler.h"
#include "mtc.h"
#include "qt_test_app.h"
#include "stand_in_screen.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class MidiControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testApp();
        // No server of this name exists: the controller finds no MIDI input whatever runs here.
        qputenv("JACK_DEFAULT_SERVER", "vexo-no-such-server");
        controller = std::make_unique<MidiController>(1);
        locate = std::make_unique<QSignalSpy>(controller.get(), &MidiController::locate);
        play = std::make_unique<QSignalSpy>(controller.get(), &MidiController::play);
        pause = std::make_unique<QSignalSpy>(controller.get(), &MidiController::pause);
        timecode = std::make_unique<QSignalSpy>(controller.get(), &MidiController::timecode);
    }

    void send(std::initializer_list<int> bytes)
    {
        QVector<unsigned char> message;
        for (int b : bytes)
            message.append(static_cast<unsigned char>(b));
        controller->parseMessage(message);
    }
    void sendPieces(const mtc::Label& label, int rateCode, int from = 0, int to = 7)
    {
        const auto pieces = mtc::quarterFrames(label, rateCode);
        for (int i = from; i <= to; ++i)
            controller->parseMessage(QVector<unsigned char>(pieces[i].begin(), pieces[i].end()));
    }
    QList<int> lastLocate() const
    {
        QList<int> args;
        for (const QVariant& v : locate->last())
            args << v.toInt();
        return args;
    }
    int emitted() const { return locate->count() + play->count() + pause->count() + timecode->count(); }

    std::unique_ptr<MidiController> controller;
    std::unique_ptr<QSignalSpy> locate, play, pause, timecode;
};

TEST_F(MidiControllerTest, TimeCodeStartsWithOneLocateAndPlayAtEachRate)
{
    struct Case {
        const char* label;
        int rateCode;
        mtc::Label start;
        double frameRate;
        double positionMs; // of the label, before the time since piece 0 is added
        double seekMs; // where the label is in real time
    };
    const Case cases[] = {
        { "25 fps", 1, { 1, 2, 3, 12 }, 25.0, 3723480.0, 3723480.0 },
        { "25 fps, frame 24", 1, { 0, 0, 10, 24 }, 25.0, 10960.0, 10960.0 },
        { "24 fps", 0, { 0, 0, 10, 12 }, 24.0, 10500.0, 10500.0 },
        // Drop-frame: 17982 frames of 1001/30 ms.
        { "29.97 fps", 2, { 0, 10, 0, 0 }, 29.97, 600000.0, 599999.4 },
        { "29.97 fps, ninth minute", 2, { 1, 9, 0, 2 }, 29.97, 4140066.7334, 4140002.5333 },
        { "30 fps", 3, { 23, 59, 58, 15 }, 30.0, 86398500.0, 86398500.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        StandInScreen screen(controller.get());
        ASSERT_TRUE(screen.loaded()) << screen.errors().toStdString();

        QElapsedTimer sinceFirst;
        sinceFirst.start();
        sendPieces(c.start, c.rateCode);
        ASSERT_EQ(timecode->count(), 1);
        const double position = timecode->last().at(0).toDouble();
        EXPECT_GE(position, c.positionMs - 0.001);
        EXPECT_LE(position, c.positionMs + sinceFirst.nsecsElapsed() / 1e6 + 1.0);
        ASSERT_EQ(locate->count(), 1);
        EXPECT_EQ(lastLocate(),
            (QList<int> { c.start.hours, c.start.minutes, c.start.seconds, c.start.frames, 0 }));
        EXPECT_EQ(play->count(), 1);
        EXPECT_DOUBLE_EQ(controller->frameRate(), c.frameRate);
        // The screen converts the locate with the rate that came with it.
        EXPECT_NEAR(screen.seekMs(), c.seekMs, 0.001);
        EXPECT_TRUE(screen.playing());

        // Further cycles of running code give the position only.
        const int nominal = c.rateCode == 0 ? 24 : c.rateCode == 1 ? 25 : 30;
        mtc::Label next = c.start;
        for (int cycle = 0; cycle < 2; ++cycle) {
            next.frames += 2;
            if (next.frames >= nominal) {
                next.frames -= nominal;
                next.seconds += 1;
            }
            sendPieces(next, c.rateCode);
        }
        EXPECT_EQ(timecode->count(), 3);
        EXPECT_EQ(locate->count(), 1);
        EXPECT_EQ(play->count(), 1);
    }
}

TEST_F(MidiControllerTest, JumpInRunningCodeLocatesWithoutPlay)
{
    sendPieces({ 0, 0, 10, 0 }, 1);
    sendPieces({ 0, 0, 10, 20 }, 1); // 800 ms on: no jump
    EXPECT_EQ(locate->count(), 1);
    sendPieces({ 0, 1, 0, 0 }, 1);
    ASSERT_EQ(locate->count(), 2);
    EXPECT_EQ(lastLocate(), (QList<int> { 0, 1, 0, 0, 0 }));
    sendPieces({ 0, 0, 58, 0 }, 1); // backwards counts too
    EXPECT_EQ(locate->count(), 3);
    EXPECT_EQ(play->count(), 1);
}

// Pieces arrive every 10 ms, but the main thread is held up for longer than a jump in the middle
// of the second cycle: the positions still follow the arrivals, and no locate comes of it.
TEST_F(MidiControllerTest, ABusyMainThreadMovesNoPosition)
{
    constexpr qint64 kMs = 1000000;
    qint64 arrivalNs = MessageHandler::nowNs();
    auto sendAt = [&](const mtc::Label& label, int from, int to) {
        const auto pieces = mtc::quarterFrames(label, 1);
        for (int i = from; i <= to; ++i, arrivalNs += 10 * kMs)
            controller->parseMessage(QVector<unsigned char>(pieces[i].begin(), pieces[i].end()), arrivalNs);
    };
    sendAt({ 0, 0, 10, 0 }, 0, 7);
    sendAt({ 0, 0, 10, 2 }, 0, 3);
    QThread::msleep(1100);
    sendAt({ 0, 0, 10, 2 }, 4, 7);
    sendAt({ 0, 0, 10, 4 }, 0, 7);
    ASSERT_EQ(timecode->count(), 3);
    EXPECT_NEAR(timecode->at(0).at(0).toDouble(), 10070.0, 1e-6);
    EXPECT_NEAR(timecode->at(1).at(0).toDouble(), 10150.0, 1e-6);
    EXPECT_NEAR(timecode->at(2).at(0).toDouble(), 10230.0, 1e-6);
    EXPECT_EQ(locate->count(), 1);
    EXPECT_EQ(play->count(), 1);
}

TEST_F(MidiControllerTest, StoppedCodePausesOnceAfterHalfASecond)
{
    LogCapture log(true);
    sendPieces({ 0, 0, 10, 0 }, 1);
    QElapsedTimer sinceLast;
    sinceLast.start();
    ASSERT_TRUE(pause->wait(2000));
    EXPECT_GE(sinceLast.elapsed(), 495);
    EXPECT_LT(sinceLast.elapsed(), 700);
    EXPECT_TRUE(log.all().contains(QStringLiteral("D:MTC in has stopped.")));
    QTest::qWait(600);
    EXPECT_EQ(pause->count(), 1);

    // Restarting code locates and plays again, even at the same place.
    sendPieces({ 0, 0, 10, 2 }, 1);
    EXPECT_EQ(locate->count(), 2);
    EXPECT_EQ(play->count(), 2);
}

TEST_F(MidiControllerTest, OnlyWholeCyclesInOrderDecode)
{
    sendPieces({ 0, 0, 10, 0 }, 1);
    ASSERT_EQ(timecode->count(), 1);
    ASSERT_TRUE(pause->wait(2000));

    // Code restarting mid-cycle at piece 4 somewhere else: nothing until a whole cycle arrived,
    // then a locate to that cycle's label.
    sendPieces({ 1, 20, 30, 4 }, 1, 4, 7);
    EXPECT_EQ(timecode->count(), 1);
    EXPECT_EQ(locate->count(), 1);
    sendPieces({ 1, 20, 30, 6 }, 1);
    ASSERT_EQ(locate->count(), 2);
    EXPECT_EQ(lastLocate(), (QList<int> { 1, 20, 30, 6, 0 }));

    // A lost piece spoils its cycle only.
    const auto pieces = mtc::quarterFrames({ 1, 20, 30, 8 }, 1);
    for (int i : { 0, 1, 2, 4, 5, 6, 7 })
        controller->parseMessage(QVector<unsigned char>(pieces[i].begin(), pieces[i].end()));
    EXPECT_EQ(timecode->count(), 2);
    sendPieces({ 1, 20, 30, 10 }, 1);
    EXPECT_EQ(timecode->count(), 3);
    EXPECT_EQ(locate->count(), 2);

    // Pieces 1 to 7 with no piece 0 before them, and a piece past 7, decode nothing.
    sendPieces({ 2, 0, 0, 0 }, 1, 1, 7);
    send({ 0xF1, 0x00 });
    send({ 0xF1, 0x80 });
    sendPieces({ 2, 0, 0, 0 }, 1, 1, 7);
    EXPECT_EQ(timecode->count(), 3);
}

TEST_F(MidiControllerTest, MachineControlCommandsForThisDeviceOrAll)
{
    struct Case {
        int command;
        const char* signal; // null: nothing is emitted
    };
    const Case cases[] = {
        { 0x01, "stop" },
        { 0x02, "play" },
        { 0x04, "forward" },
        { 0x05, "rewind" },
        { 0x06, "play" },
        { 0x09, "pause" },
        { 0x03, nullptr },
        { 0x0F, nullptr },
    };
    QSignalSpy stop(controller.get(), &MidiController::stop);
    QSignalSpy forward(controller.get(), &MidiController::forward);
    QSignalSpy rewind(controller.get(), &MidiController::rewind);
    auto counts = [&] {
        return QMap<QString, int> { { "stop", stop.count() }, { "play", play->count() },
            { "forward", forward.count() }, { "rewind", rewind.count() }, { "pause", pause->count() },
            { "locate", locate->count() } };
    };
    for (const Case& c : cases) {
        for (int device : { 0x01, 0x7F, 0x02 }) {
            SCOPED_TRACE(testing::Message() << "command " << c.command << " device " << device);
            const auto before = counts();
            send({ 0xF0, 0x7F, device, 0x06, c.command, 0xF7 });
            auto expected = before;
            if (c.signal && device != 0x02)
                expected[c.signal] += 1;
            EXPECT_EQ(counts(), expected);
        }
    }
}

TEST_F(MidiControllerTest, LocateCommands)
{
    struct Case {
        const char* label;
        std::vector<int> command; // from the command byte, without F0 7F 01 06 and F7
        std::vector<int> expected; // locate arguments; empty: no locate
        double frameRate;
    };
    const Case cases[] = {
        { "rate bits 25 fps dropped", { 0x44, 6, 1, 0x21, 2, 3, 4, 0 }, { 1, 2, 3, 4, 0 }, 25.0 },
        { "29.97 fps, frame flags dropped", { 0x44, 6, 1, 0x40, 10, 0, 0x62, 50 }, { 0, 10, 0, 2, 50 },
            29.97 },
        { "30 fps", { 0x44, 6, 1, 0x61, 0, 0, 0, 0 }, { 1, 0, 0, 0, 0 }, 30.0 },
        { "another sub-command", { 0x44, 6, 2, 0x21, 2, 3, 4, 0 }, {}, 0 },
        { "count longer than the command", { 0x44, 9, 1, 0x21, 2, 3, 4, 0 }, {}, 0 },
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Every locate cut short of its eight bytes.
    for (size_t n = 1; n < 8; ++n)
        all.push_back(
            { "cut short", std::vector<int>(cases[0].command.begin(), cases[0].command.begin() + n), {}, 0 });
    for (const Case& c : all) {
        SCOPED_TRACE(testing::Message() << c.label << ", " << c.command.size() << " bytes");
        const int before = locate->count();
        QVector<unsigned char> message { 0xF0, 0x7F, 0x01, 0x06 };
        for (int b : c.command)
            message.append(static_cast<unsigned char>(b));
        message.append(0xF7);
        controller->parseMessage(message);
        if (c.expected.empty()) {
            EXPECT_EQ(locate->count(), before);
            continue;
        }
        ASSERT_EQ(locate->count(), before + 1);
        EXPECT_EQ(lastLocate(), QList<int>(c.expected.begin(), c.expected.end()));
        EXPECT_DOUBLE_EQ(controller->frameRate(), c.frameRate);
    }
}

TEST_F(MidiControllerTest, ForeignAndMalformedMessagesAreIgnored)
{
    QSignalSpy stop(controller.get(), &MidiController::stop);
    const std::vector<std::vector<int>> messages = {
        { 0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7 }, // full-frame time code
        { 0xF0, 0x7E, 0x01, 0x06, 0x02, 0xF7 }, // non-real-time
        { 0xF0, 0x7F, 0x01, 0x07, 0x01, 0xF7 }, // machine-control response
        { 0xF0, 0x7F, 0x01, 0x06, 0x02, 0xF6 }, // no end of exclusive
        { 0xF0, 0x7F, 0x01, 0x06, 0xF7 }, // too short to hold a command
        { 0x90, 0x40, 0x7F }, // note on
        { 0xF1 }, // quarter frame without its data
        { 0xF1, 0x00, 0x00 },
        {},
    };
    for (const auto& m : messages) {
        QVector<unsigned char> message;
        for (int b : m)
            message.append(static_cast<unsigned char>(b));
        controller->parseMessage(message);
    }
    EXPECT_EQ(emitted() + stop.count(), 0);
}

TEST(MidiControllerNoMidi, NoServerWarnsOnceAndStaysSilent)
{
    testApp();
    qputenv("JACK_DEFAULT_SERVER", "vexo-no-such-server");
    LogCapture log;
    MidiController controller(1);
    EXPECT_EQ(controller.inputCount(), 0);
    const QStringList warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("JACK"))) << warnings[0].toStdString();
    QSignalSpy any(&controller, &MidiController::play);
    QTest::qWait(50);
    EXPECT_EQ(any.count(), 0);
}

} // namespace
