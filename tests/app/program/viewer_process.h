// The test copy of the viewer run as a process on the large shared display, with its own settings
// folder and the hooks of viewer_hooks.cpp switched on through its environment; ended by its pid.
#pragma once

#include "program_fixture.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <ostream>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace programtest {

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

using programfixture::output;

inline QString media(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("VEXO_TEST_MEDIA")) + '/' + name;
}

class Viewer {
public:
    // The settings folder, and the files the hooks write, live as long as the object.
    Viewer()
    {
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("XDG_CONFIG_HOME", m_folder.path());
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_environment.insert("LC_ALL", "C.UTF-8");
        m_environment.insert("VEXO_TEST_STATUS", statusFile());
        m_environment.insert("VEXO_TEST_GEOMETRY", geometryFile());
        m_environment.insert("VEXO_TEST_PLAYBACK", playbackFile());
        // The program's own render loop, as a user gets it.
        m_environment.remove("QSG_RENDER_LOOP");
    }
    ~Viewer() { end(); }

    QProcessEnvironment& environment() { return m_environment; }
    // Movies play a script showing the test frame; the sources given to the engine are recorded.
    void scriptMovies(const QString& frame = "testsrc2_2048x1024.nv12")
    {
        m_environment.insert("VEXO_TEST_FRAME", frame);
        m_environment.insert("VEXO_TEST_SOURCES", sourcesFile());
    }
    QString settingsFile() const { return m_folder.path() + "/vexo.invalid/VEXO-Vistel.conf"; }
    void seedSettings(const QByteArray& text)
    {
        QDir().mkpath(m_folder.path() + "/vexo.invalid");
        writeFile(settingsFile(), text);
    }

    void start(const QStringList& args = {}, const QString& workingFolder = QString())
    {
        m_process.setProcessEnvironment(m_environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!workingFolder.isEmpty())
            m_process.setWorkingDirectory(workingFolder);
        m_process.start(QStringLiteral(VEXO_VIEWER_TEST_COPY), args);
        m_process.waitForStarted();
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

    // The program's visible window, or an empty text after 30 s (stretched).
    QString window() const { return programfixture::visibleWindow(m_process); }
    // Position and size as the X server has them.
    static QRect geometry(const QString& window)
    {
        const QString text = output("xdotool", { "getwindowgeometry", window });
        const QString position = text.section("Position: ", 1).section(' ', 0, 0);
        const QString size = text.section("Geometry: ", 1).section('\n', 0, 0);
        return QRect(position.section(',', 0, 0).toInt(), position.section(',', 1, 1).toInt(),
            size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
    }

    QStringList sources() const { return lines(sourcesFile()); }
    // The main window's geometry as the program last knew it.
    QRect knownGeometry() const
    {
        const QStringList known = lines(geometryFile());
        if (known.isEmpty())
            return QRect();
        const QStringList n = known.last().split(' ');
        return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
    }
    QStringList statuses() const { return lines(statusFile()); }
    // The player item's state after each change, "loaded elapsed playing paused", oldest first.
    QStringList playback() const { return lines(playbackFile()); }
    // Waits up to timeoutMs (stretched) for condition, with the program running.
    template <typename F> bool waitFor(F condition, int timeoutMs = 15000) const
    {
        QElapsedTimer timer;
        timer.start();
        const int bound = testtime::ms(timeoutMs);
        while (!condition()) {
            if (timer.elapsed() > bound || m_process.state() != QProcess::Running)
                return condition();
            ::usleep(20000);
        }
        return true;
    }

    // SIGTERM, then the exit status; -1 for a crash or no end within timeoutMs (stretched).
    int terminate(int timeoutMs = 15000)
    {
        ::kill(pid(), SIGTERM);
        return finished(timeoutMs);
    }
    int finished(int timeoutMs = 15000)
    {
        if (!m_process.waitForFinished(testtime::ms(timeoutMs)) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

private:
    void end()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGKILL);
            m_process.waitForFinished();
        }
    }
    QString sourcesFile() const { return m_folder.path() + "/sources.txt"; }
    QString statusFile() const { return m_folder.path() + "/status.txt"; }
    QString geometryFile() const { return m_folder.path() + "/geometry.txt"; }
    QString playbackFile() const { return m_folder.path() + "/playback.txt"; }
    static QStringList lines(const QString& file)
    {
        QStringList all = QString::fromUtf8(readFile(file)).split('\n');
        all.removeAll(QString());
        return all;
    }

    QTemporaryDir m_folder;
    QProcessEnvironment m_environment;
    programfixture::ChildProcess m_process;
};

} // namespace programtest
