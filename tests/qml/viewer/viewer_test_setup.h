// Setup of the viewer's Qt Quick Test runner: the library runner's setup (qmlTest, the
// windowProperties stand-in, the run's surface format) plus the viewer's native types: stand-ins
// for PlayItem 1.0, VideoLayerItem 1.0 and UpdateChecker 1.0 (scripted through
// qmlTest.updates), the real TembraSettings 1.0 and TextFileLoader 1.0, and "midiController": a
// stand-in, or the real controller when VEXO_TEST_REAL_MIDI is 1 (after the sender program named
// by VEXO_MIDI_SENDER has opened its ports).
#pragma once

#include "midi_sender_process.h"
#include "qml_test_setup.h"
#include "update_checker_stand_in.h"

class QTranslator;

class ViewerTestSetup : public QmlTestSetup {
    Q_OBJECT
    Q_PROPERTY(UpdateScript* updates READ updates CONSTANT)
    // With the real controller: the MIDI sender, started before it (VEXO_MIDI_SENDER); else null.
    Q_PROPERTY(MidiSenderProcess* midiSender READ midiSender CONSTANT)
public:
    explicit ViewerTestSetup(QObject* parent = nullptr);

    UpdateScript* updates() const;
    MidiSenderProcess* midiSender() const { return m_midiSender; }

    // The program's settings store (the run's XDG_CONFIG_HOME): emptied, one key written or
    // read ("group/key"; undefined when absent).
    Q_INVOKABLE void clearSettings();
    Q_INVOKABLE void storeSetting(const QString& key, const QVariant& value);
    Q_INVOKABLE QVariant storedSetting(const QString& key) const;
    // On: every text passed through qsTr from then on reads "»" and its source text (bindings
    // made before keep their text: the engine's retranslation would re-run every binding of the
    // test too); off: the texts as written.
    Q_INVOKABLE void markTranslations(bool on);

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    QTranslator* m_marker = nullptr;
    QObject* m_midiController = nullptr;
    MidiSenderProcess* m_midiSender = nullptr;
};
