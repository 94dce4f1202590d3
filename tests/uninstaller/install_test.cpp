// The program as installed: laid out as a bundle, with the removal script fixed to the real
// root, and without the test copy's hooks.
#include "suite_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

using namespace suite_fixture;

// Whether the bytes hold the text as 8-bit or as UTF-16 (how QStringLiteral stores it).
bool holds(const QByteArray& bytes, const char* text)
{
    const QString string = QString::fromLatin1(text);
    const QByteArray utf16(reinterpret_cast<const char*>(string.utf16()), string.size() * 2);
    return bytes.contains(text) || bytes.contains(utf16);
}

TEST(InstalledUninstaller, IsABundleWithItsScriptAndReadsNoTestHook)
{
    TempRoot destination;
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), destination.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(
        QStringLiteral(VEXO_CMAKE_COMMAND), { "--install", VEXO_BUILD_DIR, "--component", "uninstaller" });
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0);

    const QString folder = destination.path() + VexoSuite::suitePrefix() + "/VEXO Uninstaller";
    const QFileInfo program(folder + "/bin/VEXO-Uninstaller");
    const QFileInfo script(folder + "/Resources/uninstall_vexo.sh");
    ASSERT_TRUE(program.isFile() && program.isExecutable());
    ASSERT_TRUE(script.isFile() && script.isExecutable());

    const QByteArray installed = readFile(program.filePath());
    const QByteArray testCopy = readFile(VEXO_TEST_COPY);
    for (const char* hook : { "VEXO_TEST_SUITE_ROOT", "VEXO_TEST_ELEVATOR" }) {
        EXPECT_FALSE(holds(installed, hook)) << hook;
        EXPECT_TRUE(holds(testCopy, hook)) << hook << " (the search must be able to find it)";
    }
    EXPECT_TRUE(holds(installed, "/usr/bin/pkexec"));

    const QList<QByteArray> lines = readFile(script.filePath()).split('\n');
    EXPECT_EQ(lines.count("root=''"), 1);
    EXPECT_EQ(lines.count("prefix=\"$root" + VexoSuite::suitePrefix().toUtf8() + "\""), 1);
    EXPECT_EQ(lines.count("stowfs=\"$root" + VexoSuite::stowfsPath().toUtf8() + "\""), 1);
    // Where the viewer's install puts its desktop entry.
    EXPECT_EQ(lines.count("desktop_entry=\"$root" VEXO_DESKTOP_ENTRY "\""), 1);
}

} // namespace
