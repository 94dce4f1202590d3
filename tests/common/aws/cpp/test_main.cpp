// Runs the update service tests with a Qt event loop, in a home, configuration and data folder
// of their own, away from any proxy and in a time zone that is not UTC.
#include "cdn_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Shows each event to the test's watch before delivering it, on the receiver's thread (Qt 5
// delivers the events of every thread through notify).
class WatchedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        watchEvent(receiver, event);
        return QCoreApplication::notify(receiver, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid()) {
        return 2;
    }
    for (const char* folder : { "home", "config", "data" }) {
        QDir(home.path()).mkpath(folder);
    }
    setenv("HOME", qPrintable(home.path() + "/home"), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    for (const char* proxy :
        { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" }) {
        unsetenv(proxy);
    }
    // Local time 13 hours from UTC, with daylight saving, so times read as local would show.
    setenv("TZ", "NZST-12NZDT,M9.5.0,M4.1.0/3", 1);

    WatchedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VEXO"));
    QCoreApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
