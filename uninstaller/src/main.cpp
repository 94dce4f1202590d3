// VEXO-Uninstaller: lists the suite's installed components in a QML dialog, asks running
// applications to quit and removes the chosen components as root.
#include <uninstaller/UninstallManager.h>

#include <frame/SyslogMessageHandler.h>
#include <frame/TembraApplication.h>
#include <frame/VexoSuite.h>

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>

int main(int argc, char* argv[])
{
    TembraApplication app(argc, argv);
    TembraApplication::setApplicationName(QStringLiteral("VEXO-Uninstaller"));
    TembraApplication::setOrganizationDomain(QLatin1String(VexoSuite::organizationDomain));
    TembraApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    QLoggingCategory::setFilterRules(QStringLiteral("qml=false\njs=false"));
    qInstallMessageHandler(syslogMessageHandler);

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app, &TembraApplication::rootContextObjectCreated);

    // Destroyed before the engine: the document may still point at it, but runs no more.
    UninstallManager manager;
    engine.rootContext()->setContextProperty(QStringLiteral("uninstallManager"), &manager);
    qmlRegisterType<UninstallManager>("UninstallManager", 1, 0, "UninstallManager");

    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    // Without its dialog the program could only wait forever for a window nobody sees.
    if (engine.rootObjects().isEmpty()) {
        qCritical("VEXO-Uninstaller: the dialog qrc:/main.qml did not load");
        return 1;
    }
    return app.exec();
}
