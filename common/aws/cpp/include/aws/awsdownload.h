// One download of the update service and the object through which its caller follows it.
// Lives on the downloader's thread; the network side runs on the downloader's worker thread
// and reports back through queued signals.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class AWSFileDownloader;
class Transfer;

// What a signed manifest gives about a file, checked before the file replaces its target.
struct FileExpectation {
    qint64 size = -1; // bytes; -1: not given
    QByteArray sha256; // the raw 32-byte digest; empty: not given

    bool operator==(const FileExpectation& other) const
    {
        return size == other.size && sha256 == other.sha256;
    }
    bool operator!=(const FileExpectation& other) const { return !(*this == other); }
};

class AwsDownload : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
    Q_PROPERTY(qint64 progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(qint64 totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(QString identifier READ downloadIdentifier NOTIFY downloadIdentifierChanged)

public:
    AwsDownload(const QNetworkRequest& request, const QString& folder, const QString& identifier,
        QObject* parent = nullptr);
    // Drops an unfinished temporary file and releases the reply.
    ~AwsDownload() override;

    QNetworkRequest request() const { return m_request; }
    // Replaces the request only; the url stays.
    void setRequest(const QNetworkRequest& request) { m_request = request; }
    QString requestFile() const { return m_requestFile; }
    void setRequestFile(const QString& file) { m_requestFile = file; }
    QString downloadIdentifier() const { return m_identifier; }
    void setDownloadIdentifier(const QString& identifier);
    QString downloadFolder() const { return m_folder; }

    // Makes this a file download: the body goes to a temporary file beside the target, which
    // replaces the target only once complete. Set before the download starts.
    void setTargetFileName(const QString& fileName);
    QString targetFileName() const { return m_targetFileName; }
    bool returnAsFile() const { return !m_targetFileName.isEmpty(); }
    // A file that differs from what is given (a body cut short where nothing announced its
    // length, say) ends in downloadError 206 and leaves the target as it was. More bytes than
    // the size given end the transfer at once. Set before the download starts.
    void setExpectation(const FileExpectation& expected);
    FileExpectation expectation() const { return m_expectation; }

    QUrl url() const { return m_url; }
    qint64 progress() const { return m_progress; }
    // The length the server announced; -1 until known.
    qint64 totalSize() const { return m_totalSize; }
    // The body of a finished data download.
    QByteArray data() const { return m_data; }
    void setData(const QByteArray& data) { m_data = data; }

    // Worker thread: binds the network reply that carries this download.
    void setReply(QNetworkReply* reply);
    // Asks the running reply to abort; a download not yet bound aborts once bound.
    void cancel();

public slots:
    void downloadProgress(qint64 received, qint64 total);
    // Emits the outcome: finished(this), or downloadError with the reply's error.
    void finish();

signals:
    void urlChanged(const QUrl& url);
    void progressChanged(qint64 progress, qint64 total);
    void totalSizeChanged(qint64 total);
    void downloadIdentifierChanged();
    void finished(AwsDownload* download);
    void downloadError(QNetworkReply::NetworkError error);

private:
    friend class AWSFileDownloader;
    friend class AwsCloudfrontDownloader;

    void setUrl(const QUrl& url);
    // Ends a download that is never sent: downloadError(code) from the event loop.
    void failLater(QNetworkReply::NetworkError code);
    // Drops the reply once its outcome is read.
    void releaseReply();

    qint64 m_progress = 0;
    qint64 m_totalSize = -1;
    QUrl m_url;
    QString m_targetFileName;
    FileExpectation m_expectation;
    QString m_folder;
    QString m_requestFile;
    QNetworkRequest m_request;
    QString m_identifier;
    QByteArray m_data;
    std::shared_ptr<Transfer> m_transfer;
    // The downloader's count of clock corrections when this was started.
    quint64 m_clockCorrection = 0;
    // The downloader that lists this download (running or waiting); told when it is deleted.
    AWSFileDownloader* m_owner = nullptr;
};
