// One removable component of the suite as the dialog shows it: its name, whether the user wants
// it removed, what it depends on and, for applications, whether it runs. A running application
// is polled once a second until it is first seen not running, and again after a refresh that
// finds it running. GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class VEXOApplication : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(VEXOApplication* dependency READ dependency CONSTANT FINAL)
    Q_PROPERTY(bool uninstall READ uninstall WRITE setUninstall NOTIFY uninstallChanged FINAL)
    Q_PROPERTY(bool running READ isRunning NOTIFY isRunningChanged FINAL)
public:
    // key: the removal script's word; bundleIdentifier: empty for a component that never runs;
    // dependency: not owned, may be null.
    VEXOApplication(QString key, QString name, QString bundleIdentifier, VEXOApplication* dependency,
        QObject* parent = nullptr);
    ~VEXOApplication() override;

    QString key() const { return m_key; }
    QString bundleIdentifier() const { return m_bundleIdentifier; }
    QString name() const { return m_name; }
    VEXOApplication* dependency() const { return m_dependency; }
    bool uninstall() const { return m_uninstall; }
    void setUninstall(bool uninstall);
    bool isRunning() const { return m_running; }
    // Asks the system now, also for an application not polled since it was last seen stopped,
    // and polls it again while it runs; true when it runs.
    bool refreshRunning();

    // By name, as QString compares: UTF-16 code units, case-sensitive.
    bool operator<(const VEXOApplication& other) const { return m_name < other.m_name; }
    bool operator>(const VEXOApplication& other) const { return other.m_name < m_name; }

public slots:
    // Asks the application to quit; false when it has no bundle identifier or none ran.
    bool terminate();

signals:
    void uninstallChanged(bool uninstall);
    void isRunningChanged(bool isRunning);

private slots:
    void checkRunningStatus();

private:
    QString m_key;
    QString m_bundleIdentifier;
    QString m_name;
    VEXOApplication* m_dependency;
    bool m_uninstall = true;
    bool m_running = false;
    QTimer m_statusTimer;
};
