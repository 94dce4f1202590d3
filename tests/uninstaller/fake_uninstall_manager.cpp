/*
 * A fake uninstall manager for tests. install() builds FakeApplication rows from plain maps;
 * m_rows owns them, and the sorted list model only lists them. Both slots record each call with
 * its keys and the root window's visibility. uninstallApplications() emits the scripted outcome
 * only when some row is checked and none is found running. The flags set by startBeforeRemoval()
 * and runElsewhereAtNextRemoval() are used up by the next removal, and install() resets all of
 * this state.
 */
#include "fake_uninstall_manager.h"

#include <QVariantMap>

FakeApplication::FakeApplication(QString key, QString name, FakeApplication* dependency, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_name(std::move(name))
    , m_dependency(dependency)
{
}

void FakeApplication::setUninstall(bool uninstall)
{
    if (uninstall == m_uninstall)
        return;
    m_uninstall = uninstall;
    emit uninstallChanged(uninstall);
}

void FakeApplication::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit isRunningChanged(running);
}

FakeUninstallManager::FakeUninstallManager(QObject* parent)
    : QObject(parent)
    , m_model(TembraListModel<FakeApplication>::lessCmp, TembraListModel<FakeApplication>::greaterCmp)
{
    qRegisterMetaType<UninstallManager::UninstallResult>("UninstallManager::UninstallResult");
}

FakeUninstallManager::~FakeUninstallManager()
{
    removeRows();
}

void FakeUninstallManager::removeRows()
{
    // The model is cleared first, so it no longer lists any row by the time qDeleteAll frees it.
    m_model.clear();
    qDeleteAll(m_rows);
    m_rows.clear();
}

void FakeUninstallManager::install(const QVariantList& rows)
{
    removeRows();
    m_calls.clear();
    m_outcome = UninstallManager::Success;
    m_terminateAnswer = true;
    m_rootWindow = nullptr;
    m_startBeforeRemoval.clear();
    m_runningElsewhere = false;
    for (const QVariant& entry : rows) {
        const QVariantMap fields = entry.toMap();
        // dependsOn is looked up only among rows already built, so a dependency must come earlier
        // in the list; an unknown or later key gives a null dependency.
        auto* application = new FakeApplication(fields.value("key").toString(),
            fields.value("name").toString(), row(fields.value("dependsOn").toString()));
        // The row has no QObject parent, so removeRows() is what deletes it.
        application->setRunning(fields.value("running").toBool());
        m_rows.append(application);
        m_model.addItem(application);
    }
    emit callsChanged();
}

FakeApplication* FakeUninstallManager::row(const QString& key) const
{
    for (FakeApplication* application : m_rows) {
        if (application->key() == key)
            return application;
    }
    return nullptr;
}

void FakeUninstallManager::startBeforeRemoval(const QString& key)
{
    m_startBeforeRemoval << key;
}

void FakeUninstallManager::runElsewhereAtNextRemoval()
{
    m_runningElsewhere = true;
}

void FakeUninstallManager::record(const QString& slot, const QStringList& keys)
{
    QVariantMap call;
    call.insert("slot", slot);
    call.insert("keys", keys);
    // rootVisible is an invalid QVariant when no window was set or the QPointer was nulled by the
    // window's destruction.
    call.insert("rootVisible", m_rootWindow ? QVariant(m_rootWindow->isVisible()) : QVariant());
    m_calls.append(call);
    emit callsChanged();
}

QStringList FakeUninstallManager::keysOfRows(bool (FakeApplication::*test)() const) const
{
    QStringList keys;
    for (const FakeApplication* application : qAsConst(m_rows)) {
        if ((application->*test)())
            keys << application->key();
    }
    return keys;
}

void FakeUninstallManager::uninstallApplications()
{
    const QStringList keys = keysOfRows(&FakeApplication::uninstall);
    record("uninstallApplications", keys);
    bool running = false;
    for (const QString& key : keys) {
        // removeAll() drops every queued copy of the key. For example, startBeforeRemoval("a")
        // followed by a removal with "a" checked marks "a" running, and nothing is reported.
        if (m_startBeforeRemoval.removeAll(key) > 0)
            row(key)->setRunning(true);
        running = running || row(key)->isRunning();
    }
    // Only a removal with something checked uses up this flag; with nothing checked, it waits for
    // a later removal.
    if (!keys.isEmpty() && !running && m_runningElsewhere) {
        m_runningElsewhere = false;
        running = true;
    }
    // As the manager does: nothing to remove, or a checked application running, nothing reported.
    if (!keys.isEmpty() && !running)
        emit uninstallCompleted(UninstallManager::UninstallResult(m_outcome));
}

bool FakeUninstallManager::terminateRunningApplications()
{
    // Records every running row, whether it is checked or not.
    record("terminateRunningApplications", keysOfRows(&FakeApplication::isRunning));
    return m_terminateAnswer;
}
