// What one download shares between the downloader's worker thread, which feeds it from the
// network reply, and the downloader's own thread, which reads the outcome once the reply has
// finished. Every field is guarded by the mutex.
#pragma once

#include "aws/awsdownload.h"
#include "partfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QString>

#include <memory>
#include <mutex>

class Transfer : public std::enable_shared_from_this<Transfer> {
public:
    // In-memory bodies stop here; a manifest is a few hundred bytes.
    static constexpr qint64 kMaxDataSize = 1024 * 1024;
    // File bodies stop here unless the downloader sets another bound: announced or not, a
    // length beyond it would only fill the disk.
    static constexpr qint64 kDefaultMaxFileSize = qint64(1) << 30;
    // Error answers are kept only to look for a clock skew; reading one ends here.
    static constexpr qint64 kMaxErrorBodySize = 64 * 1024;
    // How far Qt reads ahead of us.
    static constexpr qint64 kReadBufferSize = 256 * 1024;

    // Each transfer gets a ticket of its own, which binds its reply to it.
    Transfer();

    // Worker thread: binds the reply, reads it as it arrives and settles the outcome when it
    // finishes (the target file is renamed into place only then, and only when complete).
    void attach(QNetworkReply* reply);

    const quint64 ticket;
    mutable std::mutex mutex;
    QString target; // empty for a data download
    FileExpectation expected; // of a file download
    qint64 maxFileSize = kDefaultMaxFileSize;
    QNetworkReply* reply = nullptr;
    bool cancelled = false;
    bool finished = false;
    qint64 total = -1;
    qint64 received = 0;
    QByteArray data;
    QByteArray errorBody;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString problem; // a local failure, for the log
    bool redirected = false;
    // Our clock (ms since the epoch) when the request was handed to the network.
    qint64 sentAtMs = 0;

private:
    void receive(QNetworkReply* reply);
    void complete(QNetworkReply* reply);
    // Called with the mutex held.
    void readAvailable(QNetworkReply* reply);
    void settleFile(bool success);
    void stop(QNetworkReply* reply, QNetworkReply::NetworkError code, const QString& why);

    PartFile m_file;
    QCryptographicHash m_digest { QCryptographicHash::Sha256 };
    QNetworkReply::NetworkError m_localError = QNetworkReply::NoError;
};
