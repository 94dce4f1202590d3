// The manager on fake installations: which rows appear, their dependency, and the words a
// removal gets for each choice of checked rows (through the probe and the fake elevator).
#include <uninstaller/UninstallManager.h>

#include "manager_fixture.h"
#include "probe_bundle.h"
#include "qt_app.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace suite_fixture;

TEST(UninstallManager, FindsTheInstalledComponentsOnce)
{
    testApp();
    struct Case {
        QStringList installed;
        QStringList rows; // keys, in the order the model shows them (by name)
        bool corvaneDependsOnStowfs;
    };
    const Case cases[] = {
        { {}, {}, false },
        { { "stowfs", "corvane", "tellis", "vistel" }, { "corvane", "stowfs", "tellis", "vistel" }, true },
        { { "corvane" }, { "corvane" }, false },
        { { "stowfs", "corvane" }, { "corvane", "stowfs" }, true },
        { { "tellis", "stowfs" }, { "stowfs", "tellis" }, false },
        { { "vistel" }, { "vistel" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed.join(',').toStdString());
        FakeSuite suite;
        for (const QString& key : c.installed)
            ASSERT_TRUE(suite.install(key));
        SuiteRootScope scope(suite.root());
        UninstallManager manager;
        // Installed after the search: not noticed.
        for (const char* key : { "stowfs", "corvane", "tellis", "vistel" }) {
            if (!c.installed.contains(key)) {
                ASSERT_TRUE(suite.install(key));
            }
        }

        QStringList keys;
        for (VEXOApplication* row : rowsOf(manager)) {
            keys << row->key();
            EXPECT_TRUE(row->uninstall());
            EXPECT_FALSE(row->isRunning());
            EXPECT_EQ(row->bundleIdentifier(), QLatin1String(bundleIdentifierOf(row->key())));
            const bool dependsOnStowfs = row->dependency() && row->dependency()->key() == "stowfs";
            EXPECT_EQ(dependsOnStowfs, row->key() == "corvane" && c.corvaneDependsOnStowfs)
                << qPrintable(row->key());
            if (row->key() != "corvane") {
                EXPECT_EQ(row->dependency(), nullptr);
            }
        }
        EXPECT_EQ(keys, c.rows);
        EXPECT_TRUE(manager.isSTOWFSInstalled() && manager.isCorvaneInstalled() && manager.isTellisInstalled()
            && manager.isVistelInstalled());
    }
}

TEST(UninstallManager, WithNothingInstalledDoesNothing)
{
    testApp();
    FakeSuite suite;
    SuiteRootScope scope(suite.root());
    UninstallManager manager;
    QSignalSpy completed(&manager, &UninstallManager::uninstallCompleted);
    EXPECT_EQ(manager.model()->rowCount(), 0);
    manager.uninstallApplications();
    EXPECT_EQ(completed.size(), 0);
    EXPECT_FALSE(manager.terminateRunningApplications());
}

TEST(UninstallManager, TakesItsRowsWithItOnceTheViewsLetGo)
{
    testApp();
    FakeSuite suite;
    ASSERT_TRUE(suite.installAll());
    SuiteRootScope scope(suite.root());
    auto manager = std::make_unique<UninstallManager>();
    QList<QPointer<VEXOApplication>> rows;
    for (VEXOApplication* row : rowsOf(*manager))
        rows << row;
    QSignalSpy removed(manager->model(), &QAbstractItemModel::rowsRemoved);

    // As at the program's end: the event loop has run and stopped, and will not run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    manager.reset();
    EXPECT_EQ(removed.size(), 1) << "views hear of the rows going first";
    for (const QPointer<VEXOApplication>& row : rows)
        EXPECT_TRUE(row.isNull()) << "a deferred delete would never run now";
}

TEST(UninstallManager, UncheckedRowsAndAnIncompleteChoiceShapeTheRemovalWords)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    struct Case {
        QStringList installed;
        QStringList checked;
        QStringList words; // what the script gets; empty: it is not called at all
    };
    const QStringList all { "stowfs", "corvane", "tellis", "vistel" };
    const Case cases[] = {
        { all, all, { "stowfs", "corvane", "tellis", "vistel", "resources" } },
        { all, { "vistel", "corvane" }, { "corvane", "vistel" } },
        { all, { "corvane", "tellis", "vistel" }, { "corvane", "tellis", "vistel" } },
        { { "tellis" }, { "tellis" }, { "tellis", "resources" } },
        { { "stowfs", "vistel" }, { "-" }, {} },
        { {}, { "-" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.installed.join(',') + " / " + c.checked.join(',')).toStdString());
        FakeSuite suite;
        for (const QString& key : c.installed)
            ASSERT_TRUE(suite.install(key));
        const ProbeBundle::Run run
            = bundle.run(QStringList("manager") + c.checked, { { "VEXO_TEST_SUITE_ROOT", suite.root() } });
        EXPECT_EQ(run.output, c.words.isEmpty() ? "none" : "0");
        EXPECT_EQ(run.elevatorStarted, !c.words.isEmpty());
        EXPECT_EQ(run.scriptArgv, c.words);
    }
}

// Started while the password prompt stood open, the viewer is found by the removal itself: no
// outcome is reported (the dialog goes back to ask for it to close) and its row shows it running.
TEST(UninstallManager, AnApplicationTheRemovalFindsRunningIsMarkedAndNothingReported)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    FakeSuite suite;
    ASSERT_TRUE(suite.installAll());
    const ProbeBundle::Run run = bundle.run({ "manager", "stowfs", "corvane", "tellis", "vistel" },
        { { "VEXO_TEST_SUITE_ROOT", suite.root() }, { "STUB_SCRIPT_STATUS", "3" },
            { "STUB_SCRIPT_START", suite.executable("vistel") } });
    if (run.started > 0)
        ::kill(run.started, SIGTERM);
    EXPECT_TRUE(run.elevatorStarted);
    EXPECT_GT(run.started, 0);
    EXPECT_EQ(run.output, "none vistel");
}

} // namespace
