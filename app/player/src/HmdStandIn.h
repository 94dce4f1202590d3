// Stands in for the headset support until it is built: discovery that never finds a headset, so no
// headset device is ever made.
#pragma once

#include <hmd/IHMDDevice.h>

#include <QObject>

#include <memory>

namespace VEXO {
class IVexoPlayer;
}

class HmdDiscovery : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hmdRuntimeInstalled READ hmdRuntimeInstalled CONSTANT)
    Q_PROPERTY(bool hmdConnected READ hmdConnected NOTIFY hmdConnectedChanged)
public:
    using QObject::QObject;

    bool hmdRuntimeInstalled() const { return true; }
    bool hmdConnected() const { return false; }
    void restart() { }

signals:
    void foundHmdDevice();
    void hmdConnectedChanged();
};

// Render thread. No headset can be opened.
inline std::unique_ptr<VEXO::IHMDDevice> makeHmdDevice(VEXO::IVexoPlayer*)
{
    return nullptr;
}
