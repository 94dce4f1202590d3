// The probe program copied into a bundle of its own, bin/ beside Resources/ as the uninstaller
// is installed, with a stub removal script that records its words, run through the fake elevator.
#pragma once

#include "suite_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace suite_fixture {

class ProbeBundle {
public:
    struct Run {
        QString output; // the probe's one line
        bool elevatorStarted = false;
        QStringList elevatorArgv;
        QString elevatorStdin;
        QStringList scriptArgv; // empty when the script did not run
        pid_t started = -1; // what the stub started, still running (the caller ends it)
    };

    // folder: the bundle's name inside a fresh temporary folder.
    explicit ProbeBundle(const QString& folder = QStringLiteral("VEXO Uninstaller"))
        : m_bundle(m_root / folder)
    {
        QDir().mkpath(m_bundle + QStringLiteral("/bin"));
        QDir().mkpath(m_log);
        m_ready = QFile::copy(QStringLiteral(VEXO_UNINSTALLER_PROBE), probe())
            && QFile(probe()).setPermissions(kExecutable) && installStubScript();
    }

    bool ready() const { return m_ready; }
    QString root() const { return m_root.path(); }
    QString bundle() const { return m_bundle; }
    QString probe() const { return m_bundle + QStringLiteral("/bin/uninstaller_probe"); }
    QString script() const { return m_bundle + QStringLiteral("/Resources/uninstall_vexo.sh"); }

    // The stub records its words and exits with STUB_SCRIPT_STATUS (default 0). With
    // STUB_SCRIPT_START set, it first starts that program (argument 60), waits until it runs,
    // and leaves its pid in the log's "started" for the test to end.
    bool installStubScript()
    {
        QFile::remove(script());
        return writeFile(script(),
            "#!/bin/sh\n"
            "printf '%s\\0' \"$@\" >\"$FAKE_ELEVATOR_LOG/script-argv\"\n"
            "if [ -n \"${STUB_SCRIPT_START:-}\" ]; then\n"
            "    \"$STUB_SCRIPT_START\" 60 </dev/null >/dev/null 2>&1 &\n"
            "    echo $! >\"$FAKE_ELEVATOR_LOG/started\"\n"
            "    i=0\n"
            "    while [ \"$(readlink /proc/$!/exe)\" != \"$STUB_SCRIPT_START\" ] && [ $i -lt 1000 ]; do\n"
            "        sleep 0.01\n"
            "        i=$((i + 1))\n"
            "    done\n"
            "fi\n"
            "exit \"${STUB_SCRIPT_STATUS:-0}\"\n",
            kExecutable);
    }

    // Runs the probe with args; env adds to (or, with an empty value, removes from) the
    // environment, which by default names the fake elevator and no suite root.
    Run run(const QStringList& args, const QList<QPair<QString, QString>>& env = {}) const
    {
        QDir(m_log).removeRecursively();
        QDir().mkpath(m_log);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VEXO_TEST_ELEVATOR"), QStringLiteral(VEXO_FAKE_ELEVATOR));
        environment.insert(QStringLiteral("FAKE_ELEVATOR_LOG"), m_log);
        environment.insert(
            QStringLiteral("PATH"), QStringLiteral(VEXO_FAKE_BIN ":") + environment.value("PATH"));
        for (const auto& [name, value] : env) {
            if (value.isEmpty())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_root.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(probe(), args);
        process.waitForFinished(60000);

        Run run;
        run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        run.elevatorStarted = QFileInfo::exists(m_log + QStringLiteral("/argv"));
        run.elevatorArgv = readWords(m_log + QStringLiteral("/argv"));
        run.elevatorStdin = QString::fromUtf8(readFile(m_log + QStringLiteral("/stdin"))).trimmed();
        run.scriptArgv = readWords(m_log + QStringLiteral("/script-argv"));
        const QByteArray started = readFile(m_log + QStringLiteral("/started")).trimmed();
        if (!started.isEmpty())
            run.started = started.toInt();
        return run;
    }

private:
    TempRoot m_root;
    QString m_bundle;
    QString m_log = m_root / QStringLiteral("log");
    bool m_ready = false;
};

} // namespace suite_fixture
