// Tells the user interface whether a newer release of the running application is published:
// fetches the release manifest through the signed downloader, finds this application's entry
// and compares its version with the running one. Main thread only; registered with QML as
// "UpdateChecker".
#pragma once

#include "aws/versionnumber.h"

#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class AwsCloudfrontDownloader;
class AwsDownload;

class AWSUpdateChecker : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString applicationName READ applicationName WRITE setApplicationName NOTIFY applicationNameChanged)
    Q_PROPERTY(UpdateState updateState READ updateState NOTIFY updateStateChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QJsonObject updateItem READ updateItem NOTIFY updateItemChanged)

public:
    enum UpdateState {
        NO_DOWNLOAD = -1,
        MANIFEST_DOWNLOAD = 0,
        AVAILABLE_VERSION_NEWER = 1,
        AVAILABLE_VERSION_SAME = 2,
        AVAILABLE_VERSION_OLDER = 3,
        ERROR_STATE = 4,
    };
    Q_ENUM(UpdateState)

    // Reads ~/.vexoawsconfig.ini ([app_update] DEFAULT_DISTRIBUTION, DEFAULT_FILE) and takes the
    // running version from QCoreApplication::applicationVersion().
    explicit AWSUpdateChecker(QObject* parent = nullptr);
    ~AWSUpdateChecker() override;

    QString applicationName() const { return m_applicationName; }
    void setApplicationName(const QString& name);
    UpdateState updateState() const { return m_updateState; }
    bool updateAvailable() const { return m_updateState == AVAILABLE_VERSION_NEWER; }
    // Holds one member, "versionString", the version last found in a manifest.
    QJsonObject updateItem() const { return m_updateItem; }

public slots:
    void checkAvailableUpdates();

signals:
    void applicationNameChanged();
    void updateStateChanged(AWSUpdateChecker::UpdateState state);
    void updateAvailableChanged();
    void updateItemChanged();
    void currentVersionChanged();

private slots:
    void handleDownload(AwsDownload* download);
    void parseManifest(const QByteArray& data);
    void manifestLoadError(QNetworkReply::NetworkError error);

private:
    void requestManifest();
    void setErrorState();
    void publish();
    // A download this checker no longer waits for.
    void dispose(AwsDownload* download);

    QString m_distribution;
    QString m_manifestFile;
    AwsCloudfrontDownloader* m_downloader = nullptr;
    QPointer<AwsDownload> m_currentDownload;
    UpdateState m_updateState = NO_DOWNLOAD;
    QString m_applicationName;
    VersionNumber m_currentVersion;
    QJsonObject m_updateItem;
    // The current download has emitted its outcome (so it is this checker's to delete).
    bool m_currentDone = false;
    // A check retries once after a refused request (a clock skew answer).
    bool m_retried = false;
};
