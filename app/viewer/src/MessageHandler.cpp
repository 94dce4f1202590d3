// The message thread's loop. The queue is taken out whole under the mutex and emitted without it,
// so the MIDI callback never waits behind the emission.
#include "MessageHandler.h"

#include <handoff/HandOff.h>

#include <QMetaType>

#include <chrono>

MessageHandler::MessageHandler()
{
    qRegisterMetaType<QVector<unsigned char>>("QVector<unsigned char>");
}

void MessageHandler::messageReceived(std::vector<unsigned char>& message)
{
    // Stamped here, on arrival: the main thread may take the message much later.
    const qint64 arrivalNs = nowNs();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped)
        return;
    m_queue.push_back({ message, arrivalNs });
    m_wake.notify_one();
}

qint64 MessageHandler::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void MessageHandler::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_queue.clear();
    m_wake.notify_all();
}

void MessageHandler::waitForMessages()
{
    std::deque<Message> batch;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Checked before every wait: messages queued before the loop started, or while the last
        // batch was emitted, go out without waiting for another wake. An empty wake waits again.
        while (!m_stopped && m_queue.empty())
            m_wake.wait(lock);
        if (m_stopped)
            return;
        batch.swap(m_queue);
        lock.unlock();
        for (const Message& message : batch) {
            const QVector<unsigned char> bytes(message.bytes.begin(), message.bytes.end());
            // Qt copies the message for the queued connection and hands the copy to the main
            // thread through its event queue, whose order ThreadSanitizer cannot see and no
            // statement of ours can follow: the copy is not recorded. The bytes it shares with
            // `bytes` stay ordered by their reference count.
            VEXO_HANDOFF_IGNORE_BEGIN();
            emit handleMessage(bytes, message.arrivalNs);
            VEXO_HANDOFF_IGNORE_END();
        }
        batch.clear();
        lock.lock();
    }
}
