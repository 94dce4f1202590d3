// Fake installations of the suite under a temporary root, processes the tests start and end by
// their pid, and small file helpers shared by the uninstaller's tests.
#pragma once

#include <frame/VexoSuite.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

extern char** environ;

// Readable failures for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace suite_fixture {

inline const char* bundleIdentifierOf(const QString& key)
{
    if (key == QLatin1String("corvane"))
        return VexoSuite::corvaneBundleIdentifier;
    if (key == QLatin1String("tellis"))
        return VexoSuite::tellisBundleIdentifier;
    if (key == QLatin1String("vistel"))
        return VexoSuite::vistelBundleIdentifier;
    return "";
}

inline bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The words of a file of NUL-terminated words.
inline QStringList readWords(const QString& path)
{
    QStringList words;
    const QByteArray bytes = readFile(path);
    for (const QByteArray& word : bytes.split('\0'))
        words << QString::fromUtf8(word);
    words.removeLast();
    return words;
}

inline const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// A temporary folder named by its canonical path (the checks compare canonical paths).
class TempRoot {
public:
    TempRoot()
        : m_path(QFileInfo(m_dir.path()).canonicalFilePath())
    {
    }
    QString path() const { return m_path; }
    QString operator/(const QString& relative) const { return m_path + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The suite installed under a fake root: a folder per component, and for applications their
// program (a copy of sleep) at the place the suite's table gives.
class FakeSuite {
public:
    QString root() const { return m_root.path(); }

    QString folder(const QString& key) const
    {
        if (key == QLatin1String("stowfs"))
            return root() + VexoSuite::stowfsPath();
        if (key == QLatin1String("resources"))
            return root() + VexoSuite::suitePrefix() + QStringLiteral("/VEXO Uninstaller");
        return root()
            + VexoSuite::applicationFolder(*VexoSuite::application(QLatin1String(bundleIdentifierOf(key))));
    }

    QString executable(const QString& key) const
    {
        return root()
            + VexoSuite::executablePath(*VexoSuite::application(QLatin1String(bundleIdentifierOf(key))));
    }

    bool install(const QString& key)
    {
        if (!QDir().mkpath(folder(key)))
            return false;
        if (*bundleIdentifierOf(key) == '\0')
            return true;
        QDir().mkpath(QFileInfo(executable(key)).absolutePath());
        return QFile::copy(QStringLiteral("/bin/sleep"), executable(key))
            && QFile(executable(key)).setPermissions(kExecutable);
    }

    // The storage module and the three applications.
    bool installAll()
    {
        for (const char* key : { "stowfs", "corvane", "tellis", "vistel" }) {
            if (!install(QLatin1String(key)))
                return false;
        }
        return true;
    }

private:
    TempRoot m_root;
};

// A process the test started; ended by its pid (SIGTERM) if still running at the end.
class Child {
public:
    // Runs program (or prefix... program) with the argument "60".
    explicit Child(const QString& program, const QStringList& prefix = {})
    {
        QList<QByteArray> words;
        for (const QString& word : prefix)
            words << QFile::encodeName(word);
        words << QFile::encodeName(program) << QByteArrayLiteral("60");
        std::vector<char*> argv;
        for (QByteArray& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    // Waits until /proc names the program as the process's executable (setpriv execs it).
    bool waitForExec(const QString& program, int timeoutMs = 5000) const
    {
        const QString link = QStringLiteral("/proc/%1/exe").arg(m_pid);
        const QString expected = QFileInfo(program).canonicalFilePath();
        QElapsedTimer timer;
        timer.start();
        while (QFile::symLinkTarget(link) != expected) {
            if (timer.elapsed() > timeoutMs)
                return false;
            ::usleep(2000);
        }
        return true;
    }

    // The wait status once the process ended within timeoutMs (events keep being processed).
    std::optional<int> wait(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_status) {
            int status;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = status;
            else if (timer.elapsed() > timeoutMs)
                break;
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

inline bool endedBySigterm(const std::optional<int>& status)
{
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM;
}

// Spins the event loop until done() or the time-out; returns done().
template <typename Done> bool spinUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace suite_fixture
