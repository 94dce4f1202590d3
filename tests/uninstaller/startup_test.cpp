// The test copy of the program on the suite's Xvfb: a window, Escape or SIGTERM end it with
// status 0 and a clean teardown (the sanitizers check it), the system log gets warnings but no
// debug, QML or JavaScript line; and the dialog lists the rows the manager found.
#include <uninstaller/UninstallManager.h>

#include <frame/VexoSuite.h>

#include "keep_graphics_mapped.h"
#include "manager_fixture.h"
#include "program_fixture.h"
#include "qt_app.h"
#include "suite_fixture.h"

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>

#include <gtest/gtest.h>


namespace {

using namespace suite_fixture;

using programfixture::output;

// The test copy of the uninstaller, on a fake root; ended by its pid if still running.
class Uninstaller {
public:
    Uninstaller(const QString& suiteRoot, const QStringList& args = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VEXO_TEST_SUITE_ROOT", suiteRoot);
        // No elevator is named, so none runs; should one be looked for, it is the fake.
        environment.insert("PATH", VEXO_FAKE_BIN ":" + environment.value("PATH"));
        // No session bus: Qt would start one, and libdbus keeps a buffer to the end (a leak report).
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(VEXO_TEST_COPY), args);
        m_process.waitForStarted();
    }
    ~Uninstaller()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid(), SIGTERM);
            m_process.waitForFinished();
        }
    }
    pid_t pid() const { return pid_t(m_process.processId()); }

    // The program's visible window, or an empty text after 30 s.
    QString window() const { return programfixture::visibleWindow(m_process); }

    // The exit status, or -1 when it did not end normally within timeoutMs.
    int finished(int timeoutMs = 10000)
    {
        if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }

    // Presses Escape in the window, again if another test's window took the focus meanwhile.
    int escape(const QString& window)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            output("xdotool", { "windowfocus", "--sync", window });
            output("xdotool", { "key", "Escape" });
            if (m_process.waitForFinished(1000))
                return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
        }
        return -1;
    }

private:
    QProcess m_process;
};

TEST(UninstallerProgram, EscapeEndsItWithStatusZero)
{
    FakeSuite suite;
    Uninstaller uninstaller(suite.root());
    const QString window = uninstaller.window();
    ASSERT_FALSE(window.isEmpty()) << "no window";
    // The dialog has no title of its own: the window carries the program's name.
    EXPECT_EQ(output("xdotool", { "getwindowname", window }), "VEXO-Uninstaller");
    EXPECT_EQ(uninstaller.escape(window), 0);
}

TEST(UninstallerProgram, SigtermClosesTheWindowAndEndsItWithStatusZero)
{
    FakeSuite suite;
    ASSERT_TRUE(suite.installAll());
    Uninstaller uninstaller(suite.root());
    ASSERT_FALSE(uninstaller.window().isEmpty());
    ::kill(uninstaller.pid(), SIGTERM);
    EXPECT_EQ(uninstaller.finished(), 0);
}

using programfixture::SystemLog;

TEST(UninstallerProgram, LogsWarningsVerbatimAndNoDebugQmlOrScriptLine)
{
    if (!programfixture::systemLogFree())
        GTEST_SKIP() << "/dev/log is taken or cannot be made here";
    SystemLog log;
    const QString control = QStringLiteral("control line %1").arg(::getpid());
    output("logger", { "-t", "vexo-control", control });
    ASSERT_TRUE(log.waitFor(control)) << "the logger does not record";

    FakeSuite suite;
    ASSERT_TRUE(suite.install("vistel"));
    // Qt warns about a debugger argument it ignores: a warning from the program, with a format.
    Uninstaller uninstaller(suite.root(), { "-qmljsdebugger=port:1%s%n" });
    ASSERT_FALSE(uninstaller.window().isEmpty());
    ::kill(uninstaller.pid(), SIGTERM);
    EXPECT_EQ(uninstaller.finished(), 0);

    const QString warning
        = "user.notice VEXO-Uninstaller: QML Debugger: Ignoring \"-qmljsdebugger=port:1%s%n\"";
    EXPECT_TRUE(log.waitFor(warning)) << log.text().toStdString();
    const QString text = log.text();
    for (const char* absent : { "Looking for installed", "TypeError", "qrc:/" })
        EXPECT_FALSE(text.contains(absent)) << absent << "\n" << text.toStdString();
}

TEST(UninstallerDialog, ListsTheRowsByNameAndReadsNoGoneManager)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    int argc = 1;
    char name[] = "uninstaller_startup_test";
    char* argv[] = { name, nullptr };
    QGuiApplication app(argc, argv);
    struct Case {
        QStringList installed;
        QStringList names;
    };
    const Case cases[] = {
        { {}, {} },
        { { "vistel", "corvane", "tellis" }, { "VEXO Corvane", "VEXO Tellis", "VEXO Vistel" } },
    };
    for (const Case& c : cases) {
        FakeSuite suite;
        for (const QString& key : c.installed)
            ASSERT_TRUE(suite.install(key));
        SuiteRootScope scope(suite.root());
        CategoryWarnings warnings(nullptr);
        {
            // As the program does it: the manager goes before the engine.
            QQmlApplicationEngine engine;
            auto manager = std::make_unique<UninstallManager>();
            engine.rootContext()->setContextProperty("uninstallManager", manager.get());
            qmlRegisterType<UninstallManager>("UninstallManager", 1, 0, "UninstallManager");
            engine.load(QUrl("qrc:/main.qml"));
            ASSERT_EQ(engine.rootObjects().size(), 1);
            auto* list = engine.rootObjects().first()->findChild<QQuickItem*>("uninstallList");
            ASSERT_TRUE(list);
            QStringList names;
            for (int i = 0; i < list->property("count").toInt(); ++i) {
                QQuickItem* item = nullptr;
                QMetaObject::invokeMethod(list, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
                names << item->property("checkbox").value<QObject*>()->property("text").toString();
            }
            EXPECT_EQ(names, c.names);
            manager.reset();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join('\n').toStdString();
    }
    keepGraphicsMapped();
}

} // namespace
