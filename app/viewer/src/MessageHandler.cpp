// The message thread's loop. The queue is taken out whole under the mutex and emitted without it,
// so the MIDI callback never waits behind the emission.
#include "MessageHandler.h"

#include <QMetaType>
#include <QMutexLocker>

MessageHandler::MessageHandler()
{
    qRegisterMetaType<QVector<unsigned char>>("QVector<unsigned char>");
}

void MessageHandler::messageReceived(std::vector<unsigned char>& message)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopped)
        return;
    m_queue.push_back(message);
    m_wake.wakeOne();
}

void MessageHandler::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stopped = true;
    m_queue.clear();
    m_wake.wakeAll();
}

void MessageHandler::waitForMessages()
{
    std::deque<std::vector<unsigned char>> batch;
    QMutexLocker lock(&m_mutex);
    for (;;) {
        // Checked before every wait: messages queued before the loop started, or while the last
        // batch was emitted, go out without waiting for another wake. An empty wake waits again.
        while (!m_stopped && m_queue.empty())
            m_wake.wait(&m_mutex);
        if (m_stopped)
            return;
        batch.swap(m_queue);
        lock.unlock();
        for (const std::vector<unsigned char>& message : batch)
            emit handleMessage(QVector<unsigned char>(message.begin(), message.end()));
        batch.clear();
        lock.relock();
    }
}
