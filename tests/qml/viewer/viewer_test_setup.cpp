#include "viewer_test_setup.h"

#include "midi_controller_stand_in.h"
#include "midi_sender_process.h"
#include "viewer_types.h"

#include <viewer/MidiController.h>

#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QTranslator>

namespace {

// Translates every text to "»" and the text, so a test sees which texts go through qsTr.
class MarkingTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char*, const char* sourceText, const char*, int) const override
    {
        return QStringLiteral("\u00bb") + QString::fromUtf8(sourceText);
    }
    bool isEmpty() const override { return false; }
};

} // namespace

ViewerTestSetup::ViewerTestSetup(QObject* parent)
    : QmlTestSetup(parent)
{
}

UpdateScript* ViewerTestSetup::updates() const
{
    return UpdateScript::instance();
}

void ViewerTestSetup::clearSettings()
{
    QSettings settings;
    settings.clear();
    settings.sync();
}

void ViewerTestSetup::storeSetting(const QString& key, const QVariant& value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

QVariant ViewerTestSetup::storedSetting(const QString& key) const
{
    QSettings settings;
    return settings.value(key);
}

void ViewerTestSetup::markTranslations(bool on)
{
    if (on && !m_marker) {
        m_marker = new MarkingTranslator(this);
        QCoreApplication::installTranslator(m_marker);
    } else if (!on && m_marker) {
        QCoreApplication::removeTranslator(m_marker);
        delete m_marker;
        m_marker = nullptr;
    }
}

void ViewerTestSetup::applicationAvailable()
{
    QmlTestSetup::applicationAvailable();
    // As the program names itself: the update notice shows this version, the settings file
    // lies under the run's own XDG_CONFIG_HOME.
    QCoreApplication::setApplicationName(QStringLiteral("VEXO-Vistel"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.3.0"));
    registerViewerTestTypes();
    if (qEnvironmentVariable("VEXO_TEST_REAL_MIDI") == QLatin1String("1")) {
        // The controller opens the inputs present when it is made: the sender's ports first.
        m_midiSender = new MidiSenderProcess(this);
        if (!m_midiSender->start(qEnvironmentVariable("VEXO_MIDI_SENDER")))
            qWarning("The MIDI sender did not start");
        m_midiController = new MidiController(1);
    } else
        m_midiController = new MidiControllerStandIn(this);
}

void ViewerTestSetup::qmlEngineAvailable(QQmlEngine* engine)
{
    QmlTestSetup::qmlEngineAvailable(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("midiController"), m_midiController);
}

void ViewerTestSetup::cleanupTestCase()
{
    QmlTestSetup::cleanupTestCase();
    markTranslations(false);
    // The real controller ends its message thread while the application still runs.
    if (m_midiController && m_midiController->parent() != this) {
        delete m_midiController;
        m_midiController = nullptr;
    }
    delete m_midiSender;
    m_midiSender = nullptr;
}
