// Shared by the tests that run a program of ours as a process: helper programs run to their end,
// the program's visible window found through xdotool, and busybox syslogd on /dev/log.
#pragma once

#include "time_scale.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace programfixture {

// A program of ours run by a test, killed when the test process dies: a test ended by a crash or
// a sanitizer's abort would otherwise leave it running, holding ctest's output pipe open until
// the suite's timeout.
class ChildProcess : public QProcess {
protected:
    void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// Runs a helper program to its end (ended after timeoutMs, stretched); its standard output, trimmed.
inline QString output(const QString& program, const QStringList& args, int timeoutMs = 20000)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(testtime::ms(timeoutMs))) {
        ::kill(pid_t(process.processId()), SIGTERM);
        process.waitForFinished();
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The first visible window of process, or an empty text once it ended or 30 s (stretched) passed.
// Searched again and again: a search fails when another test's window goes away in the middle of it.
inline QString visibleWindow(const QProcess& process)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < testtime::ms(30000) && process.state() == QProcess::Running) {
        const QString found = output("xdotool", { "search", "--onlyvisible", "--pid", QString::number(process.processId()) }, 5000);
        if (!found.isEmpty())
            return found.section('\n', 0, 0);
        ::usleep(50000);
    }
    return QString();
}

// True when /dev/log is free for a daemon of the test's own (and the test may make it).
inline bool systemLogFree()
{
    struct stat st;
    return ::getuid() == 0 && ::lstat("/dev/log", &st) != 0;
}

// busybox syslogd on /dev/log for one test, writing to a file of its own; the socket is removed
// when it ends.
class SystemLog {
public:
    SystemLog()
    {
        m_daemon.start("busybox", { "syslogd", "-n", "-O", m_file });
        m_daemon.waitForStarted();
        struct stat st;
        for (int i = 0; i < 200 && ::stat("/dev/log", &st) != 0; ++i)
            ::usleep(10000);
    }
    ~SystemLog()
    {
        ::kill(pid_t(m_daemon.processId()), SIGTERM);
        m_daemon.waitForFinished();
        struct stat st;
        if (::lstat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink("/dev/log");
    }
    QString text() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitFor(const QString& needle) const
    {
        for (int i = 0; i < 500 && !text().contains(needle); ++i)
            ::usleep(10000);
        return text().contains(needle);
    }

private:
    QTemporaryDir m_folder;
    QString m_file = m_folder.path() + "/messages";
    QProcess m_daemon;
};

} // namespace programfixture
