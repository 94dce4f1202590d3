#include <uninstaller/UninstallManager.h>

#include <uninstaller/UninstallHelper.h>
#include <uninstaller/UninstallerEnvironment.h>

#include <frame/VexoSuite.h>

#include <QDebug>
#include <QFileInfo>

namespace {

bool installed(const QString& path)
{
    return QFileInfo::exists(UninstallerEnvironment::suitePath(path));
}

bool applicationInstalled(const char* bundleIdentifier)
{
    return installed(VexoSuite::applicationFolder(*VexoSuite::application(QLatin1String(bundleIdentifier))));
}

} // namespace

UninstallManager::UninstallManager(QObject* parent)
    : QObject(parent)
    , m_model(&TembraListModel<VEXOApplication>::lessCmp, &TembraListModel<VEXOApplication>::greaterCmp)
{
    // Queued connections and signal spies need the outcome's type by name.
    qRegisterMetaType<UninstallManager::UninstallResult>("UninstallManager::UninstallResult");
    searchInstalledApplications();
}

UninstallManager::~UninstallManager()
{
    m_model.clear();
    // Deleted here, not later: after the event loop nothing would run a deferred delete.
    qDeleteAll(m_applications);
    m_applications.clear();
}

bool UninstallManager::isSTOWFSInstalled() const
{
    return installed(VexoSuite::stowfsPath());
}

bool UninstallManager::isCorvaneInstalled() const
{
    return applicationInstalled(VexoSuite::corvaneBundleIdentifier);
}

bool UninstallManager::isTellisInstalled() const
{
    return applicationInstalled(VexoSuite::tellisBundleIdentifier);
}

bool UninstallManager::isVistelInstalled() const
{
    return applicationInstalled(VexoSuite::vistelBundleIdentifier);
}

void UninstallManager::searchInstalledApplications()
{
    qDebug() << "Looking for installed VEXO applications";
    const auto add = [this](VEXOApplication* application) {
        m_applications.append(application);
        m_model.addItem(application);
        return application;
    };
    VEXOApplication* stowfs = nullptr;
    if (isSTOWFSInstalled())
        stowfs = add(
            new VEXOApplication(QStringLiteral("stowfs"), tr("VEXO Stowpak support"), QString(), nullptr));
    if (isCorvaneInstalled()) {
        add(new VEXOApplication(QStringLiteral("corvane"), tr("VEXO Corvane"),
            QLatin1String(VexoSuite::corvaneBundleIdentifier), stowfs));
    }
    if (isTellisInstalled()) {
        add(new VEXOApplication(QStringLiteral("tellis"), tr("VEXO Tellis"),
            QLatin1String(VexoSuite::tellisBundleIdentifier), nullptr));
    }
    if (isVistelInstalled()) {
        add(new VEXOApplication(QStringLiteral("vistel"), tr("VEXO Vistel"),
            QLatin1String(VexoSuite::vistelBundleIdentifier), nullptr));
    }
}

bool UninstallManager::terminateRunningApplications()
{
    bool any = false;
    for (VEXOApplication* application : qAsConst(m_applications)) {
        if (application->isRunning() && application->terminate())
            any = true;
    }
    return any;
}

void UninstallManager::uninstallApplications()
{
    QString arguments;
    bool everyRowChecked = true;
    for (const VEXOApplication* application : qAsConst(m_applications)) {
        if (application->uninstall())
            arguments += QLatin1Char(' ') + application->key();
        else
            everyRowChecked = false;
    }
    if (arguments.isEmpty())
        return;
    if (everyRowChecked)
        arguments += QStringLiteral(" resources");
    // The flags may be old: an application started since the list was made would lose its
    // files while it runs. Marked running, it sends the dialog back to ask for it to close.
    bool running = false;
    for (VEXOApplication* application : qAsConst(m_applications)) {
        if (application->uninstall() && application->refreshRunning())
            running = true;
    }
    if (running) {
        qDebug() << "A checked application runs: nothing removed";
        return;
    }
    const int outcome = UninstallHelper::uninstallApplications(arguments);
    if (outcome == 3) {
        // Started while the password prompt stood open, or run by another user: the removal
        // found it and left it. Ours are marked running again and polled.
        for (VEXOApplication* application : qAsConst(m_applications)) {
            if (application->uninstall())
                application->refreshRunning();
        }
        qDebug() << "A checked application runs: not removed";
        return;
    }
    emit uninstallCompleted(UninstallResult(outcome));
}
