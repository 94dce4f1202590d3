// One Qt application object per test process, and a record of the model tester's complaints.
#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>

template <typename App = QCoreApplication> App& testApp()
{
    static int argc = 1;
    static char name[] = "uninstaller_test";
    static char* argv[] = { name, nullptr };
    // Never destroyed: Qt's own globals are gone by the time static objects are.
    static App* app = new App(argc, argv);
    return *app;
}

// Collects warnings (and worse) of one logging category, or of any for null, while alive.
class CategoryWarnings {
public:
    explicit CategoryWarnings(const char* category)
    {
        s_category = category;
        s_lines.clear();
        m_previous = qInstallMessageHandler(&CategoryWarnings::handler);
    }
    ~CategoryWarnings() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type != QtDebugMsg
            && (!s_category || (context.category && qstrcmp(context.category, s_category) == 0)))
            s_lines << text;
    }
    static inline const char* s_category = nullptr;
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
