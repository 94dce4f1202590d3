// Downloads from a private content-delivery distribution: every request carries a custom
// policy opening its own address for a few minutes, signed with the user's key pair
// (query items "Policy", "Signature", "Key-Pair-Id").
#pragma once

#include "aws/awsfiledownloader.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>
#include <mutex>
#include <vector>

struct FileExpectation;
struct SigningConfig;

class AwsCloudfrontDownloader : public AWSFileDownloader {
    Q_OBJECT

public:
    // The key pair and the service's host domain come from the user's signing settings; without
    // a usable key pair one warning is logged and every download ends in downloadError.
    // The distribution is applied from the event loop (queued setDistribution).
    AwsCloudfrontDownloader(
        const QString& distribution, const QString& downloadFolder, QObject* parent = nullptr);
    ~AwsCloudfrontDownloader() override;

    AwsDownload* prepareCFDownload(const QString& file, const QString& identifier);
    // The base address followed by the file, with the signed query items; signed when called,
    // for this address only. Unsigned without a distribution or key pair, and for a file with a
    // "?" or "#" (downloads of such a file end in downloadError 302 unsent).
    QNetworkRequest createNetworkRequest(const QString& file) const;
    AwsDownload* createDownload(
        const QNetworkRequest& request, const QString& file, const QString& identifier) const;
    // Starts d once a distribution is set (returning a running download of the same address if
    // there is one), else keeps it waiting for one.
    AwsDownload* downloadNowOrAddToWaitingDownloads(AwsDownload* d);
    // Seconds since the epoch a few minutes after the corrected clock.
    qint64 createExpireDate() const;
    // The policy for the resource url (taken as it stands) until expiry.
    QString createPolicyTemplate(const QString& url, quint64 expiry) const;

    QString distribution() const { return m_distribution; }
    QString baseAddress() const { return m_baseAddress; }

public slots:
    // Sets the distribution; waiting downloads get their signed requests and start.
    void setDistribution(const QString& distribution);
    AwsDownload* downloadData(const QString& file, const QString& identifier = QString()) override;
    AwsDownload* downloadFile(const QString& file, const QString& identifier = QString()) override;

public:
    // As downloadFile, the file checked against what a signed manifest gives before it replaces
    // the target. A download of the same address running with other expectations is not
    // shared: this one then ends in downloadError 206.
    AwsDownload* downloadFile(
        const QString& file, const FileExpectation& expected, const QString& identifier = QString());

protected:
    void forget(AwsDownload* d) override;
    // Without the signed items, which differ from one request to the next.
    QUrl addressOf(const QUrl& url) const override;
    // The distribution's host, as the base address names it.
    bool isOwnHost(const QUrl& url) const override;

private:
    static bool isSigned(const QUrl& url);
    AwsDownload* start(AwsDownload* d);

    QString m_distribution;
    QString m_baseAddress;
    std::unique_ptr<SigningConfig> m_signing;
    std::mutex m_waitingMutex;
    std::vector<AwsDownload*> m_waitingDownloads;
};
