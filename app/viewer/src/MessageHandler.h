// Hands MIDI messages from the MIDI library's callback thread to the controller: the callback
// queues a copy stamped with its arrival, the loop on the message thread emits them one by one in
// arrival order.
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

    // Any thread (the MIDI callback): appends a copy stamped with the steady clock and wakes the
    // loop. Never blocks for long.
    void messageReceived(std::vector<unsigned char>& message);
    // The clock of the arrival stamps: std::chrono::steady_clock in nanoseconds.
    static qint64 nowNs();
    // Any thread: drops what is queued and ends the loop; later messages are discarded.
    void stop();

signals:
    // Emitted on the message thread for each message, in arrival order; arrivalNs is when
    // messageReceived took it (nowNs).
    void handleMessage(QVector<unsigned char> message, qint64 arrivalNs);

public slots:
    // Runs on the message thread until stop(): waits for messages and emits them.
    void waitForMessages();

private:
    // Standard primitives rather than Qt's: ThreadSanitizer sees through them, and the MIDI
    // library's thread is no Qt thread anyway.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Message {
        std::vector<unsigned char> bytes;
        qint64 arrivalNs;
    };
    std::deque<Message> m_queue;
    bool m_stopped = false;
};
