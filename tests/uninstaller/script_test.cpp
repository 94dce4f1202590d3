// The removal script on fake installations under a temporary root (its root line rewritten):
// what each word removes, every refusal leaving everything as it was, and canaries outside the
// root that links inside the suite point at.
#include "suite_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace suite_fixture;

// Path → type, mode and content (or link target) of everything under a folder, links unfollowed.
QMap<QString, QString> listing(const QString& folder)
{
    QMap<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString value = QString::number(info.permissions(), 16);
        if (info.isSymLink())
            value += " link " + info.symLinkTarget();
        else if (info.isDir())
            value += " folder";
        else
            value += " " + QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex();
        entries.insert(path.mid(folder.size()), value);
    }
    return entries;
}

// What differs between two listings, one line per path.
QStringList changes(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList lines;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()))
            lines << "gone: " + it.key();
        else if (after.value(it.key()) != it.value())
            lines << "changed: " + it.key() + " " + it.value() + " -> " + after.value(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            lines << "new: " + it.key();
    }
    return lines;
}

class RemovalScript : public ::testing::Test {
public:
    void SetUp() override { build(); }

    // Everything under the temporary folder made again from nothing.
    void rebuild()
    {
        ASSERT_TRUE(QDir(temp.path()).removeRecursively() && QDir().mkpath(temp.path()));
        build();
    }

    void build()
    {
        // The installed script, with its root line moved to the temporary root.
        QList<QByteArray> lines = readFile(VEXO_UNINSTALL_SCRIPT).split('\n');
        ASSERT_EQ(lines.count("root=''"), 1) << "the script has one root line";
        lines[lines.indexOf("root=''")] = "root='" + QFile::encodeName(root) + "'";
        ASSERT_TRUE(writeFile(script, lines.join('\n'), kExecutable));

        for (const char* key : { "stowfs", "corvane", "tellis", "vistel", "resources" }) {
            const QString folder = suite(key);
            ASSERT_TRUE(writeFile(folder + "/Contents/file.txt", key));
            ASSERT_TRUE(writeFile(folder + "/Contents/deep/er/data.bin", QByteArray(5000, 'x')));
            // Links inside point outside the root: removing them must not follow them.
            ASSERT_TRUE(QFile::link(canaryFolder, folder + "/link-to-folder"));
            ASSERT_TRUE(QFile::link(canaryFolder + "/canary.txt", folder + "/Contents/link-to-file"));
        }
        ASSERT_TRUE(writeFile(desktopEntry, "[Desktop Entry]\n"));
        ASSERT_TRUE(writeFile(QFileInfo(desktopEntry).path() + "/other-vendor.desktop", "[Desktop Entry]\n"));
        ASSERT_TRUE(writeFile(mimePackage, "<mime-info/>\n"));
        ASSERT_TRUE(writeFile(QFileInfo(mimePackage).path() + "/other-vendor.xml", "<mime-info/>\n"));
        ASSERT_TRUE(writeFile(canaryFolder + "/canary.txt", "alive"));
        ASSERT_TRUE(writeFile(canaryFolder + "/inner/more.txt", "alive too"));
        ASSERT_TRUE(writeFile(root + "/usr/lib/other/keep.so", "not ours"));
        ASSERT_TRUE(QDir().mkpath(log));
    }

    QString suite(const QString& key) const
    {
        if (key == "stowfs")
            return root + VexoSuite::stowfsPath();
        if (key == "resources")
            return root + VexoSuite::suitePrefix() + "/VEXO Uninstaller";
        return root + VexoSuite::applicationFolder(*VexoSuite::application(bundleIdentifierOf(key)));
    }

    // Runs the script with words, as root would through the elevator, directly or by program.
    int run(const QStringList& words, const QStringList& program = {}, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(extra);
        environment.insert("FAKE_ELEVATOR_LOG", log);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        const QStringList command = program + QStringList(script) + words;
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    TempRoot temp;
    const QString root = temp / "root";
    const QString script = temp / "uninstall_vexo.sh";
    const QString canaryFolder = temp / "canary";
    const QString log = temp / "log";
    const QString desktopEntry = root + VEXO_DESKTOP_ENTRY;
    const QString mimePackage = root + VEXO_INSTALLED_MIME_PACKAGE;
};

TEST_F(RemovalScript, RemovesTheNamedFoldersAndNothingElse)
{
    struct Case {
        QStringList words;
        QStringList absent; // installed no more beforehand
        QStringList removedFolders; // relative to the root
    };
    const QString prefix = VexoSuite::suitePrefix();
    const QString stowfsParent = QFileInfo(VexoSuite::stowfsPath()).path();
    const QString entry = VEXO_DESKTOP_ENTRY;
    const QString mime = VEXO_INSTALLED_MIME_PACKAGE;
    const Case cases[] = {
        { { "vistel" }, {}, { prefix + "/VEXO Vistel", entry, mime } },
        { { "stowfs", "tellis" }, {}, { VexoSuite::stowfsPath(), prefix + "/VEXO Tellis" } },
        { { "tellis", "resources" }, {}, { prefix + "/VEXO Tellis", prefix + "/VEXO Uninstaller" } },
        { { "corvane" }, { "corvane" }, {} },
        { { "stowfs", "corvane", "tellis", "vistel", "resources" }, {}, { prefix, stowfsParent, entry, mime } },
        { { "vistel" }, { "desktop entry", "MIME package" }, { prefix + "/VEXO Vistel" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        ASSERT_NO_FATAL_FAILURE(rebuild());
        for (const QString& key : c.absent) {
            ASSERT_TRUE(key == "desktop entry" ? QFile::remove(desktopEntry)
                    : key == "MIME package"    ? QFile::remove(mimePackage)
                                               : QDir(suite(key)).removeRecursively());
        }
        QMap<QString, QString> expected = listing(temp.path());
        for (const QString& folder : c.removedFolders) {
            for (auto it = expected.begin(); it != expected.end();) {
                const QString path = it.key().mid(QStringLiteral("/root").size());
                it = path == folder || path.startsWith(folder + "/") ? expected.erase(it) : std::next(it);
            }
        }
        EXPECT_EQ(run(c.words), 0);
        EXPECT_EQ(changes(expected, listing(temp.path())), QStringList());
    }
}

TEST_F(RemovalScript, RefusesAndRemovesNothing)
{
    struct Case {
        const char* tag;
        QStringList words;
        std::function<bool(RemovalScript&)> arrange;
        bool needsRoot = false;
    };
    const auto none = [](RemovalScript&) { return true; };
    const auto outsideFolder = [](RemovalScript& t, const QString& key) {
        return QDir(t.suite(key)).removeRecursively() && QFile::link(t.canaryFolder, t.suite(key));
    };
    // The folder levels above a file: 1 its own folder, 2 the one above that.
    const auto above = [](const QString& file, int levels) {
        QString folder = file;
        for (int i = 0; i < levels; ++i)
            folder = QFileInfo(folder).path();
        return QFile::encodeName(folder);
    };
    const Case cases[] = {
        { "no word", {}, none },
        { "out of order", { "vistel", "tellis" }, none },
        { "repeated", { "tellis", "tellis" }, none },
        { "unknown", { "stowfs", "everything" }, none },
        { "shell syntax", { "tellis;", "rm" }, none },
        { "an option", { "--", "vistel" }, none },
        { "a component is a link", { "stowfs", "vistel" },
            [&](RemovalScript& t) { return outsideFolder(t, "vistel"); } },
        { "a component is a file", { "tellis" },
            [](RemovalScript& t) {
                return QDir(t.suite("tellis")).removeRecursively() && writeFile(t.suite("tellis"), "file");
            } },
        { "the desktop entry is a link", { "stowfs", "vistel" },
            [](RemovalScript& t) {
                return QFile::remove(t.desktopEntry) && QFile::link(t.canaryFolder + "/canary.txt", t.desktopEntry);
            } },
        { "the MIME package is a link", { "vistel" },
            [](RemovalScript& t) {
                return QFile::remove(t.mimePackage) && QFile::link(t.canaryFolder + "/canary.txt", t.mimePackage);
            } },
        { "the desktop entry is a folder", { "vistel" },
            [](RemovalScript& t) { return QFile::remove(t.desktopEntry) && QDir().mkpath(t.desktopEntry); } },
        { "the desktop entry's folder is reached through a link", { "vistel" },
            [](RemovalScript& t) {
                const QString folder = QFileInfo(t.desktopEntry).path();
                return QFile::rename(folder, t.temp / "real-applications") && QFile::link(t.temp / "real-applications", folder);
            } },
        { "the prefix is reached through a link", { "corvane" },
            [](RemovalScript& t) {
                const QString opt = t.root + "/opt";
                return QFile::rename(opt, t.temp / "real-opt") && QFile::link(t.temp / "real-opt", opt);
            } },
        // Whoever can change a folder above the entry could swap it between check and removal.
        { "the desktop entry's folder is writable by its group", { "stowfs", "vistel" },
            [&](RemovalScript& t) { return ::chmod(above(t.desktopEntry, 1), 0775) == 0; } },
        { "a folder further above is writable by others", { "vistel" },
            [&](RemovalScript& t) { return ::chmod(above(t.desktopEntry, 3), 0757) == 0; } },
        { "the MIME package's folder is writable by others", { "vistel" },
            [&](RemovalScript& t) { return ::chmod(above(t.mimePackage, 1), 0777) == 0; } },
        { "a folder above the desktop entry belongs to another user", { "vistel" },
            [&](RemovalScript& t) { return ::chown(above(t.desktopEntry, 2), 65534, 65534) == 0; }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        if (c.needsRoot && ::getuid() != 0) {
            std::printf("skipped without root: %s\n", c.tag);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(rebuild());
        ASSERT_TRUE(c.arrange(*this));
        const QMap<QString, QString> before = listing(temp.path());
        EXPECT_EQ(run(c.words), 1);
        EXPECT_EQ(changes(before, listing(temp.path())), QStringList());
    }
}

// The password prompt may stand open for minutes: what runs is judged when the script runs, for
// every user, since the folders go for everyone.
TEST_F(RemovalScript, RemovesNoApplicationThatRuns)
{
    const QStringList asNobody { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
    struct Case {
        const char* tag;
        QStringList words;
        QString runs; // the key whose program runs, or "canary": a copy outside the suite
        bool asOtherUser;
        bool deleted; // the program's file removed after it started
        int status;
    };
    const Case cases[] = {
        { "the viewer, ours", { "stowfs", "tellis", "vistel", "resources" }, "vistel", false, false, 3 },
        { "Corvane, another user's", { "stowfs", "corvane" }, "corvane", true, false, 3 },
        { "Tellis, its file replaced since it started", { "tellis" }, "tellis", false, true, 3 },
        { "the viewer, not named", { "stowfs", "tellis" }, "vistel", false, false, 0 },
        { "a copy elsewhere", { "vistel" }, "canary", false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        if (c.asOtherUser && ::getuid() != 0) {
            std::printf("skipped without root: %s\n", c.tag);
            continue;
        }
        ASSERT_NO_FATAL_FAILURE(rebuild());
        const QString program
            = (c.runs == "canary" ? canaryFolder : suite(c.runs) + "/bin") + "/VEXO-Program";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()) && QFile::copy("/bin/sleep", program)
            && QFile(program).setPermissions(kExecutable));
        // Another user must reach the program.
        ASSERT_EQ(::chmod(QFile::encodeName(temp.path()), 0755), 0);
        Child child(program, c.asOtherUser ? asNobody : QStringList());
        ASSERT_TRUE(child.waitForExec(program));
        if (c.deleted) {
            ASSERT_TRUE(QFile::remove(program) && writeFile(program, "new version", kExecutable));
        }
        const QMap<QString, QString> before = listing(temp.path());
        EXPECT_EQ(run(c.words), c.status);
        if (c.status == 3)
            EXPECT_EQ(changes(before, listing(temp.path())), QStringList()) << "nothing removed";
        else
            EXPECT_FALSE(QFileInfo::exists(suite(c.words.last())));
        EXPECT_EQ(::kill(child.pid(), 0), 0) << "still running";
    }
}

// Whoever can write the folders above the desktop entry and the MIME package may create them after
// the checks found them absent: what was not there to check must not be removed, whenever it appears.
TEST_F(RemovalScript, RemovesNoEntryThatAppearsAfterTheChecks)
{
    ASSERT_TRUE(QFile::remove(desktopEntry) && QFile::remove(mimePackage));
    for (const QString& file : { desktopEntry, mimePackage })
        ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(file).path()), 0777), 0);
    // The viewer's folder goes right before the two files. With this many files in it, rm takes
    // a couple of hundred milliseconds: time to create them once the removal has begun and before
    // the script reaches them, with no hook in the script.
    const QByteArray many = QFile::encodeName(suite("vistel") + "/many");
    ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(many)));
    for (int i = 0; i < 20000; ++i) {
        const int fd = ::open(many + '/' + QByteArray::number(i), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct stat start;
    ASSERT_EQ(::stat(many, &start), 0);
    std::atomic<bool> ended { false };
    bool created = false;
    bool whileRemoving = false; // the folder still there after both files were made
    std::thread other([&] {
        // The folder's modification time moves with the first file rm removes from it.
        struct stat now;
        while (::stat(many, &now) == 0 && now.st_mtim.tv_sec == start.st_mtim.tv_sec
            && now.st_mtim.tv_nsec == start.st_mtim.tv_nsec) {
            if (ended)
                return;
            ::usleep(200);
        }
        created = writeFile(desktopEntry, "[Desktop Entry]\n") && writeFile(mimePackage, "<mime-info/>\n");
        whileRemoving = ::stat(many, &now) == 0;
    });
    const int status = run({ "vistel" });
    ended = true;
    other.join();
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFileInfo::exists(suite("vistel")));
    ASSERT_TRUE(created);
    EXPECT_TRUE(QFileInfo::exists(desktopEntry));
    EXPECT_TRUE(QFileInfo::exists(mimePackage));
    if (!whileRemoving)
        std::printf("the files came only after the viewer's folder was gone\n");
}

TEST_F(RemovalScript, RefusesAFolderSwappedForALinkBeforeItRuns)
{
    const QMap<QString, QString> canaries = listing(canaryFolder);
    QProcessEnvironment swap;
    swap.insert("FAKE_ELEVATOR_SWAP", suite("vistel") + "=" + canaryFolder);
    EXPECT_EQ(run({ "stowfs", "vistel" }, { VEXO_FAKE_ELEVATOR, "--disable-internal-agent" }, swap), 1);
    EXPECT_EQ(changes(canaries, listing(canaryFolder)), QStringList());
    EXPECT_TRUE(QFileInfo::exists(suite("stowfs") + "/Contents/file.txt")) << "checked before anything goes";
    EXPECT_TRUE(QFileInfo::exists(suite("vistel") + ".swapped/Contents/file.txt"));
}

TEST_F(RemovalScript, ReportsAFailureAsTwoAndNeverAsTheElevatorsOwnStatus)
{
    // A failing command's 127 (not found) must not read as "no prompt possible".
    QList<QByteArray> lines = readFile(script).split('\n');
    const int trap = lines.indexOf("trap 'exit 2' HUP INT TERM");
    ASSERT_GT(trap, 0);
    lines.insert(trap + 1, "no-such-command-anywhere");
    ASSERT_TRUE(writeFile(temp / "failing.sh", lines.join('\n'), kExecutable));
    QProcess failing;
    failing.setProcessChannelMode(QProcess::ForwardedChannels);
    failing.start(temp / "failing.sh", { "vistel" });
    ASSERT_TRUE(failing.waitForFinished(30000));
    EXPECT_EQ(failing.exitCode(), 2);

    if (::getuid() != 0) {
        std::printf("skipped without root: a removal that fails part-way\n");
        return;
    }
    // As another user, the script cannot remove a folder root owns inside the component.
    ASSERT_TRUE(writeFile(suite("vistel") + "/Contents/locked/file", "root's"));
    ASSERT_EQ(::chown(QFile::encodeName(suite("vistel")), 65534, 65534), 0);
    ASSERT_EQ(::chown(QFile::encodeName(suite("vistel") + "/Contents"), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()), 0755), 0);
    EXPECT_EQ(
        run({ "vistel" }, { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" }), 2);
    EXPECT_TRUE(QFileInfo::exists(suite("vistel") + "/Contents/locked/file"));
}

} // namespace
