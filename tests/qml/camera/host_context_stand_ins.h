// Stand-ins of the camera-control host's context objects, for tests only: the seams asset
// whose custom settings hold the seams, the video composer that sets the pointer shape, and
// the asset provider handed back to the asset. Each records its calls in order.
#pragma once

#include "call_recorder.h"

#include <QObject>
#include <QVariantMap>

class SeamsAsset : public QObject {
    Q_OBJECT
    // Tests write it to play settings stored by the host (notifies like a host change).
    Q_PROPERTY(
        QVariantMap customSettings READ customSettings WRITE setStoredSettings NOTIFY customSettingsChanged)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    QVariantMap customSettings() const { return m_settings; }
    void setStoredSettings(const QVariantMap& settings);
    QVariantList calls() const { return m_calls.calls(); }

    // Stores the whole map and notifies, as the host does after every write.
    Q_INVOKABLE void setCustomSettings(const QVariant& provider, const QVariantMap& settings,
        const QString& reason, bool externalUndo, bool canUndo);
    Q_INVOKABLE void storeCustomSettings();
    Q_INVOKABLE void clearCalls();

signals:
    void customSettingsChanged();
    void callsChanged();

private:
    QVariantMap m_settings;
    CallRecorder m_calls;
};

class VideoComposer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    QVariantList calls() const { return m_calls.calls(); }
    Q_INVOKABLE void setApplicationCursor(const QString& name);
    Q_INVOKABLE void clearCalls();

signals:
    void callsChanged();

private:
    CallRecorder m_calls;
};

// Registers SeamsAsset under the test-only module CameraHostTest 1.0.
void registerHostContextStandIns();
