// Hands MIDI messages from the MIDI library's callback thread to the controller: the callback
// queues a copy, the loop on the message thread emits them one by one in arrival order.
#pragma once

#include <QObject>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class MessageHandler : public QObject {
    Q_OBJECT
public:
    MessageHandler();

    // Any thread (the MIDI callback): appends a copy and wakes the loop. Never blocks for long.
    void messageReceived(std::vector<unsigned char>& message);
    // Any thread: drops what is queued and ends the loop; later messages are discarded.
    void stop();

signals:
    // Emitted on the message thread for each message, in arrival order.
    void handleMessage(QVector<unsigned char> message);

public slots:
    // Runs on the message thread until stop(): waits for messages and emits them.
    void waitForMessages();

private:
    // Standard primitives rather than Qt's: ThreadSanitizer sees through them, and the MIDI
    // library's thread is no Qt thread anyway.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<unsigned char>> m_queue;
    bool m_stopped = false;
};
