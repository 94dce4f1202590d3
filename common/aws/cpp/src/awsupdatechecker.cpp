/*
 * Checks whether a newer release is published by downloading a JSON manifest through an
 * AwsCloudfrontDownloader and comparing its version with the running one. checkAvailableUpdates
 * validates the name and version, enters MANIFEST_DOWNLOAD and calls requestManifest. The
 * download's finished or downloadError signal then arrives queued in handleDownload or
 * manifestLoadError, which lead to parseManifest or to an error state. m_currentDownload and
 * m_currentDone track the one download whose result counts, and any other download that reports is
 * disposed. A refused request is retried once per check, guarded by m_retried.
 */
#include "aws/awsupdatechecker.h"

#include "aws/awscloudfrontdownloader.h"
#include "aws/awsdownload.h"
#include "manifest.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Placeholders under the reserved .invalid domain: a real distribution is configured by the
// user (~/.vexoawsconfig.ini and the signing settings), never built in.
const char* const kDefaultDistribution = "vexo-downloads";
const char* const kDefaultManifestFile = "application_release_01.json";

QDebug log()
{
    return qDebug().noquote() << "UpdateChecker:";
}

} // namespace

AWSUpdateChecker::AWSUpdateChecker(QObject* parent)
    : QObject(parent)
    , m_distribution(QLatin1String(kDefaultDistribution))
    , m_manifestFile(QLatin1String(kDefaultManifestFile))
{
    // Gives the item its key before any manifest arrives; parseManifest compares each accepted
    // version with this entry.
    m_updateItem.insert(QStringLiteral("versionString"), QString());

    const QString iniPath = QDir::homePath() + QStringLiteral("/.vexoawsconfig.ini");
    // Without the file the placeholders stay. Keys in [app_update] override them one by one, so a
    // file naming only DEFAULT_FILE keeps the default distribution.
    if (QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        if (ini.childGroups().contains(QStringLiteral("app_update"))) {
            ini.beginGroup(QStringLiteral("app_update"));
            if (ini.contains(QStringLiteral("DEFAULT_DISTRIBUTION"))) {
                m_distribution = ini.value(QStringLiteral("DEFAULT_DISTRIBUTION")).toString();
            }
            if (ini.contains(QStringLiteral("DEFAULT_FILE"))) {
                m_manifestFile = ini.value(QStringLiteral("DEFAULT_FILE")).toString();
            }
            ini.endGroup();
        }
        // Checked after endGroup, so only top-level keys count; they are reported and never read.
        if (ini.contains(QStringLiteral("AccessId")) || ini.contains(QStringLiteral("AccessKey"))) {
            log() << "storage-service credentials in" << iniPath << "are not used";
        }
    }
    // The INI's distribution is the one the downloader starts with, so it is the one in force.
    m_downloader = new AwsCloudfrontDownloader(
        m_distribution, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), nullptr);
    // An empty applicationVersion makes checkAvailableUpdates stop in the error state instead of
    // comparing.
    m_currentVersion = VersionNumber(QCoreApplication::applicationVersion());
}

AWSUpdateChecker::~AWSUpdateChecker()
{
    // Deletes the downloads still running, the current one among them.
    delete m_downloader;
    delete m_currentDownload.data();
}

void AWSUpdateChecker::setApplicationName(const QString& name)
{
    if (name != m_applicationName) {
        m_applicationName = name;
        emit applicationNameChanged();
    }
}

void AWSUpdateChecker::checkAvailableUpdates()
{
    log() << "Calling checkAvailableUpdates in state:" << static_cast<int>(m_updateState);
    if (m_applicationName.isEmpty()) {
        log() << "Error: Application name not set";
        setErrorState();
        return;
    }
    if (m_currentVersion.text.isEmpty()) {
        log() << "Error: Application version not set";
        setErrorState();
        return;
    }
    // Read before the state changes, so the availability signal goes out only when
    // updateAvailable() was true beforehand.
    const bool wasAvailable = updateAvailable();
    m_updateState = MANIFEST_DOWNLOAD;
    m_retried = false;
    requestManifest();
    // The download's signals are queued, so listeners see MANIFEST_DOWNLOAD before any result.
    emit updateStateChanged(m_updateState);
    if (wasAvailable) {
        emit updateAvailableChanged();
    }
}

void AWSUpdateChecker::requestManifest()
{
    AwsDownload* d = m_downloader->downloadData(m_manifestFile);
    // A repeat check can get back the same download object, and only a new one replaces the
    // current. The old one is disposed here only if it already reported; one still running stays
    // connected and is disposed by the stale-download branch when it reports.
    if (d != m_currentDownload) {
        if (m_currentDownload && m_currentDone) {
            dispose(m_currentDownload);
        }
        m_currentDownload = d;
        m_currentDone = false;
    }
    // A repeated check may get the running download back: one connection each.
    connect(d, &AwsDownload::finished, this, &AWSUpdateChecker::handleDownload,
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(d, &AwsDownload::downloadError, this, &AWSUpdateChecker::manifestLoadError,
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

void AWSUpdateChecker::handleDownload(AwsDownload* download)
{
    if (download == nullptr) {
        qDebug() << "Invalid download";
        return;
    }
    if (download != m_currentDownload) {
        dispose(download);
        return;
    }
    m_currentDone = true;
    parseManifest(download->data());
}

void AWSUpdateChecker::manifestLoadError(QNetworkReply::NetworkError error)
{
    // sender() is null on a direct call, and such a call counts as the current download's error.
    auto* download = qobject_cast<AwsDownload*>(sender());
    if (download != nullptr && download != m_currentDownload) {
        dispose(download);
        return;
    }
    m_currentDone = true;
    // A refused request may carry a clock skew answer the downloader has learned from: once more.
    const bool refused = error == QNetworkReply::ContentAccessDenied
        || error == QNetworkReply::ContentOperationNotPermittedError;
    if (refused && !m_retried) {
        m_retried = true;
        log() << "manifest request refused; requesting it once more";
        // Cleared so requestManifest, seeing a different object, does not dispose this one a
        // second time.
        dispose(m_currentDownload);
        m_currentDownload = nullptr;
        requestManifest();
        return;
    }
    log() << "manifest download failed with error" << static_cast<int>(error);
    m_updateState = ERROR_STATE;
    publish();
}

void AWSUpdateChecker::parseManifest(const QByteArray& data)
{
    log() << "Application manifest download complete";
    const ManifestVerdict verdict = evaluateManifest(data, m_applicationName, m_currentVersion);
    for (const QString& message : verdict.messages) {
        log() << message;
    }
    m_updateState = verdict.state;
    // A failed verdict has a null versionString, so the item keeps its last accepted version; an
    // unchanged version sends no signal.
    const bool itemChanged = !verdict.versionString.isNull()
        && m_updateItem.value(QStringLiteral("versionString")).toString() != verdict.versionString;
    if (itemChanged) {
        m_updateItem.insert(QStringLiteral("versionString"), verdict.versionString);
        emit updateItemChanged();
    }
    publish();
}

void AWSUpdateChecker::setErrorState()
{
    const bool wasAvailable = updateAvailable();
    m_updateState = ERROR_STATE;
    emit updateStateChanged(m_updateState);
    if (wasAvailable) {
        emit updateAvailableChanged();
    }
}

// Emits both signals unconditionally, unlike setErrorState, because it ends each manifest result.
void AWSUpdateChecker::publish()
{
    emit updateStateChanged(m_updateState);
    emit updateAvailableChanged();
}

void AWSUpdateChecker::dispose(AwsDownload* download)
{
    // Cuts the download's connections to this object and defers deletion to the event loop, so a
    // download disposed inside its own signal's slot lives until that slot returns.
    download->disconnect(this);
    download->deleteLater();
}
