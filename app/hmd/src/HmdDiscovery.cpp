// Polling the headset runtime for connected headsets.
#include <hmd/HmdDiscovery.h>

#include <QDebug>
#include <QTimer>

namespace {
constexpr int kPollMs = 3000;
}

HmdDiscovery::HmdDiscovery(QObject* parent)
    : QObject(parent)
{
    m_runtime.acquire();
    updateHmdConnectedState();
    // Each run re-arms a single shot bound to this object, so polling stops when it is destroyed;
    // the coarse timer may fire a little late.
    QTimer::singleShot(kPollMs, Qt::CoarseTimer, this, &HmdDiscovery::startPolling);
}

HmdDiscovery::~HmdDiscovery() = default;

void HmdDiscovery::restart()
{
    m_runtime.acquire();
}

void HmdDiscovery::startPolling()
{
    updateHmdConnectedState();
    QTimer::singleShot(kPollMs, Qt::CoarseTimer, this, &HmdDiscovery::startPolling);
}

void HmdDiscovery::updateHmdConnectedState()
{
    // A negative count, a runtime error, counts as not connected.
    const bool connected = hmdruntime::Runtime::detect() > 0;
    // Listeners hear only changes; the debug line comes every poll.
    if (connected != m_connected) {
        m_connected = connected;
        emit hmdConnectedChanged();
    }
    qDebug("** HMD Device Connected: %s", connected ? "true" : "false");
}
