// The message thread's loop. The queue is taken out whole under the mutex and emitted without it,
// so the MIDI callback never waits behind the emission.
#include "MessageHandler.h"

#include <QMetaType>

MessageHandler::MessageHandler()
{
    qRegisterMetaType<QVector<unsigned char>>("QVector<unsigned char>");
}

void MessageHandler::messageReceived(std::vector<unsigned char>& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped)
        return;
    m_queue.push_back(message);
    m_wake.notify_one();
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
    std::deque<std::vector<unsigned char>> batch;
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
        for (const std::vector<unsigned char>& message : batch)
            emit handleMessage(QVector<unsigned char>(message.begin(), message.end()));
        batch.clear();
        lock.lock();
    }
}
