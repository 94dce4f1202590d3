// The application frame: file-open events, close requests forwarded to the root window (also
// when they come as SIGTERM or SIGINT), "windowProperties" in QML, and the syslog handler.
#include <frame/SyslogMessageHandler.h>
#include <frame/TembraApplication.h>

#include "time_scale.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <syslog.h>
#include <thread>

namespace {

TembraApplication& app()
{
    static int argc = 1;
    static char name[] = "app_frame_test";
    static char* argv[] = { name, nullptr };
    // No session bus: Qt would start one, and libdbus keeps a buffer to the end (a leak report).
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Never destroyed: Qt's own globals are gone by the time static objects are.
    static TembraApplication* application = new TembraApplication(argc, argv);
    return *application;
}

// A root window that counts close requests and accepts or refuses them.
class RootWindow {
public:
    explicit RootWindow(bool accept)
    {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app(),
            &TembraApplication::rootContextObjectCreated);
        engine.loadData(QByteArray("import QtQuick 2.5\nimport QtQuick.Window 2.2\n"
                                   "Window { property int closings: 0; property bool accept: ")
            + (accept ? "true" : "false") + "; onClosing: { closings++; close.accepted = accept } }");
    }
    QQuickWindow* window() const
    {
        return engine.rootObjects().isEmpty() ? nullptr
                                              : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }
    int closings() const { return window()->property("closings").toInt(); }

    TembraApplication& application = app(); // before the engine
    QQmlApplicationEngine engine;
};

TEST(TembraApplication, TurnsFileOpenEventsIntoOpenDocument)
{
    QSignalSpy opened(&app(), &TembraApplication::openDocument);
    const QString path = QStringLiteral("/movies/a b#%20é.mp4");
    QFileOpenEvent event(path);
    EXPECT_TRUE(QCoreApplication::sendEvent(&app(), &event));
    QCoreApplication::postEvent(&app(), new QFileOpenEvent(QStringLiteral("/x.MP4")));
    QCoreApplication::processEvents();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0][0].toString(), path);
    EXPECT_EQ(opened[1][0].toString(), QStringLiteral("/x.MP4"));
}

TEST(TembraApplication, HandsCloseRequestsToTheRootWindow)
{
    for (bool accept : { true, false }) {
        SCOPED_TRACE(accept);
        RootWindow root(accept);
        ASSERT_TRUE(root.window());
        QCloseEvent close;
        EXPECT_TRUE(QCoreApplication::sendEvent(&app(), &close));
        EXPECT_EQ(root.closings(), 1);
        EXPECT_EQ(close.isAccepted(), accept);
    }
    // Without a root (the last one is gone) the application object handles it itself.
    QCloseEvent close;
    QCoreApplication::sendEvent(&app(), &close);
    EXPECT_TRUE(close.isAccepted());
}

TEST(TembraApplication, PublishesWindowPropertiesOnceTheRootExists)
{
    RootWindow root(true);
    ASSERT_TRUE(root.window());
    QQmlContext* context = root.engine.rootContext();
    ASSERT_TRUE(context->contextProperty("windowProperties").value<QObject*>());

    context->setContextProperty("rootWindow", root.window());
    QQmlExpression none(context, nullptr, "windowProperties.getScreenGeometry(null)");
    EXPECT_EQ(none.evaluate().toRect(), QRect());
    QQmlExpression screen(context, nullptr, "windowProperties.getScreenGeometry(rootWindow)");
    EXPECT_EQ(screen.evaluate().toRect(), root.window()->screen()->geometry());
    EXPECT_FALSE(root.window()->screen()->geometry().isEmpty());

    // A document that fails to load reports no object: nothing is recorded or published.
    QQmlApplicationEngine failed;
    QObject::connect(
        &failed, &QQmlApplicationEngine::objectCreated, &app(), &TembraApplication::rootContextObjectCreated);
    failed.loadData("this is not QML");
    EXPECT_FALSE(failed.rootContext()->contextProperty("windowProperties").isValid());
    QCloseEvent close;
    QCoreApplication::sendEvent(&app(), &close);
    EXPECT_EQ(root.closings(), 1) << "the recorded root still gets close requests";
}

TEST(TembraApplication, TakesSigtermAndSigintAsARequestToClose)
{
    struct Case {
        int signal;
        bool accept;
    };
    for (const Case& c : { Case { SIGTERM, true }, Case { SIGINT, true }, Case { SIGTERM, false } }) {
        SCOPED_TRACE(strsignal(c.signal) + std::string(c.accept ? " accepted" : " refused"));
        RootWindow root(c.accept);
        ASSERT_TRUE(root.window());
        root.window()->show();
        QTimer::singleShot(50, [&] { std::raise(c.signal); });
        // A refused request leaves the program running until something else ends it: 7 once it
        // ran on half a second after the window saw the request, 9 when the request never came.
        // Timed from the request's arrival, not from the start: the signal may wait a while for
        // a loaded machine to run the program.
        QElapsedTimer sinceStart, sinceRequest;
        sinceStart.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (root.closings() > 0 && !sinceRequest.isValid())
                sinceRequest.start();
            if (sinceRequest.isValid() && sinceRequest.elapsed() >= 500)
                QCoreApplication::exit(7);
            else if (sinceStart.elapsed() > testtime::ms(15000))
                QCoreApplication::exit(9);
        });
        poll.start(20);
        EXPECT_EQ(app().exec(), c.accept ? 0 : 7);
        EXPECT_EQ(root.closings(), 1);
    }
}

// The handler's sink, recorded.
struct Line {
    int priority;
    std::string text;
};
std::vector<Line> s_lines;
std::mutex s_linesMutex;
void recordingSink(int priority, const char* text)
{
    std::lock_guard<std::mutex> lock(s_linesMutex);
    s_lines.push_back({ priority, text });
}

TEST(SyslogMessageHandler, WritesAllButDebugAsNoticeVerbatim)
{
    s_lines.clear();
    const SyslogSink previousSink = setSyslogSink(&recordingSink);
    const QtMessageHandler previousHandler = qInstallMessageHandler(&syslogMessageHandler);
    qDebug().noquote() << "debug %s";
    qInfo().noquote() << "info 100% %d";
    qWarning().noquote() << "warning %s%n";
    qCritical().noquote() << "critical %x %p";
    std::thread([] { qWarning().noquote() << "from another thread"; }).join();
    qInstallMessageHandler(previousHandler);
    setSyslogSink(previousSink);

    const std::vector<std::string> expected { "info 100% %d", "warning %s%n", "critical %x %p",
        "from another thread" };
    ASSERT_EQ(s_lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s_lines[i].priority, LOG_NOTICE);
        EXPECT_EQ(s_lines[i].text, expected[i]);
    }
}

void stderrSink(int, const char* text)
{
    std::fprintf(stderr, "sink: %s\n", text);
}

TEST(SyslogMessageHandlerDeathTest, AFatalMessageIsWrittenAndStillEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            setSyslogSink(&stderrSink);
            qInstallMessageHandler(&syslogMessageHandler);
            qFatal("fatal %s", "end %n");
        },
        "sink: fatal end %n");
}

} // namespace
