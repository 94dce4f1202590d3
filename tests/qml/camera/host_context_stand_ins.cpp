/*
 * Each invokable records its name and arguments in its CallRecorder and emits callsChanged.
 * SeamsAsset::setCustomSettings does this before storing the map, so the call is visible before
 * customSettingsChanged. setStoredSettings replaces the settings without recording anything.
 */
#include "host_context_stand_ins.h"

#include <QQmlEngine>

void SeamsAsset::setStoredSettings(const QVariantMap& settings)
{
    m_settings = settings;
    emit customSettingsChanged();
}

void SeamsAsset::setCustomSettings(const QVariant& provider, const QVariantMap& settings,
    const QString& reason, bool externalUndo, bool canUndo)
{
    m_calls.record(
        QStringLiteral("setCustomSettings"), { provider, settings, reason, externalUndo, canUndo });
    emit callsChanged();
    m_settings = settings;
    emit customSettingsChanged();
}

void SeamsAsset::storeCustomSettings()
{
    m_calls.record(QStringLiteral("storeCustomSettings"));
    emit callsChanged();
}

void SeamsAsset::clearCalls()
{
    m_calls.clear();
    emit callsChanged();
}

void VideoComposer::setApplicationCursor(const QString& name)
{
    m_calls.record(QStringLiteral("setApplicationCursor"), { name });
    emit callsChanged();
}

void VideoComposer::clearCalls()
{
    m_calls.clear();
    emit callsChanged();
}

void registerHostContextStandIns()
{
    // Only SeamsAsset is registered as a type; the composer and the provider reach QML as context
    // properties.
    qmlRegisterType<SeamsAsset>("CameraHostTest", 1, 0, "SeamsAsset");
}
