// The update service's transfer layer: runs all network traffic on a worker thread of its
// own, lists the running downloads, binds each reply to its download and completes it.
// Concrete downloaders build the requests (downloadFile, downloadData).
#pragma once

#include <QDateTime>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <mutex>

class AwsDownload;
class DownloadBackend;
class QThread;

class AWSFileDownloader : public QObject {
    Q_OBJECT

public:
    // Creates the folder when missing, else falls back to the user's download folder.
    explicit AWSFileDownloader(const QString& downloadFolder, QObject* parent = nullptr);
    // Aborts and deletes the running downloads; waits a bounded time for the worker thread.
    ~AWSFileDownloader() override;

    // Registers and starts d, or returns the running download of the same address (then d
    // stays with the caller, unstarted). A running download is owned by the downloader; once it
    // has emitted its outcome, by its caller.
    AwsDownload* download(AwsDownload* d);

    // Reads a storage-service error body; on a "RequestTimeTooSkewed" answer whose server time
    // lies within a day of sentAtMs (our clock when the request went out, ms since the epoch),
    // learns the clock offset and returns true. The correction holds until a request signed
    // from it is refused too (then it is dropped) or accepted (then it stays).
    bool hasTimeSkew(const QByteArray& body, qint64 sentAtMs);
    // UTC now plus the learned clock offset.
    QDateTime getTime() const;
    QString downloadFolder() const { return m_downloadFolder; }
    // The most bytes a file download may bring (1 GiB unless set): a longer body, announced or
    // not, ends in downloadError and leaves no partial file. Applies to downloads started later.
    void setMaxFileSize(qint64 bytes) { m_maxFileSize = bytes; }
    qint64 maxFileSize() const { return m_maxFileSize; }

public slots:
    virtual AwsDownload* downloadFile(const QString& file, const QString& identifier = QString()) = 0;
    virtual AwsDownload* downloadData(const QString& file, const QString& identifier = QString()) = 0;
    // Storage-service credentials; no request of this system is signed with them.
    void setAccessId(const QString& id);
    void setAccessKey(const QString& key);
    // Downloader's thread: completes the download of the reply that sent the signal.
    virtual void replyFinished();

protected:
    friend class AwsDownload;

    // What makes two requests the same download: by default their whole address.
    virtual QUrl addressOf(const QUrl& url) const { return url; }
    // Whether an answer from this address may correct the clock: by default any.
    virtual bool isOwnHost(const QUrl& url) const
    {
        Q_UNUSED(url)
        return true;
    }
    // A listed download is being deleted by its caller: drop it from every list.
    virtual void forget(AwsDownload* d);

private slots:
    void requestStarted(QNetworkReply* reply, const QString& identifier, quint64 ticket);

private:
    // Downloader's thread: hands a reply's progress to its download, while that is listed.
    void progressOf(quint64 ticket, qint64 received, qint64 total);
    // The listed download of the ticket, or null; m_mutex held.
    AwsDownload* downloadOfLocked(quint64 ticket) const;
    void logFailure(AwsDownload* d);
    // Judges the last correction by the answer to d: true when it was dropped.
    bool judgeCorrection(const AwsDownload* d, QNetworkReply::NetworkError error);

    QString m_downloadFolder;
    QString m_accessId;
    QString m_accessKey;
    DownloadBackend* m_backend = nullptr;
    QList<AwsDownload*> m_downloads;
    QThread* m_thread = nullptr;
    std::mutex m_mutex;
    std::atomic<qint64> m_clockOffset { 0 };
    // Under the mutex: the offset before the last correction, while no request signed from
    // that correction has been answered, and a count of corrections (dropped ones too) that
    // tells which downloads were signed from the last.
    qint64 m_offsetBeforeCorrection = 0;
    bool m_correctionUnconfirmed = false;
    quint64 m_correction = 0;
    qint64 m_maxFileSize;
};
