// Loads the stand-in player screen (data/StandInScreen.qml) against a controller.
#pragma once

#include <QObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QString>

#include <memory>

// Creates the screen from the test data folder in its own engine, with the controller exposed to
// QML as midiController, and keeps the creation errors if that fails. The getters read the
// screen's seekMs, seeks and playing properties and dereference the screen, so check loaded()
// first.
class StandInScreen {
public:
    explicit StandInScreen(QObject* controller)
    {
        m_engine.rootContext()->setContextProperty(QStringLiteral("midiController"), controller);
        QQmlComponent component(&m_engine, QStringLiteral(VEXO_TEST_DATA "/StandInScreen.qml"));
        m_screen.reset(component.create());
        if (!m_screen)
            m_errors = component.errorString();
    }
    bool loaded() const { return m_screen != nullptr; }
    QString errors() const { return m_errors; }
    double seekMs() const { return m_screen->property("seekMs").toDouble(); }
    int seeks() const { return m_screen->property("seeks").toInt(); }
    bool playing() const { return m_screen->property("playing").toBool(); }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_screen;
    QString m_errors;
};
