// Scripted stand-in for the viewer's update checker (QML type UpdateChecker 1.0) in the viewer's
// Qt Quick Tests. Every instance answers a check, a little later, as the script (UpdateScript,
// "qmlTest.updates") says: a newer version, none, or a failure; the script keeps when each
// check was asked for.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QVariantList>

class UpdateScript : public QObject {
    Q_OBJECT
    // "fail": the check fails; "": no newer version; anything else: the newer version's text.
    Q_PROPERTY(QString answer MEMBER m_answer NOTIFY changed)
    // When each check was asked for (milliseconds since the epoch, as Date.now()), oldest first.
    Q_PROPERTY(QVariantList checks MEMBER m_checks NOTIFY changed)
    // The application names the checks were made for.
    Q_PROPERTY(QStringList applications MEMBER m_applications NOTIFY changed)
public:
    explicit UpdateScript(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    static UpdateScript* instance();

    Q_INVOKABLE void clear()
    {
        m_answer.clear();
        m_checks.clear();
        m_applications.clear();
        emit changed();
    }
    QString answer() const { return m_answer; }
    void recordCheck(qint64 ms, const QString& application)
    {
        m_checks.append(ms);
        m_applications.append(application);
        emit changed();
    }

signals:
    void changed();

private:
    QString m_answer;
    QVariantList m_checks;
    QStringList m_applications;
};

class UpdateCheckerStandIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString applicationName READ applicationName WRITE setApplicationName NOTIFY applicationNameChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QJsonObject updateItem READ updateItem NOTIFY updateItemChanged)
public:
    explicit UpdateCheckerStandIn(QObject* parent = nullptr);

    QString applicationName() const { return m_applicationName; }
    void setApplicationName(const QString& name);
    bool updateAvailable() const { return m_updateAvailable; }
    QJsonObject updateItem() const { return m_updateItem; }

    Q_INVOKABLE void checkAvailableUpdates();

signals:
    void applicationNameChanged();
    void updateAvailableChanged();
    void updateItemChanged();

private:
    void answer();

    QString m_applicationName;
    bool m_updateAvailable = false;
    QJsonObject m_updateItem;
};
