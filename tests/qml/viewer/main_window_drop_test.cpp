// Drops on the viewer's main window, as the window system delivers them (QDragEnterEvent,
// QDragMoveEvent, QDropEvent), over the stand-in player item: which drops open which movie, which
// are refused, and names the player must get as they are on disk; the form for other platforms
// takes none.
#include "keep_graphics_mapped.h"
#include "midi_controller_stand_in.h"
#include "viewer_types.h"

#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The application of the whole run, ended after the last test so Qt releases its fonts and
// windows (the graphics modules stay mapped for the leak report).
class Application : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        // No session bus here: libdbus would keep a buffer to the end.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        QCoreApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
        QCoreApplication::setOrganizationDomain(QStringLiteral("vexo.invalid"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0"));
        registerViewerTestTypes();
    }
    void TearDown() override
    {
        keepGraphicsMapped();
        m_app.reset();
    }

private:
    QTemporaryDir m_config;
    int m_argc = 1;
    char m_name[32] = "main_window_drop_test";
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<QGuiApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const application
    = ::testing::AddGlobalTestEnvironment(new Application);

class MainWindowDrop : public ::testing::Test {
protected:
    void TearDown() override { m_engine.reset(); }

    void SetUp() override
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->rootContext()->setContextProperty(QStringLiteral("midiController"), &m_midi);
        m_engine->load(QUrl(document()));
        ASSERT_EQ(m_engine->rootObjects().size(), 1);
        m_window = qobject_cast<QQuickWindow*>(m_engine->rootObjects().first());
        ASSERT_TRUE(m_window);
        m_player = m_window->findChild<PlayItemStandIn*>();
        ASSERT_TRUE(m_player);
        // Drops go to the items under the point: the window must be laid out first.
        auto* screen = m_window->findChild<QQuickItem*>(QStringLiteral("player"));
        ASSERT_TRUE(screen);
        QElapsedTimer timer;
        timer.start();
        while ((!m_window->isExposed() || screen->width() < 600) && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(m_window->isExposed());
    }

    virtual QString document() const { return QStringLiteral("qrc:/qml/main_osx.qml"); }

    struct Drop {
        bool enterAccepted;
        bool dropAccepted;
    };

    // A drag of the urls entering the window's middle, moving and dropped there.
    Drop drop(const QList<QUrl>& urls, bool withText = false)
    {
        QMimeData mime;
        if (!urls.isEmpty())
            mime.setUrls(urls);
        if (withText)
            mime.setText(QStringLiteral("/movies/a.mp4"));
        const QPoint at(m_window->width() / 2, m_window->height() / 2);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &enter);
        QDragMoveEvent move(at + QPoint(1, 1), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &move);
        QDropEvent dropEvent(at + QPoint(1, 1), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_window, &dropEvent);
        return { enter.isAccepted(), dropEvent.isAccepted() };
    }

    MidiControllerStandIn m_midi;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
    PlayItemStandIn* m_player = nullptr;
};

QUrl file(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

TEST_F(MainWindowDrop, OpensTheFirstSupportedMovieAndRefusesTheRest)
{
    struct Case {
        const char* tag;
        QList<QUrl> urls;
        QString opened; // empty: nothing opened, the drop refused
    };
    const Case cases[] = {
        { "upper-case mp4", { file("/movies/MOVIE.MP4") }, "/movies/MOVIE.MP4" },
        { "upper-case vexoprw", { file("/movies/clip.VEXOPRW") }, "/movies/clip.VEXOPRW" },
        { "txt after mp4", { file("/movies/movie.mp4.txt") }, {} },
        { "no extension", { file("/movies/movie") }, {} },
        { "a dot only in a folder", { file("/movies.mp4/movie") }, {} },
        { "refused, then supported", { file("/movies/a.txt"), file("/movies/b.mp4") }, "/movies/b.mp4" },
        { "two supported", { file("/movies/c.mp4"), file("/movies/d.mp4") }, "/movies/c.mp4" },
        { "#, % and ? in the name", { file("/movies/clip #1 100% ?.mp4") }, "/movies/clip #1 100% ?.mp4" },
        { "escapes that are part of the name", { file("/movies/a%20b%23.mp4") }, "/movies/a%20b%23.mp4" },
        { "not ASCII", { file(QString::fromUtf8("/movies/\u00fcn\u00ef \u00e7.mp4")) },
            QString::fromUtf8("/movies/\u00fcn\u00ef \u00e7.mp4") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        m_player->setSource(QStringLiteral("/movies/before.mp4"));
        m_player->clearCalls();
        const Drop result = drop(c.urls);
        // Hovering is never refused.
        EXPECT_TRUE(result.enterAccepted);
        EXPECT_EQ(result.dropAccepted, !c.opened.isEmpty());
        if (c.opened.isEmpty()) {
            EXPECT_EQ(m_player->calls(), QStringList());
            EXPECT_EQ(m_player->source(), QStringLiteral("/movies/before.mp4"));
        } else {
            // The empty source first: even the movie playing now loads again.
            EXPECT_EQ(m_player->calls(), (QStringList { QStringLiteral("source "), "source " + c.opened }));
        }
    }
}

TEST_F(MainWindowDrop, IgnoresDragsWithoutFiles)
{
    for (const bool text : { false, true }) {
        SCOPED_TRACE(text ? "text" : "nothing");
        m_player->clearCalls();
        const Drop result = drop({}, text);
        EXPECT_TRUE(result.enterAccepted);
        EXPECT_FALSE(result.dropAccepted);
        EXPECT_EQ(m_player->calls(), QStringList());
    }
}

// The form for other platforms has no drop area: a dropped movie opens nothing.
class OtherPlatformsWindowDrop : public MainWindowDrop {
protected:
    QString document() const override { return QStringLiteral("qrc:/qml/main_win.qml"); }
};

TEST_F(OtherPlatformsWindowDrop, OpensNothing)
{
    m_player->setSource(QStringLiteral("/movies/before.mp4"));
    m_player->clearCalls();
    const Drop result = drop({ file("/movies/a.mp4"), file("/movies/clip.VEXOPRW") });
    EXPECT_FALSE(result.enterAccepted);
    EXPECT_FALSE(result.dropAccepted);
    EXPECT_EQ(m_player->calls(), QStringList());
    EXPECT_EQ(m_player->source(), QStringLiteral("/movies/before.mp4"));
}

} // namespace
