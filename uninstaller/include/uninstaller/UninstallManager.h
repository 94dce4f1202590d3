// The suite's removable components found on this machine, one row each, and what can be done
// to them: ask running applications to quit, and remove the checked ones as root. The search
// runs once, in the constructor. GUI thread.
#pragma once

#include <uninstaller/TembraListModel.h>
#include <uninstaller/VEXOApplication.h>

#include <QList>
#include <QObject>

class QAbstractListModel;

class UninstallManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel* model READ model CONSTANT FINAL)
public:
    enum UninstallResult { Success = 0, Cancelled = 1, Failed = 2 };
    Q_ENUM(UninstallResult)

    explicit UninstallManager(QObject* parent = nullptr);
    ~UninstallManager() override;

    // The rows sorted by name; the manager owns them.
    QAbstractListModel* model() { return &m_model; }

    bool isSTOWFSInstalled() const;
    bool isCorvaneInstalled() const;
    bool isTellisInstalled() const;
    bool isVistelInstalled() const;

public slots:
    // Removes the checked components and emits uninstallCompleted before returning. With none
    // checked, or a checked application found running just before the password prompt or by
    // the removal itself (for any user; a row of ours then shows it running), it emits nothing:
    // nothing was removed, or only the components before that application. Blocks for the whole
    // password prompt and removal.
    void uninstallApplications();
    // Asks every running application to quit, checked or not; true when any was asked.
    bool terminateRunningApplications();

signals:
    void uninstallCompleted(UninstallManager::UninstallResult result);

private:
    void searchInstalledApplications();

    TembraListModel<VEXOApplication> m_model;
    QList<VEXOApplication*> m_applications; // in search order, which is the removal order
};
