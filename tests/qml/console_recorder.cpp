/*
 * Chains a global Qt message handler that appends each message to the single recorder's list under
 * a mutex. It then hands the message to whichever handler it displaced.
 */
#include "console_recorder.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QtMessageHandler s_previous = nullptr;
ConsoleRecorder* s_recorder = nullptr;
QMutex s_mutex;
} // namespace

ConsoleRecorder::ConsoleRecorder(QObject* parent)
    : QObject(parent)
{
}

ConsoleRecorder* ConsoleRecorder::instance()
{
    if (!s_recorder)
        s_recorder = new ConsoleRecorder;
    ensureInstalled();
    return s_recorder;
}

void ConsoleRecorder::ensureInstalled()
{
    const QtMessageHandler current = qInstallMessageHandler(&ConsoleRecorder::handle);
    // If ours was already installed, the saved handler is kept. Otherwise the handler that
    // displaced ours becomes the one messages pass on to.
    if (current != &ConsoleRecorder::handle)
        s_previous = current;
}

void ConsoleRecorder::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&s_mutex);
        s_recorder->m_lines.append(message);
    }
    // This is called outside the lock, so a handler that logs again does not block on the mutex.
    if (s_previous)
        s_previous(type, context, message);
}

int ConsoleRecorder::count(const QString& text, bool prefix) const
{
    ensureInstalled();
    QMutexLocker lock(&s_mutex);
    int n = 0;
    for (const QString& line : m_lines) {
        // With prefix true, "foo" counts "foobar"; with prefix false, only "foo" itself counts.
        if (prefix ? line.startsWith(text) : line == text)
            ++n;
    }
    return n;
}

void ConsoleRecorder::clear()
{
    ensureInstalled();
    QMutexLocker lock(&s_mutex);
    m_lines.clear();
}
