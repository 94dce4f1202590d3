// Stands in for the uninstall manager in the dialog's Qt Quick Tests: the real sorted list
// model over rows that behave like the manager's (the test sets whether each runs), the
// manager's two slots recorded, and a scripted outcome reported before the removal returns.
#pragma once

#include <uninstaller/TembraListModel.h>
#include <uninstaller/UninstallManager.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>

class FakeApplication : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(FakeApplication* dependency READ dependency CONSTANT FINAL)
    Q_PROPERTY(bool uninstall READ uninstall WRITE setUninstall NOTIFY uninstallChanged FINAL)
    Q_PROPERTY(bool running READ isRunning NOTIFY isRunningChanged FINAL)
    Q_PROPERTY(QString key READ key CONSTANT)
public:
    FakeApplication(QString key, QString name, FakeApplication* dependency, QObject* parent = nullptr);

    QString key() const { return m_key; }
    QString name() const { return m_name; }
    FakeApplication* dependency() const { return m_dependency; }
    bool uninstall() const { return m_uninstall; }
    void setUninstall(bool uninstall);
    bool isRunning() const { return m_running; }
    // The test's hand on the process: not a property the document could write.
    Q_INVOKABLE void setRunning(bool running);

    bool operator<(const FakeApplication& other) const { return m_name < other.m_name; }
    bool operator>(const FakeApplication& other) const { return other.m_name < m_name; }

signals:
    void uninstallChanged(bool uninstall);
    void isRunningChanged(bool isRunning);

private:
    QString m_key;
    QString m_name;
    FakeApplication* m_dependency;
    bool m_uninstall = true;
    bool m_running = false;
};

class FakeUninstallManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QAbstractListModel* model READ model CONSTANT FINAL)
    // Each call: { slot, keys (the checked rows in search order), rootVisible }.
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)
    // Reported by the next removal: 0 Success, 1 Cancelled, 2 Failed.
    Q_PROPERTY(int outcome MEMBER m_outcome)
    // What terminateRunningApplications() answers.
    Q_PROPERTY(bool terminateAnswer MEMBER m_terminateAnswer)
    // The window whose visibility each call records.
    Q_PROPERTY(QWindow* rootWindow MEMBER m_rootWindow)
public:
    explicit FakeUninstallManager(QObject* parent = nullptr);
    ~FakeUninstallManager() override;

    QAbstractListModel* model() { return &m_model; }
    QVariantList calls() const { return m_calls; }

    // Replaces the rows, in search order: [{ key, name, dependsOn (a key), running }]. The
    // calls, outcome (Success) and answer (true) start afresh.
    Q_INVOKABLE void install(const QVariantList& rows);
    Q_INVOKABLE FakeApplication* row(const QString& key) const;
    // The application of the row starts just before the next removal, which then finds it
    // running (when checked), marks it and reports nothing, as the manager does.
    Q_INVOKABLE void startBeforeRemoval(const QString& key);
    // Another user's instance of a checked application runs at the next removal, which finds
    // it and reports nothing, as the manager does; no row shows it running.
    Q_INVOKABLE void runElsewhereAtNextRemoval();

public slots:
    void uninstallApplications();
    bool terminateRunningApplications();

signals:
    void uninstallCompleted(UninstallManager::UninstallResult result);
    void callsChanged();

private:
    // Keys of the rows, in search order, for which the test holds.
    QStringList keysOfRows(bool (FakeApplication::*test)() const) const;
    void record(const QString& slot, const QStringList& keys);
    void removeRows();

    TembraListModel<FakeApplication> m_model;
    QList<FakeApplication*> m_rows;
    QStringList m_startBeforeRemoval;
    bool m_runningElsewhere = false;
    QVariantList m_calls;
    int m_outcome = UninstallManager::Success;
    bool m_terminateAnswer = true;
    QPointer<QWindow> m_rootWindow;
};
