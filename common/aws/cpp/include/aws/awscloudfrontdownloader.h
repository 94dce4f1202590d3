// Downloads from a private content-delivery distribution: every request carries a custom
// policy opening the whole distribution for two years, signed with the user's key pair
// (query items "Policy", "Signature", "Key-Pair-Id").
#pragma once

#include "aws/awsfiledownloader.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <memory>
#include <mutex>
#include <vector>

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
    // The base address followed by the file, with the signed query items after any query of its own.
    QNetworkRequest createNetworkRequest(const QString& file) const;
    AwsDownload* createDownload(
        const QNetworkRequest& request, const QString& file, const QString& identifier) const;
    // Starts d once a distribution is set (returning a running download of the same address if
    // there is one), else keeps it waiting for one.
    AwsDownload* downloadNowOrAddToWaitingDownloads(AwsDownload* d);
    // Seconds since the epoch two years after the corrected clock.
    qint64 createExpireDate() const;
    QString createPolicyTemplate(const QString& url, quint64 expiry) const;

    QString distribution() const { return m_distribution; }
    QString baseAddress() const { return m_baseAddress; }

public slots:
    // Sets the distribution and signs a new policy for all later requests.
    void setDistribution(const QString& distribution);
    AwsDownload* downloadData(const QString& file, const QString& identifier = QString()) override;
    AwsDownload* downloadFile(const QString& file, const QString& identifier = QString()) override;

protected:
    // A policy dated by a wrong clock would be refused again: sign anew.
    void clockOffsetChanged() override;
    void forget(AwsDownload* d) override;

private:
    void signPolicy();
    bool canSend() const;
    AwsDownload* start(AwsDownload* d);

    QString m_distribution;
    QString m_baseAddress;
    QByteArray m_encodedPolicy;
    QByteArray m_signature;
    std::unique_ptr<SigningConfig> m_signing;
    std::mutex m_waitingMutex;
    std::vector<AwsDownload*> m_waitingDownloads;
};
