// The hand-off from MIDI callback threads to the main thread: order per sender, messages queued
// before the loop runs, arrival stamps, and a stop that ends the loop with messages still queued.
#include "MessageHandler.h"

#include "qt_test_app.h"

#include <handoff/QtHandOff.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

class HandlerThread {
public:
    HandlerThread()
    {
        handoff::markFinish(&thread);
        handler.moveToThread(&thread);
        QObject::connect(
            &handler, &MessageHandler::handleMessage, &receiver,
            [this](QVector<unsigned char> message, qint64 arrivalNs) {
                if (QThread::currentThread() != receiver.thread())
                    ++wrongThread;
                received.push_back(message);
                arrivals.push_back(arrivalNs);
            },
            Qt::QueuedConnection);
    }
    void start()
    {
        QMetaObject::invokeMethod(&handler, "waitForMessages", Qt::QueuedConnection);
        thread.start();
    }
    bool stop()
    {
        handler.stop();
        thread.quit();
        // The handler is destroyed here after its thread has used it.
        return handoff::waitFor(&thread, 2000);
    }
    ~HandlerThread()
    {
        if (thread.isRunning())
            stop();
    }
    bool waitFor(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (received.size() < count && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return received.size() == count;
    }

    QThread thread;
    MessageHandler handler;
    QObject receiver;
    QVector<QVector<unsigned char>> received;
    QVector<qint64> arrivals;
    int wrongThread = 0;
};

TEST(MessageHandler, EverySenderArrivesInOrderOnTheMainThread)
{
    testApp();
    HandlerThread h;
    std::vector<unsigned char> early { 0xF1, 0x00 };
    h.handler.messageReceived(early); // before the loop runs
    h.start();

    constexpr int kSenders = 4, kEach = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&h, s] {
            for (int i = 0; i < kEach; ++i) {
                std::vector<unsigned char> m { static_cast<unsigned char>(s),
                    static_cast<unsigned char>(i >> 8), static_cast<unsigned char>(i & 0xFF) };
                h.handler.messageReceived(m);
                if (i % 256 == 0)
                    std::this_thread::yield();
            }
        });
    }
    for (auto& t : senders)
        t.join();
    ASSERT_TRUE(h.waitFor(1 + kSenders * kEach)) << h.received.size();
    EXPECT_EQ(h.received.first(), QVector<unsigned char>({ 0xF1, 0x00 }));
    int next[kSenders] = {};
    for (int i = 1; i < h.received.size(); ++i) {
        const auto& m = h.received[i];
        ASSERT_EQ(m.size(), 3);
        ASSERT_EQ(m[1] << 8 | m[2], next[m[0]]++) << "sender " << int(m[0]);
    }
    EXPECT_EQ(h.wrongThread, 0);
    EXPECT_TRUE(h.stop());
}

// The stamp is the arrival, not the time the main thread gets round to the message.
TEST(MessageHandler, StampsEachMessageWhenItArrives)
{
    testApp();
    HandlerThread h;
    h.start();
    std::vector<unsigned char> m { 0xF1, 0x20 };
    const qint64 before = MessageHandler::nowNs();
    h.handler.messageReceived(m);
    const qint64 after = MessageHandler::nowNs();
    QThread::msleep(300);
    ASSERT_TRUE(h.waitFor(1));
    EXPECT_GE(h.arrivals.first(), before);
    EXPECT_LE(h.arrivals.first(), after);
    EXPECT_TRUE(h.stop());
}

TEST(MessageHandler, StopEndsTheLoopAndDropsTheRest)
{
    testApp();
    HandlerThread h;
    h.start();
    std::vector<unsigned char> m { 0xF1, 0x10 };
    h.handler.messageReceived(m);
    ASSERT_TRUE(h.waitFor(1));
    EXPECT_TRUE(h.stop());
    h.handler.messageReceived(m);
    QTest::qWait(20);
    EXPECT_EQ(h.received.size(), 1);

    // Stopped before the loop ever ran: it returns at once.
    HandlerThread never;
    never.handler.stop();
    never.start();
    never.thread.quit();
    EXPECT_TRUE(handoff::waitFor(&never.thread, 2000));
}

} // namespace
