// Running suite applications, played by copies of sleep at the suite's program paths under a
// fake root: which processes count as running, quitting them by SIGTERM, and the rows' polling.
#include <uninstaller/UninstallHelper.h>
#include <uninstaller/UninstallManager.h>

#include "manager_fixture.h"
#include "qt_app.h"
#include "suite_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

namespace {

using namespace suite_fixture;

// Three processes over two rows, one row unchecked: terminateRunningApplications ends every
// instance of each running row whatever its check box, and the rows notice within the same 3000
// ms.
TEST(RunningApplications, QuitEndsEveryInstanceOfCheckedAndUncheckedRows)
{
    // The single application object must exist before the manager and its rows are built.
    testApp();
    FakeSuite suite;
    ASSERT_TRUE(suite.installAll());
    SuiteRootScope scope(suite.root());
    // The children start before the manager is built, so its first look at the suite already finds
    // them running.
    Child vistel1(suite.executable("vistel"));
    Child vistel2(suite.executable("vistel"));
    Child corvane(suite.executable("corvane"));

    UninstallManager manager;
    VEXOApplication* vistelRow = rowOf(manager, "vistel");
    VEXOApplication* corvaneRow = rowOf(manager, "corvane");
    ASSERT_TRUE(vistelRow && corvaneRow);
    EXPECT_TRUE(vistelRow->isRunning());
    EXPECT_TRUE(corvaneRow->isRunning());
    EXPECT_FALSE(rowOf(manager, "tellis")->isRunning());
    // The storage component has no program, so there is nothing to terminate and the call reports
    // false.
    EXPECT_FALSE(rowOf(manager, "stowfs")->terminate()) << "the storage row never runs";
    // Unchecking only leaves the row out of the removal: both vistel instances still get SIGTERM
    // below.
    vistelRow->setUninstall(false);

    // One clock covers the quit and the rows' noticing it, so the rows have to see the change
    // within 3000 ms of the request.
    QElapsedTimer sinceQuit;
    sinceQuit.start();
    EXPECT_TRUE(manager.terminateRunningApplications());
    for (Child* child : { &vistel1, &vistel2, &corvane })
        EXPECT_TRUE(endedBySigterm(child->wait(3000))) << child->pid();
    // spinUntil gives the rows up to 3000 ms to report the quit.
    EXPECT_TRUE(spinUntil([&] { return !vistelRow->isRunning() && !corvaneRow->isRunning(); }, 3000));
    EXPECT_LE(sinceQuit.elapsed(), 3000);
    // With no row running any more, the call has nothing to ask and returns false.
    EXPECT_FALSE(manager.terminateRunningApplications()) << "nothing left to ask";
}

// A row that was not running when the manager was built is not watched: the helper sees the later
// process, but the row never changes, so quitting leaves it alone.
TEST(RunningApplications, AnApplicationStartedLaterIsNeverPolled)
{
    testApp();
    FakeSuite suite;
    ASSERT_TRUE(suite.install("tellis"));
    SuiteRootScope scope(suite.root());
    UninstallManager manager;
    VEXOApplication* tellisRow = rowOf(manager, "tellis");
    ASSERT_TRUE(tellisRow);
    QSignalSpy changes(tellisRow, &VEXOApplication::isRunningChanged);

    Child tellis(suite.executable("tellis"));
    // waitForExec waits until the child runs the program itself, so the helper's check below
    // cannot see a process that is only part-way through starting.
    ASSERT_TRUE(tellis.waitForExec(suite.executable("tellis")));
    EXPECT_TRUE(UninstallHelper::isRunning(VexoSuite::tellisBundleIdentifier));
    // No isRunningChanged within 1500 ms shows that nothing polls this row.
    EXPECT_FALSE(spinUntil([&] { return !changes.isEmpty(); }, 1500));
    EXPECT_FALSE(tellisRow->isRunning());
    EXPECT_FALSE(manager.terminateRunningApplications());
    EXPECT_FALSE(tellis.wait(200)) << "not asked to quit";
}

TEST(RunningApplications, ACheckedApplicationStartedLaterStopsTheRemovalBeforeThePrompt)
{
    testApp();
    // No elevator: a removal that went ahead would report Failed, not run anything.
    qunsetenv("VEXO_TEST_ELEVATOR");
    // Both states, because only a checked row may hold up the removal.
    for (const bool checked : { true, false }) {
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        FakeSuite suite;
        ASSERT_TRUE(suite.install("tellis") && suite.install("vistel"));
        SuiteRootScope scope(suite.root());
        UninstallManager manager;
        VEXOApplication* tellisRow = rowOf(manager, "tellis");
        ASSERT_TRUE(tellisRow);
        tellisRow->setUninstall(checked);
        QSignalSpy completed(&manager, &UninstallManager::uninstallCompleted);

        auto tellis = std::make_unique<Child>(suite.executable("tellis"));
        ASSERT_TRUE(tellis->waitForExec(suite.executable("tellis")));
        // With no elevator, the unchecked pass ends at once as completed; the checked pass finds
        // the running program and stops before any prompt, with no completed signal.
        manager.uninstallApplications();
        EXPECT_EQ(completed.size(), checked ? 0 : 1);
        // The call itself looks again at checked rows, so only the checked row turns running here.
        EXPECT_EQ(tellisRow->isRunning(), checked);
        if (!checked)
            continue;
        // Polled again: once it has quit, the removal goes ahead.
        tellis.reset();
        // The row follows the end of the process within 5000 ms; after that the same call goes
        // ahead.
        EXPECT_TRUE(spinUntil([&] { return !tellisRow->isRunning(); }, 5000));
        manager.uninstallApplications();
        EXPECT_EQ(completed.size(), 1);
    }
}

// A process counts only when it runs the installed program's own file as this user: a link
// resolves to it, while copies and other users' processes do not count.
TEST(RunningApplications, OnlyOurOwnProcessesOfTheInstalledProgramCount)
{
    testApp();
    FakeSuite suite;
    ASSERT_TRUE(suite.install("vistel"));
    // Other users must reach the program for the setpriv case.
    ASSERT_EQ(::chmod(QFile::encodeName(suite.root()), 0755), 0);
    const QString program = suite.executable("vistel");
    const QString elsewhere = suite.root() + "/elsewhere/VEXO Vistel/bin/VEXO-Vistel";
    const QString renamed = program + ".old";
    const QString link = suite.root() + "/VEXO-Vistel-link";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
    for (const QString& copy : { elsewhere, renamed })
        ASSERT_TRUE(QFile::copy(program, copy) && QFile(copy).setPermissions(kExecutable));
    ASSERT_TRUE(QFile::link(program, link));
    SuiteRootScope scope(suite.root());

    struct Case {
        const char* tag;
        QString started;
        QString runs; // what /proc will name as its executable
        QStringList prefix;
        bool matched;
        bool needsRoot;
    };
    // setpriv drops to uid and gid 65534 with no groups, which only root can do.
    const QStringList asNobody { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
    const Case cases[] = {
        { "the installed program", program, program, {}, true, false },
        { "started through a link", link, program, {}, true, false },
        { "a copy elsewhere", elsewhere, elsewhere, {}, false, false },
        { "a copy beside it", renamed, renamed, {}, false, false },
        { "another user's", program, program, asNobody, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        if (c.needsRoot && ::getuid() != 0) {
            std::printf("skipped without root: %s\n", c.tag);
            continue;
        }
        // Each case starts with no matching process left by the one before.
        EXPECT_FALSE(UninstallHelper::isRunning(VexoSuite::vistelBundleIdentifier));
        Child child(c.started, c.prefix);
        ASSERT_TRUE(child.waitForExec(c.runs));
        EXPECT_EQ(UninstallHelper::isRunning(VexoSuite::vistelBundleIdentifier), c.matched);
        // terminateApplication signals just the processes isRunning matched, and reports whether
        // there were any.
        EXPECT_EQ(UninstallHelper::terminateApplication(VexoSuite::vistelBundleIdentifier), c.matched);
        if (c.matched) {
            EXPECT_TRUE(endedBySigterm(child.wait(3000)));
        } else {
            // 200 ms without an exit shows the unmatched child got no signal.
            EXPECT_FALSE(child.wait(200)) << "never signalled";
        }
    }
    // An identifier of no known application finds nothing to terminate.
    EXPECT_FALSE(UninstallHelper::terminateApplication(QStringLiteral("invalid.vexo.unknown")));
}

} // namespace
