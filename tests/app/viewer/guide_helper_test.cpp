// The guide opener against a recording stand-in for xdg-open, first on PATH: the sections QML
// asks for, a bundle in a folder full of shell and URL syntax, and a bundle with no guide.
#include <viewer/VexoGuideHelper.h>

#include "qt_test_app.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Qt looks for the opener on PATH once, at the first URL it opens.
QGuiApplication& guiApp()
{
    static const bool pathSet = [] {
        qputenv("PATH", QByteArray(VEXO_FAKE_LAUNCHER_DIR ":") + qgetenv("PATH"));
        return true;
    }();
    (void)pathSet;
    return testApp<QGuiApplication>();
}

// The opener's arguments once it has run, or nothing after five seconds.
QStringList waitForLaunch(const QString& record, int timeoutMs = 5000)
{
    // Polls in 10 ms waits that keep the event loop running; the record file appearing is taken as
    // the sign that the opener has run.
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(record) && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& arg : file.readAll().split('\0'))
        args << QString::fromUtf8(arg);
    args.removeLast(); // after the last NUL
    return args;
}

// canonicalFilePath resolves ".." and symlinks and is empty for a file that does not exist, so
// paths reached different ways compare equal.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

TEST(VexoGuideHelper, OpensTheGuideAtTheSectionQmlAsksFor)
{
    guiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    VexoGuideHelper helper(QStringLiteral("vistel"));
    const QString guide = canonical(QCoreApplication::applicationDirPath() + "/../Resources/index.html");
    ASSERT_FALSE(guide.isEmpty()) << "the build copies the guide beside bin/";
    QFile guideFile(guide);
    ASSERT_TRUE(guideFile.open(QIODevice::ReadOnly));
    const QByteArray guideText = guideFile.readAll();

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("guideHelper"), &helper);
    struct Case {
        const char* call;
        const char* fragment; // null: no fragment at all
    };
    // A leading '#' is dropped, so 'x' and '#x' give the same fragment; no argument and an empty
    // one both give a bare file URL.
    const Case cases[] = {
        { "guideHelper.open('VEXO_TARGET_SECTION')", "vistel" },
        { "guideHelper.open()", nullptr },
        { "guideHelper.open('')", nullptr },
        { "guideHelper.open('x')", "x" },
        { "guideHelper.open('#x')", "x" },
        { "guideHelper.open('oculus')", "oculus" },
    };
    QTemporaryDir records;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case records to its own numbered file, so a record left by an earlier launch cannot
        // satisfy the next wait.
        const QString record = records.filePath(QString::number(n++));
        // Set in this process's environment so that the opener launched from here inherits the
        // record path.
        qputenv("VEXO_XDG_RECORD", record.toUtf8());
        QQmlExpression call(engine.rootContext(), nullptr, QString::fromLatin1(c.call));
        call.evaluate();
        ASSERT_FALSE(call.hasError()) << call.error().toString().toStdString();
        const QStringList args = waitForLaunch(record);
        ASSERT_EQ(args.size(), 1) << args.join(' ').toStdString();
        // StrictMode makes a badly escaped URL invalid, so a raw path with spaces or '%' fails
        // here instead of being patched up.
        const QUrl url(args[0], QUrl::StrictMode);
        ASSERT_TRUE(url.isLocalFile()) << args[0].toStdString();
        EXPECT_EQ(canonical(url.toLocalFile()), guide);
        EXPECT_EQ(url.hasFragment(), c.fragment != nullptr) << args[0].toStdString();
        if (c.fragment) {
            EXPECT_EQ(url.fragment(), QString::fromLatin1(c.fragment));
            // "x" need not be an anchor in the guide; every other fragment must match an id
            // attribute in it.
            if (QByteArray(c.fragment) != "x") {
                EXPECT_TRUE(guideText.contains("id=\"" + QByteArray(c.fragment) + "\"")) << "no such anchor";
            }
        }
    }
}

// Copies the probe program to <root>/bin and runs it there with one argument.
struct ProbeRun {
    QStringList launch;
    QString errors;
};
// The copy under <root>/bin makes the helper look for the guide relative to that copy, at
// <root>/bin/../Resources/index.html. EXPECT is used rather than ASSERT because this function
// returns a value.
ProbeRun runProbe(const QString& root, const QString& section, const QString& record)
{
    EXPECT_TRUE(QDir().mkpath(root + "/bin"));
    const QString probe = root + "/bin/guide_probe";
    EXPECT_TRUE(QFile::copy(QStringLiteral(VEXO_GUIDE_PROBE), probe));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VEXO_XDG_RECORD"), record);
    process.setProcessEnvironment(env);
    process.start(probe, { section });
    EXPECT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
    ProbeRun run;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    // The missing-guide case passes a null section and expects no launch, so it waits only 300 ms
    // rather than five seconds.
    run.launch = waitForLaunch(record, section.isNull() ? 300 : 5000);
    return run;
}

TEST(VexoGuideHelper, HostileInstallFolderArrivesAsOneArgument)
{
    guiApp();
    QTemporaryDir tmp;
    // Spaces, quotes, ';', '#', '%', '&' and "$(id)" would each change a shell command or a URL if
    // passed through unescaped; the test needs them back unchanged as one argument.
    const QString root = tmp.path() + QStringLiteral("/g d/a'b\"c;d #e%f&g$(id)");
    ASSERT_TRUE(QDir().mkpath(root + "/Resources"));
    QFile guide(root + "/Resources/index.html");
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    // The guide holds only the anchor that the section asks for.
    guide.write("<h2 id=\"oculus\">Headset</h2>\n");
    guide.close();

    const ProbeRun run = runProbe(root, QStringLiteral("oculus"), tmp.filePath("record"));
    ASSERT_EQ(run.launch.size(), 1) << run.launch.join('|').toStdString() << run.errors.toStdString();
    const QUrl url(run.launch[0], QUrl::StrictMode);
    EXPECT_EQ(canonical(url.toLocalFile()), canonical(guide.fileName())) << run.launch[0].toStdString();
    EXPECT_EQ(url.fragment(), QStringLiteral("oculus"));
}

TEST(VexoGuideHelper, MissingGuideLaunchesNothingAndSaysWhere)
{
    guiApp();
    QTemporaryDir tmp;
    // Nothing is created under this root apart from bin, so there is no guide for the probe to
    // find.
    const QString root = tmp.path() + QStringLiteral("/no guide");
    const ProbeRun run = runProbe(root, QString(), tmp.filePath("record"));
    EXPECT_TRUE(run.launch.isEmpty());
    EXPECT_TRUE(run.errors.contains("User guide not found: " + root + "/bin/../Resources/index.html"))
        << run.errors.toStdString();
}

} // namespace
