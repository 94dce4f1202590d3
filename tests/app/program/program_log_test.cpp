// What the program writes to the system log, through busybox syslogd on /dev/log (only where no
// other logger owns it): warnings verbatim at user.notice, never a debug or console line; and the
// one critical line of a main window that does not load.
#include "program_fixture.h"
#include "viewer_process.h"

#include <QDir>

#include <gtest/gtest.h>


namespace {

using programtest::Viewer;

using programfixture::SystemLog;

TEST(ViewerLog, GetsWarningsVerbatimAndNoDebugOrConsoleLine)
{
    if (!programfixture::systemLogFree())
        GTEST_SKIP() << "/dev/log is taken or cannot be made here";
    qputenv("LC_ALL", "C.UTF-8");
    SystemLog log;
    const QString control = QStringLiteral("control line %1").arg(::getpid());
    programtest::output("logger", { "-t", "vexo-control", control });
    ASSERT_TRUE(log.waitFor(control)) << "the logger does not record";

    {
        // Qt warns about a debugger argument it ignores: a warning holding a format. The movie
        // plays, so the item writes its debug lines, and the document writes console lines.
        Viewer viewer;
        viewer.scriptMovies();
        viewer.environment().insert("VEXO_TEST_CONSOLE", "1");
        viewer.start({ "-qmljsdebugger=port:1%s%n", programtest::media("still_2048x1024.mp4") });
        ASSERT_FALSE(viewer.window().isEmpty());
        ASSERT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
        ::usleep(500000);
        EXPECT_EQ(viewer.terminate(), 0);
    }
    {
        // A main window that does not load: one critical line, status 1.
        QTemporaryDir imports;
        QDir().mkpath(imports.path() + "/QtQuick/Controls");
        programtest::writeFile(
            imports.path() + "/QtQuick/Controls/qmldir", "module QtQuick.Controls\nplugin vexo_no_such_plugin\n");
        Viewer viewer;
        viewer.environment().insert("QML2_IMPORT_PATH", imports.path());
        viewer.start();
        EXPECT_EQ(viewer.finished(), 1);
    }

    const QString warning = "user.notice VEXO-Vistel: QML Debugger: Ignoring \"-qmljsdebugger=port:1%s%n\"";
    EXPECT_TRUE(log.waitFor(warning)) << log.text().toStdString();
    const QString critical = "user.notice VEXO-Vistel: VEXO-Vistel: the main window qrc:/qml/main_osx.qml did not load";
    EXPECT_TRUE(log.waitFor(critical)) << log.text().toStdString();
    const QString text = log.text();
    EXPECT_EQ(text.count("did not load"), 1);
    for (const char* absent : { "Stage changed", "Texture id", "HMD Device", "console log line", "console warning line" })
        EXPECT_FALSE(text.contains(absent)) << absent << "\n" << text.toStdString();
}

} // namespace
