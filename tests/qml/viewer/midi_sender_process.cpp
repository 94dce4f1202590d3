/*
 * Runs a program as a child, blocks until it prints "ready", then adds each later output line,
 * trimmed, to the replies; write sends one command line to its input.
 */
#include "midi_sender_process.h"

MidiSenderProcess::MidiSenderProcess(QObject* parent)
    : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

MidiSenderProcess::~MidiSenderProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asked to quit first; killed only when it has not ended within five seconds.
    m_process.write("quit\n");
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

bool MidiSenderProcess::start(const QString& program)
{
    m_process.start(program, QStringList());
    if (!m_process.waitForStarted(10000))
        return false;
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return false;
    }
    if (m_process.readLine().trimmed() != "ready")
        return false;
    // Connected only after the ready line has been read, so that line is not among the replies.
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
        while (m_process.canReadLine())
            m_replies.append(QString::fromUtf8(m_process.readLine()).trimmed());
        emit repliesChanged();
    });
    return true;
}

void MidiSenderProcess::write(const QString& line)
{
    m_process.write(line.toUtf8() + '\n');
}
