// The MIDI test sender (tests/app/viewer/midi_sender.cpp) as a process the Quick Tests write
// commands to; its answers arrive in `replies` while the event loop turns.
#pragma once

#include <QProcess>
#include <QStringList>

class MidiSenderProcess : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList replies READ replies NOTIFY repliesChanged)
public:
    explicit MidiSenderProcess(QObject* parent = nullptr);
    ~MidiSenderProcess() override;

    // Starts the program and waits until its ports are open; false when it could not.
    bool start(const QString& program);
    QStringList replies() const { return m_replies; }
    Q_INVOKABLE void write(const QString& line);

signals:
    void repliesChanged();

private:
    QProcess m_process;
    QStringList m_replies;
};
