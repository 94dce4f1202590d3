// The network side of one download: what it leaves to the threads around it.
#include "transfer.h"

#include <handoff/QtHandOff.h>

#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// A reply that brings no bytes and ends when told.
class StubReply : public QNetworkReply {
public:
    StubReply() { setOpenMode(QIODevice::ReadOnly); }
    void abort() override { }
    void end()
    {
        setFinished(true);
        emit finished();
    }

protected:
    qint64 readData(char*, qint64) override { return 0; }
};

// The worker thread calls the reply's callbacks, while Qt may free them on another thread once
// their connections are dropped: on its network thread, when that cleans up after the reply. Here
// this thread drops them, ordered after the calls by Qt alone (a semaphore), which the
// ThreadSanitizer build does not see.
TEST(TransferTest, TheReplysCallbacksMayBeFreedOnAnotherThread)
{
    const auto transfer = std::make_shared<Transfer>();
    auto* reply = new StubReply;
    QSemaphore called;
    QSemaphore dropped;
    QThread* worker = QThread::create([&] {
        transfer->attach(reply);
        emit reply->readyRead();
        reply->end();
        called.release();
        dropped.acquire();
        delete reply;
    });
    reply->moveToThread(worker);
    handoff::markFinish(worker);
    worker->start();
    called.acquire();
    reply->disconnect();
    dropped.release();
    ASSERT_TRUE(handoff::waitFor(worker));
    delete worker;
    std::lock_guard<std::mutex> lock(transfer->mutex);
    EXPECT_TRUE(transfer->finished);
    EXPECT_EQ(transfer->error, QNetworkReply::NoError);
}

} // namespace
