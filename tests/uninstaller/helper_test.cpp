// The privileged removal, through the probe in bundles of its own and the fake elevator: the
// exact words the elevator gets, how its outcomes map, and every case in which no password may
// be asked for (nothing is started then).
#include "probe_bundle.h"
#include "qt_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace suite_fixture;

// The probe's second argument is one leading space followed by space-separated words. The elevator
// gets --disable-internal-agent, the script path, and then each word as its own argument. The
// script itself sees only the words, and "0" is the probe's line for a successful removal.
TEST(UninstallHelper, GivesTheElevatorTheScriptAndOneArgumentPerWord)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    const ProbeBundle::Run run = bundle.run({ "uninstall", " stowfs tellis vistel resources" });
    EXPECT_EQ(run.output, "0");
    EXPECT_EQ(run.elevatorArgv,
        QStringList(
            { "--disable-internal-agent", bundle.script(), "stowfs", "tellis", "vistel", "resources" }));
    // The fake elevator logs where its standard input came from, and the log must read /dev/null.
    EXPECT_EQ(run.elevatorStdin, "/dev/null") << "no password is ever asked on a terminal";
    EXPECT_EQ(run.scriptArgv, QStringList({ "stowfs", "tellis", "vistel", "resources" }));
}

TEST(UninstallHelper, MapsWhatTheElevatorReports)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    // variable is set either for the fake elevator or for the stub script, and outcome is the line
    // the probe prints. An elevator status of 126 gives 1, while 127 or a crash gives 2. A script
    // status of 0 gives 0, 3 gives 3, and 1 or 4 gives 2. scriptRuns says whether the stub got far
    // enough to log its words.
    struct Case {
        const char* tag;
        const char* variable;
        const char* value;
        const char* outcome;
        bool scriptRuns;
    };
    const Case cases[] = {
        { "script exits 0", "STUB_SCRIPT_STATUS", "0", "0", true },
        { "prompt dismissed", "FAKE_ELEVATOR_STATUS", "126", "1", false },
        { "no prompt possible", "FAKE_ELEVATOR_STATUS", "127", "2", false },
        { "elevator crashes", "FAKE_ELEVATOR_STATUS", "crash", "2", false },
        { "script exits 4", "STUB_SCRIPT_STATUS", "4", "2", true },
        { "script refuses", "STUB_SCRIPT_STATUS", "1", "2", true },
        { "script finds an application running", "STUB_SCRIPT_STATUS", "3", "3", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const ProbeBundle::Run run = bundle.run({ "uninstall", " vistel" }, { { c.variable, c.value } });
        EXPECT_EQ(run.output, c.outcome);
        EXPECT_TRUE(run.elevatorStarted);
        // The stub writes script-argv only when it actually runs, so a non-empty list means the
        // script ran.
        EXPECT_EQ(!run.scriptArgv.isEmpty(), c.scriptRuns);
    }
}

TEST(UninstallHelper, RefusesWordsTheScriptWouldNotSeeAsTheyStand)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    // Each text breaks the accepted form: exactly one leading space, single spaces, known
    // lowercase words, no repeats, and a fixed order (" vistel tellis" and " resources stowfs"
    // fail although the reverse orders pass). It also rules out shell syntax, quotes, tabs,
    // trailing or doubled spaces, option-like words and empty input.
    const char* texts[] = {
        " tellis; touch X",
        " vistel'",
        " vistel tellis",
        " tellis tellis",
        " resources stowfs",
        "tellis",
        " tellis ",
        "  tellis",
        " \ttellis",
        " Tellis",
        " --help",
        "",
        " ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const ProbeBundle::Run run = bundle.run({ "uninstall", QString::fromUtf8(text) });
        EXPECT_EQ(run.output, "2");
        EXPECT_FALSE(run.elevatorStarted);
    }
    // The probe runs with root() as its working directory, so a shell ever running "touch X" would
    // have left X there.
    EXPECT_FALSE(QFileInfo::exists(bundle.root() + "/X"));
}

// Each case spoils one condition for trusting the script or the elevator. An empty value in env
// removes VEXO_TEST_ELEVATOR altogether, through run()'s rule for empty values.
TEST(UninstallHelper, AsksForNoPasswordWithoutATrustedScriptAndAnElevator)
{
    ProbeBundle bundle;
    ASSERT_TRUE(bundle.ready());
    const QString resources = bundle.bundle() + "/Resources";
    struct Case {
        const char* tag;
        std::function<bool()> arrange;
        QList<QPair<QString, QString>> env;
        bool needsRoot;
    };
    // A file of another user, for the link case: only root can make one.
    const QString userFile = bundle.root() + "/user-script";
    const Case cases[] = {
        { "no script", [&] { return QFile::remove(bundle.script()); }, {}, false },
        { "no elevator named", [] { return true; }, { { "VEXO_TEST_ELEVATOR", "" } }, false },
        { "elevator missing", [] { return true; }, { { "VEXO_TEST_ELEVATOR", "/nonexistent/pkexec" } },
            false },
        { "script writable by its group",
            [&] { return ::chmod(QFile::encodeName(bundle.script()), 0775) == 0; }, {}, false },
        { "Resources writable by its group", [&] { return ::chmod(QFile::encodeName(resources), 0775) == 0; },
            {}, false },
        { "script not executable", [&] { return ::chmod(QFile::encodeName(bundle.script()), 0644) == 0; }, {},
            false },
        { "script linked to a user's file",
            [&] {
                // The user file logs a marker through FAKE_ELEVATOR_LOG if run, is chowned to uid
                // and gid 65534, and then replaces the script path through a symbolic link.
                return writeFile(userFile, "#!/bin/sh\ntouch \"$FAKE_ELEVATOR_LOG/pwned\"\n", kExecutable)
                    && ::chown(QFile::encodeName(userFile), 65534, 65534) == 0
                    && QFile::remove(bundle.script()) && QFile::link(userFile, bundle.script());
            },
            {}, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // chown to another user fails without root, so that case is skipped instead of failing in
        // arrange().
        if (c.needsRoot && ::getuid() != 0) {
            std::printf("skipped without root: %s\n", c.tag);
            continue;
        }
        // A case that could not be set up proves nothing, so the test stops here.
        ASSERT_TRUE(c.arrange());
        const ProbeBundle::Run run = bundle.run({ "uninstall", " vistel" }, c.env);
        EXPECT_EQ(run.output, "2");
        EXPECT_FALSE(run.elevatorStarted);
        // Back to the trusted bundle for the next case.
        ::chmod(QFile::encodeName(resources), 0755);
        // installStubScript() removes the script path first, which drops a link or a changed mode
        // and also recreates the script after the "no script" case.
        ASSERT_TRUE(bundle.installStubScript());
    }
}

// The bundle folder's name carries a quote, a semicolon and a hash. It appears verbatim inside the
// script path given to the elevator, and no marker file appears in either folder.
TEST(UninstallHelper, HandsOverAFolderNameFullOfShellSyntaxAsItStands)
{
    ProbeBundle bundle(QStringLiteral("it's; touch pwned #"));
    ASSERT_TRUE(bundle.ready());
    const ProbeBundle::Run run = bundle.run({ "uninstall", " corvane vistel" });
    EXPECT_EQ(run.output, "0");
    EXPECT_EQ(
        run.elevatorArgv, QStringList({ "--disable-internal-agent", bundle.script(), "corvane", "vistel" }));
    EXPECT_EQ(run.scriptArgv, QStringList({ "corvane", "vistel" }));
    EXPECT_FALSE(QFileInfo::exists(bundle.root() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(bundle.bundle() + "/pwned"));
}

} // namespace
