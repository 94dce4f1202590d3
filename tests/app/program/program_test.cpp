// The viewer as a program (its test copy: the same entry and documents, plus hooks): which command
// lines and file-open events open a movie, movies it cannot play, the window geometry kept across a
// restart and a SIGTERM, the main window failing to load, and no sound device.
#include "viewer_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using programtest::Viewer;

class ViewerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Names are UTF-8 on both sides of the command line.
        qputenv("LC_ALL", "C.UTF-8");
        // argc and argv are static because QCoreApplication keeps references to them for its whole
        // life, and locals would dangle once SetUpTestSuite returns.
        static int argc = 1;
        static char name[] = "app_program_test";
        static char* argv[] = { name, nullptr };
        // A static local, so the application object is made on the first suite set-up only and
        // never deleted. Qt allows just one, and a second set-up in the same run reuses it.
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        Q_UNUSED(app);
    }
};

// Each case starts a fresh viewer and checks which single source reaches the engine. A name that
// should open nothing must produce no source and no status, and the viewer must still exit with
// status 0.
TEST_F(ViewerProgram, OpensTheOneMovieItIsGivenOnTheCommandLineOrByAFileOpenEvent)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The files hold the text "movie", not a real movie. They only have to exist for the cases
    // that name them, relatively or absolutely.
    for (const char* name :
        { "X.MP4", "a b.mp4", "a#b.mp4", "a%20b.mp4", "\u00fcn\u00ef \u00e7.mp4", "x.mov", "-x.mp4", "s.VEXOprw" })
        ASSERT_TRUE(programtest::writeFile(folder + '/' + QString::fromUtf8(name), "movie"));
    struct Case {
        const char* tag;
        QStringList args;
        QString openEvent;
        QString opened; // the source the engine gets; empty for none
    };
    const Case cases[] = {
        { "upper-case suffix", { "X.MP4" }, {}, "file://" + folder + "/X.MP4" },
        { "the suite's own suffix", { "s.VEXOprw" }, {}, "file://" + folder + "/s.VEXOprw" },
        { "absolute with a space", { folder + "/a b.mp4" }, {}, "file://" + folder + "/a b.mp4" },
        { "hash", { "a#b.mp4" }, {}, "file://" + folder + "/a#b.mp4" },
        { "percent sign", { "a%20b.mp4" }, {}, "file://" + folder + "/a%20b.mp4" },
        { "not ASCII", { QString::fromUtf8("\u00fcn\u00ef \u00e7.mp4") }, {},
            "file://" + folder + QString::fromUtf8("/\u00fcn\u00ef \u00e7.mp4") },
        { "file:// is only a prefix", { "file://" + folder + "/a%20b.mp4" }, {}, "file://" + folder + "/a%20b.mp4" },
        { "another suffix", { "x.mov" }, {}, {} },
        { "an option", { "-x.mp4" }, {}, {} },
        { "two movies", { "X.MP4", "a b.mp4" }, {}, {} },
        { "nothing", {}, {}, {} },
        { "file-open event", {}, folder + "/a b.mp4", "file://" + folder + "/a b.mp4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        Viewer viewer;
        viewer.scriptMovies();
        if (!c.openEvent.isEmpty())
            viewer.environment().insert("VEXO_TEST_OPEN_EVENT", c.openEvent);
        viewer.start(c.args, folder);
        ASSERT_FALSE(viewer.window().isEmpty()) << "no window";
        // For the cases that open nothing, a 1.5 s wait that ends false is the passing outcome.
        if (c.opened.isEmpty())
            EXPECT_FALSE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }, 1500));
        else
            EXPECT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
        // Compared as a whole list, so the same movie opened twice also fails.
        EXPECT_EQ(viewer.sources(), c.opened.isEmpty() ? QStringList() : QStringList { c.opened });
        EXPECT_EQ(viewer.statuses(), QStringList());
        EXPECT_EQ(viewer.terminate(), 0);
    }
}

// The desktop entry opens both kinds of movie: it declares MP4 and the suite's own type, which the
// shared MIME database (shared-mime-info's own compiler) gives to names ending in ".vexoprw".
TEST(ViewerDesktopEntry, DeclaresTheTypesOfBothMovieSuffixes)
{
    // The last MimeType= line wins. SkipEmptyParts drops the empty piece left by a trailing ';',
    // so "video/mp4;video/x-vexoprw;" gives exactly two types.
    const QString entry = QString::fromUtf8(programtest::readFile(VEXO_DESKTOP_ENTRY));
    QStringList types;
    for (const QString& line : entry.split('\n')) {
        if (line.startsWith("MimeType="))
            types = line.mid(9).split(';', Qt::SkipEmptyParts);
    }
    EXPECT_EQ(types, (QStringList { "video/mp4", "video/x-vexoprw" }));

    // The package is compiled into a throwaway data directory, so the system's database is left
    // alone. Lines in globs2 read "weight:type:glob", hence the search for "type:glob".
    QTemporaryDir data;
    ASSERT_TRUE(QDir().mkpath(data.path() + "/mime/packages"));
    ASSERT_TRUE(programtest::writeFile(
        data.path() + "/mime/packages/vexo-vistel.xml", programtest::readFile(VEXO_MIME_PACKAGE)));
    QProcess update;
    update.start("update-mime-database", { data.path() + "/mime" });
    ASSERT_TRUE(update.waitForFinished(60000)) << "update-mime-database did not end";
    ASSERT_EQ(update.exitCode(), 0) << update.readAllStandardError().toStdString();
    const QByteArray globs = programtest::readFile(data.path() + "/mime/globs2");
    EXPECT_TRUE(globs.contains("video/x-vexoprw:*.vexoprw")) << globs.toStdString();
}

TEST_F(ViewerProgram, SaysSoForMoviesItCannotPlayAndEndsCleanly)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Cut to a third, so a real header is left but the movie breaks off. The size check keeps that
    // third above about 1.3 KB.
    QByteArray truncated = programtest::readFile(programtest::media("plain.mp4"));
    ASSERT_GT(truncated.size(), 4096);
    truncated.truncate(truncated.size() / 3);
    ASSERT_TRUE(programtest::writeFile(folder + "/truncated.mp4", truncated));
    QByteArray noise(65536, '\0');
    // A fixed seed makes the random file identical on every run, so a failure can be reproduced.
    QRandomGenerator generator(25);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    ASSERT_TRUE(programtest::writeFile(folder + "/random.mp4", noise));
    // A path of more than 1023 bytes in folders of 200-byte names.
    QString deep = folder;
    // Each step adds 201 bytes: a slash and 200 'd's. A 20-byte folder path, for example, grows to
    // 20 + 6 × 201 = 1226 bytes before the loop stops.
    while (deep.toUtf8().size() < 1100)
        deep += '/' + QString(200, QChar('d'));
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(programtest::writeFile(deep + "/long.mp4", truncated));

    // These run through the real engine (no scripted movies). Every one must produce a status
    // starting "Error in loading", and the viewer must still end with status 0 when terminated.
    const QString movies[] = { folder + "/missing.mp4", programtest::media("hevc.mp4"), folder + "/truncated.mp4",
        folder + "/random.mp4", deep + "/long.mp4" };
    for (const QString& movie : movies) {
        // Only the last 40 characters are traced, so the deep path stays readable in a failure
        // message.
        SCOPED_TRACE(movie.right(40).toStdString());
        Viewer viewer;
        viewer.start({ movie });
        ASSERT_FALSE(viewer.window().isEmpty()) << "no window";
        ASSERT_TRUE(viewer.waitFor([&] { return !viewer.statuses().isEmpty(); }));
        EXPECT_TRUE(viewer.statuses().first().startsWith("Error in loading")) << viewer.statuses().first().toStdString();
        EXPECT_EQ(viewer.terminate(), 0);
    }
}

// Geometry is seeded, changed through xdotool, and must be written to the settings on termination.
// A second run seeded with that file must open at the changed place.
TEST_F(ViewerProgram, KeepsItsWindowGeometryAcrossASigtermAndARestart)
{
    Viewer first;
    first.seedSettings("[commonSettings]\nx=0\ny=0\nwidth=2048\nheight=1024\n");
    first.start();
    const QString window = first.window();
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(first.waitFor([&] { return Viewer::geometry(window) == QRect(0, 0, 2048, 1024); }))
        << Viewer::geometry(window).width();
    programtest::output("xdotool", { "windowmove", window, "130", "70" });
    programtest::output("xdotool", { "windowsize", window, "1200", "700" });
    ASSERT_TRUE(first.waitFor([&] { return Viewer::geometry(window) == QRect(130, 70, 1200, 700); }));
    // The program learns of the change from the X server.
    ASSERT_TRUE(first.waitFor([&] { return first.knownGeometry() == QRect(130, 70, 1200, 700); }));
    // The settings file is read only after the process has ended, because the geometry is stored
    // as the program closes.
    EXPECT_EQ(first.terminate(), 0);
    const QString stored = QString::fromUtf8(programtest::readFile(first.settingsFile()));
    for (const char* line : { "x=130", "y=70", "width=1200", "height=700" })
        EXPECT_TRUE(stored.contains(line)) << line << " in\n" << stored.toStdString();

    Viewer second;
    // Seeded with the stored text as it stands, so the second run reads exactly what the first
    // wrote.
    second.seedSettings(stored.toUtf8());
    second.start();
    const QString again = second.window();
    ASSERT_FALSE(again.isEmpty());
    EXPECT_TRUE(second.waitFor([&] { return Viewer::geometry(again) == QRect(130, 70, 1200, 700); }));
    EXPECT_EQ(second.terminate(), 0);
}

TEST_F(ViewerProgram, EndsWithStatusOneWhenItsMainWindowCannotLoad)
{
    // A module of the main document that cannot load, found before the system's.
    QTemporaryDir imports;
    QDir().mkpath(imports.path() + "/QtQuick/Controls");
    ASSERT_TRUE(programtest::writeFile(
        imports.path() + "/QtQuick/Controls/qmldir", "module QtQuick.Controls\nplugin vexo_no_such_plugin\n"));
    Viewer viewer;
    viewer.environment().insert("QML2_IMPORT_PATH", imports.path());
    // Giving a movie does not change the outcome: the failed main document alone decides exit
    // status 1.
    viewer.start({ programtest::media("plain.mp4") });
    EXPECT_EQ(viewer.finished(), 1);
}

TEST_F(ViewerProgram, PlaysWithoutASoundDevice)
{
    for (bool scripted : { true, false }) {
        SCOPED_TRACE(scripted ? "scripted movie" : "the engine's own");
        Viewer viewer;
        // keys() returns a copy, so removing variables while walking it is fine. Dropping every
        // ALSOFT_ variable leaves OpenAL without the test environment's settings.
        for (const QString& name : viewer.environment().keys()) {
            if (name.startsWith("ALSOFT_"))
                viewer.environment().remove(name);
        }
        if (scripted)
            viewer.scriptMovies();
        viewer.start({ programtest::media("still_2048x1024.mp4") });
        ASSERT_FALSE(viewer.window().isEmpty());
        if (scripted) {
            EXPECT_TRUE(viewer.waitFor([&] { return !viewer.sources().isEmpty(); }));
            // With scripted movies, no status may come within 1 s of the source.
            EXPECT_FALSE(viewer.waitFor([&] { return !viewer.statuses().isEmpty(); }, 1000));
        } else {
            // With the real engine, a status may or may not come. The wait only lets loading run
            // for up to 3 s, and just the clean exit is checked.
            viewer.waitFor([&] { return !viewer.statuses().isEmpty(); }, 3000);
        }
        EXPECT_EQ(viewer.terminate(), 0);
    }
}

} // namespace
