/*
 * Sets up the dialog's QML test runner: it owns the fake manager and exposes it to each engine as
 * "uninstallManager", registers UninstallManager once, and counts the engine's quit requests.
 */
#include "uninstaller_quick_setup.h"

#include <uninstaller/UninstallManager.h>

#include <QQmlContext>
#include <QQmlEngine>

UninstallerQuickSetup::UninstallerQuickSetup(QObject* parent)
    : QmlTestSetup(parent)
    , m_manager(new FakeUninstallManager(this))
{
}

void UninstallerQuickSetup::clearQuitCount()
{
    m_quitCount = 0;
    emit quitCountChanged();
}

void UninstallerQuickSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    QmlTestSetup::qmlEngineAvailable(engine);
    // The function-local static runs the registration once, however many engines are created.
    static const int registered
        = qmlRegisterType<UninstallManager>("UninstallManager", 1, 0, "UninstallManager");
    Q_UNUSED(registered)
    engine->rootContext()->setContextProperty(QStringLiteral("uninstallManager"), m_manager);
    connect(engine, &QQmlEngine::quit, this, [this] {
        ++m_quitCount;
        emit quitCountChanged();
    });
}
