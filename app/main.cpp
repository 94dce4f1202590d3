// VEXO-Vistel: plays 360-degree VR movies in a Qt Quick window. Sets up OpenGL and logging, makes
// the application object, registers the native QML types, publishes the MIDI controller and the
// user guide opener, loads the main document and runs the event loop.
#include <aws/awsupdatechecker.h>
#include <frame/SyslogMessageHandler.h>
#include <frame/TembraApplication.h>
#include <frame/VexoSuite.h>
#include <kvr/SourceName.h>
#include <player/PlayItem.h>
#include <player/VideoLayerPaintedItem.h>
#include <viewer/MidiController.h>
#include <viewer/TembraSettings.h>
#include <viewer/TextFileLoader.h>
#include <viewer/VexoGuideHelper.h>

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSurfaceFormat>
#include <QUrl>

#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QSurfaceFormat format;
    format.setMajorVersion(3);
    format.setMinorVersion(2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QLoggingCategory::setFilterRules(QStringLiteral("qml=false\njs=false"));
    qInstallMessageHandler(syslogMessageHandler);

    TembraApplication app(argc, argv);
    TembraApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
    TembraApplication::setOrganizationDomain(QLatin1String(VexoSuite::organizationDomain));
    TembraApplication::setApplicationVersion(QStringLiteral("1.3.0"));

    qmlRegisterType<TextFileLoader>("TextFileLoader", 1, 0, "TextFileLoader");
    qmlRegisterType<TembraSettings>("TembraSettings", 1, 0, "TembraSettings");
    qmlRegisterType<AWSUpdateChecker>("UpdateChecker", 1, 0, "UpdateChecker");
    qmlRegisterType<PlayItem>("PlayItem", 1, 0, "PlayItem");
    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &app, &TembraApplication::rootContextObjectCreated);
    qmlRegisterType<VideoLayerPaintedItem>("VideoLayerItem", 1, 0, "VideoLayerItem");

    MidiController midiController(1);
    engine.rootContext()->setContextProperty(QStringLiteral("midiController"), &midiController);

    engine.load(QUrl(QStringLiteral("qrc:/qml/main_osx.qml")));
    // Without its window the program could only wait for ever for one nobody sees.
    if (engine.rootObjects().isEmpty()) {
        qCritical("VEXO-Vistel: the main window qrc:/qml/main_osx.qml did not load");
        return 1;
    }

    // Reached by the document only from handlers that run later.
    auto guideHelper = std::make_unique<VexoGuideHelper>(QStringLiteral("vistel"));
    engine.rootContext()->setContextProperty(QStringLiteral("guideHelper"), guideHelper.get());

    QObject* root = engine.rootObjects().first();
    QObject::connect(&app, SIGNAL(openDocument(QString)), root, SIGNAL(openDocument(QString)));

    // One movie may be named: "file://" is no URL here, only a prefix the player item adds. The
    // engine's own suffix test, so that the names it plays are the names opened here.
    if (argc == 2 && argv[1][0] != '-' && KVR::hasMovieSuffix(argv[1]))
        emit app.openDocument(QString::fromUtf8(argv[1]));

    const int code = app.exec();
    guideHelper.reset();
    return code;
}
