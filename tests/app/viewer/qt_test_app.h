// One Qt application object per test process, and a capture of what Qt logs.
#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>

#include <cstdlib>

// testApp makes one application object of type App on its first call, from static arguments that
// live as long as it does, and returns that same object on later calls with the same App.
// LogCapture swaps in a message handler that adds lines to one process-wide list under a mutex.
// Debug messages are tagged D: and kept only when asked for; every other type is tagged W:. Its
// destructor puts the earlier handler back.
template <typename App = QCoreApplication> App& testApp()
{
    static int argc = 1;
    static char name[] = "app_viewer_test";
    static char* argv[] = { name, nullptr };
    static App app(argc, argv);
    return app;
}

// Records warnings (and, when asked, debug messages) while alive.
class LogCapture {
public:
    explicit LogCapture(bool withDebug = false)
    {
        QMutexLocker lock(&mutex());
        s_debug = withDebug;
        // A new capture empties the list, so it never shows lines from an earlier capture.
        lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    QStringList warnings() const
    {
        QMutexLocker lock(&mutex());
        return lines().filter(QStringLiteral("W:"));
    }
    QStringList all() const
    {
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg && !s_debug)
            return;
        QMutexLocker lock(&mutex());
        lines() << (type == QtDebugMsg ? QStringLiteral("D:") : QStringLiteral("W:")) + text;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static inline bool s_debug = false;
    QtMessageHandler m_previous;
};
