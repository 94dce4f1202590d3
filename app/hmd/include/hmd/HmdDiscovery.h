// Tells the player item whether a headset is connected: asks the headset runtime at start and then
// every 3000 ms, on the GUI thread.
#pragma once

#include <hmdruntime/HmdRuntime.h>

#include <QObject>

class HmdDiscovery : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hmdRuntimeInstalled READ hmdRuntimeInstalled CONSTANT)
    Q_PROPERTY(bool hmdConnected READ hmdConnected NOTIFY hmdConnectedChanged)

public:
    explicit HmdDiscovery(QObject* parent = nullptr);
    ~HmdDiscovery() override;

    bool hmdRuntimeInstalled() const { return true; }
    bool hmdConnected() const { return m_connected; }
    // Joins the runtime again; for the player item after it released a headset.
    void restart();

signals:
    void foundHmdDevice();
    void hmdConnectedChanged();

public slots:
    void updateHmdConnectedState();

private:
    void startPolling();

    hmdruntime::RuntimeUser m_runtime;
    bool m_connected = false;
};
