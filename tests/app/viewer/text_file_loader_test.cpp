// The text file loader: resources and files, text mode, the NUL end, failures that keep the earlier
// text, and the change signals.
#include <viewer/TextFileLoader.h>

#include "qt_test_app.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(TextFileLoader, LoadsEachNewNameAndKeepsTheLastGoodText)
{
    testApp();
    QTemporaryDir dir;
    const QString good = writeFile(dir, "good.txt", "caf\xc3\xa9\r\nline two\n");
    const QString nul = writeFile(dir, "nul.txt", QByteArray("before\0after", 12));
    const QString empty = writeFile(dir, "empty.txt", "");

    TextFileLoader loader;
    QSignalSpy names(&loader, &TextFileLoader::fileNameChanged);
    QSignalSpy contents(&loader, &TextFileLoader::fileContentChanged);
    struct Step {
        QString name;
        QString content; // after the step
        int notified; // signals of each kind, in all so far
    };
    const Step steps[] = {
        { good, QString::fromUtf8("caf\xc3\xa9\nline two\n"), 1 },
        { good, QString::fromUtf8("caf\xc3\xa9\nline two\n"), 1 }, // the same name: nothing
        { dir.filePath("missing.txt"), QString::fromUtf8("caf\xc3\xa9\nline two\n"), 2 },
        { QString(), QString::fromUtf8("caf\xc3\xa9\nline two\n"), 3 },
        { nul, "before", 4 },
        { dir.path(), "before", 5 }, // a folder cannot be read as text
        { empty, "", 6 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name.toStdString());
        loader.setFileName(step.name);
        EXPECT_EQ(loader.fileName(), step.name);
        EXPECT_EQ(loader.fileContent(), step.content);
        EXPECT_EQ(names.size(), step.notified);
        EXPECT_EQ(contents.size(), step.notified);
    }
}

} // namespace
