// The settings store through QML documents, over the user's store in a scratch configuration folder:
// stored values replace defaults, changes are written back key by key, keys no property declares are
// removed, groups stay apart, a value of the wrong type is rewritten, and a second instance of one
// group is reported.
#include <viewer/TembraSettings.h>

#include "qt_test_app.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

class SettingsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The store's folder is read once per process, before the first settings object.
        static QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        testApp();
        QCoreApplication::setOrganizationDomain(QStringLiteral("vexo.invalid"));
        QCoreApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
        qmlRegisterType<TembraSettings>("TembraSettings", 1, 0, "TembraSettings");
        s_file = config.path() + QStringLiteral("/vexo.invalid/VEXO-Vistel.conf");
    }
    void SetUp() override
    {
        QSettings all;
        all.clear();
        all.sync();
    }
    void TearDown() override
    {
        root.reset();
        QSettings all;
        all.clear();
        all.sync();
    }

    // Writes the store's file as the text given (the store reads it at the next settings object).
    static void storeText(const QByteArray& text)
    {
        QSettings().sync();
        QDir().mkpath(QFileInfo(s_file).path());
        QFile file(s_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // Other settings objects of the process cache the file: make them read it again.
        QSettings reread;
        reread.sync();
    }

    // "group/key=value" lines of the file as written so far, in file order.
    static QStringList stored()
    {
        QCoreApplication::processEvents(); // the store writes its changes out from the event loop
        QFile file(s_file);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return lines;
        QString group;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith('[') && line.endsWith(']'))
                group = line.mid(1, line.size() - 2);
            else if (!line.isEmpty())
                lines << group + '/' + line;
        }
        return lines;
    }

    QObject* load(const char* body)
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(QByteArray("import QtQml 2.2\nimport TembraSettings 1.0\nQtObject {\n") + body + "\n}",
            QUrl(QStringLiteral("file:///settings_test.qml")));
        root.reset(component->create());
        EXPECT_TRUE(root) << component->errorString().toStdString();
        return root.get();
    }
    QObject* settings(const char* name) { return qvariant_cast<QObject*>(root->property(name)); }

    static inline QString s_file;
    QQmlEngine engine;
    std::unique_ptr<QQmlComponent> component;
    std::unique_ptr<QObject> root;
};

const char* const kWindowSettings
    = "property TembraSettings common: TembraSettings { settingsGroup: \"commonSettings\"\n"
      "  property int x: 5; property int width: 640 }\n"
      "property TembraSettings shortcuts: TembraSettings { settingsGroup: \"shortcuts\"\n"
      "  property string open: \"Ctrl+O\" }";

TEST_F(SettingsTest, FirstRunKeepsTheDefaultsAndWritesOnlyWhatChanges)
{
    load(kWindowSettings);
    EXPECT_EQ(settings("common")->property("x").toInt(), 5);
    EXPECT_EQ(settings("shortcuts")->property("open").toString(), "Ctrl+O");
    EXPECT_EQ(stored(), QStringList());

    settings("common")->setProperty("x", 7);
    EXPECT_EQ(stored(), QStringList { "commonSettings/x=7" });
    settings("shortcuts")->setProperty("open", "Ctrl+P");
    settings("common")->setProperty("width", 800);
    EXPECT_EQ(stored(), (QStringList { "commonSettings/width=800", "commonSettings/x=7", "shortcuts/open=Ctrl+P" }));
}

TEST_F(SettingsTest, StoredValuesReplaceDefaultsAndUnusedKeysAreRemoved)
{
    storeText("[commonSettings]\nx=100\n[shortcuts]\nopen=Ctrl+P\nquitOld=Ctrl+Q\n[other]\nkeep=1\n");
    load(kWindowSettings);
    EXPECT_EQ(settings("common")->property("x").toInt(), 100);
    EXPECT_EQ(settings("common")->property("width").toInt(), 640);
    EXPECT_EQ(settings("shortcuts")->property("open").toString(), "Ctrl+P");
    root.reset();
    EXPECT_EQ(stored(), (QStringList { "commonSettings/x=100", "other/keep=1", "shortcuts/open=Ctrl+P" }));
}

TEST_F(SettingsTest, AValueOfTheWrongTypeKeepsTheDefaultAndIsRewrittenAtTheNextChange)
{
    storeText("[commonSettings]\nx=abc\nwidth=1024\n");
    load(kWindowSettings);
    EXPECT_EQ(settings("common")->property("x").toInt(), 5);
    EXPECT_EQ(settings("common")->property("width").toInt(), 1024);
    settings("shortcuts")->setProperty("open", "Ctrl+K");
    EXPECT_EQ(stored(), (QStringList { "commonSettings/width=1024", "commonSettings/x=abc", "shortcuts/open=Ctrl+K" }));
    settings("common")->setProperty("width", 1280);
    EXPECT_EQ(stored(), (QStringList { "commonSettings/width=1280", "commonSettings/x=5", "shortcuts/open=Ctrl+K" }));
}

TEST_F(SettingsTest, AGroupChangedAfterCompletionTakesOnlyLaterWrites)
{
    storeText("[commonSettings]\nx=100\n");
    load(kWindowSettings);
    QObject* common = settings("common");
    common->setProperty("settingsGroup", "moved");
    EXPECT_EQ(common->property("x").toInt(), 100);
    common->setProperty("x", 3);
    EXPECT_EQ(stored(), (QStringList { "commonSettings/x=100", "moved/x=3" }));
}

TEST_F(SettingsTest, ASecondInstanceOfOneGroupIsReportedOnce)
{
    LogCapture log;
    load("property TembraSettings a: TembraSettings { settingsGroup: \"commonSettings\"; property int x: 1 }\n"
         "property TembraSettings b: TembraSettings { settingsGroup: \"commonSettings\"; property int y: 2 }\n"
         "property TembraSettings c: TembraSettings { settingsGroup: \"shortcuts\"; property int z: 3 }");
    ASSERT_EQ(log.warnings().size(), 1) << log.warnings().join('\n').toStdString();
    EXPECT_TRUE(log.warnings()[0].contains("\"commonSettings\""));
    // Once the first is gone, a new instance of the group is alone again.
    root.reset();
    load("property TembraSettings a: TembraSettings { settingsGroup: \"commonSettings\"; property int x: 1 }");
    EXPECT_EQ(log.warnings().size(), 1);
}

} // namespace
