/*
 * Each component keeps its running state up to date with a single-shot one-second timer that is
 * restarted only while the last check found the process running, and the constructor runs the
 * first check at once. refreshRunning forces a fresh check, and terminate hands the bundle
 * identifier to the helper.
 */
#include <uninstaller/VEXOApplication.h>

#include <uninstaller/UninstallHelper.h>

#include <QDebug>

VEXOApplication::VEXOApplication(
    QString key, QString name, QString bundleIdentifier, VEXOApplication* dependency, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_bundleIdentifier(std::move(bundleIdentifier))
    , m_name(std::move(name))
    , m_dependency(dependency)
{
    // A single shot, restarted by each check that still finds the process, gives polling that
    // stops by itself once the process is gone.
    m_statusTimer.setSingleShot(true);
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &VEXOApplication::checkRunningStatus);
    checkRunningStatus();
}

VEXOApplication::~VEXOApplication()
{
    m_statusTimer.stop();
}

void VEXOApplication::setUninstall(bool uninstall)
{
    if (uninstall == m_uninstall)
        return;
    m_uninstall = uninstall;
    emit uninstallChanged(m_uninstall);
}

bool VEXOApplication::terminate()
{
    if (m_bundleIdentifier.isEmpty())
        return false;
    if (UninstallHelper::terminateApplication(m_bundleIdentifier)) {
        qDebug().noquote().nospace() << "Successfully terminated all applications " << m_bundleIdentifier;
        return true;
    }
    qDebug() << "No applications to terminate";
    return false;
}

bool VEXOApplication::refreshRunning()
{
    checkRunningStatus();
    return m_running;
}

void VEXOApplication::checkRunningStatus()
{
    // A component without a bundle identifier is never polled and always reads as not running.
    if (m_bundleIdentifier.isEmpty())
        return;
    const bool running = UninstallHelper::isRunning(m_bundleIdentifier);
    // Emits only on a change, so repeated polls of a running process stay silent.
    if (running != m_running) {
        m_running = running;
        emit isRunningChanged(m_running);
    }
    // Once seen stopped, a row is not polled again.
    if (m_running)
        m_statusTimer.start();
}
