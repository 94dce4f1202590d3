/*
 * Holds a download's own state on the downloader's thread and mirrors what the worker side needs
 * (target, expectation, cancel request) into the shared Transfer under its mutex. The worker side
 * records finished and error there. finish reads them back and emits the outcome. failLater takes
 * a download that is never sent down the same path. Deleting a download first removes it from its
 * owner's lists, then asks a live reply to abort, then hands the reply to deleteLater.
 */
#include "aws/awsdownload.h"

#include "aws/awsfiledownloader.h"
#include "transfer.h"

#include <handoff/QtHandOff.h>

#include <QMetaObject>

AwsDownload::AwsDownload(
    const QNetworkRequest& request, const QString& folder, const QString& identifier, QObject* parent)
    : QObject(parent)
    , m_url(request.url())
    , m_folder(folder)
    , m_request(request)
    , m_identifier(identifier)
    , m_transfer(std::make_shared<Transfer>())
{
}

AwsDownload::~AwsDownload()
{
    // Once it is unlisted, the owner's progress and completion handlers can no longer find this
    // object while it is being destroyed.
    if (m_owner != nullptr) {
        m_owner->forget(this);
    }
    // cancel must come first: it finds the reply through the Transfer, and after releaseReply that
    // reference is null, so the reply would never be aborted.
    cancel();
    releaseReply();
}

void AwsDownload::setDownloadIdentifier(const QString& identifier)
{
    m_identifier = identifier;
    emit downloadIdentifierChanged();
}

void AwsDownload::setTargetFileName(const QString& fileName)
{
    m_targetFileName = fileName;
    // The worker thread reads the Transfer, so its copy is written only under the mutex.
    std::lock_guard<std::mutex> lock(m_transfer->mutex);
    m_transfer->target = fileName;
}

void AwsDownload::setExpectation(const FileExpectation& expected)
{
    m_expectation = expected;
    std::lock_guard<std::mutex> lock(m_transfer->mutex);
    m_transfer->expected = expected;
}

void AwsDownload::setUrl(const QUrl& url)
{
    if (url != m_url) {
        m_url = url;
        emit urlChanged(m_url);
    }
}

void AwsDownload::failLater(QNetworkReply::NetworkError code)
{
    {
        std::lock_guard<std::mutex> lock(m_transfer->mutex);
        // With finished set, finish reports this code rather than UnknownContentError, and cancel
        // no longer looks for a reply to abort.
        m_transfer->finished = true;
        m_transfer->error = code;
    }
    // Queued, so the caller gets the download back and can connect to downloadError before it is
    // emitted.
    QMetaObject::invokeMethod(this, &AwsDownload::finish, Qt::QueuedConnection);
}

void AwsDownload::setReply(QNetworkReply* reply)
{
    m_transfer->attach(reply);
}

void AwsDownload::cancel()
{
    QNetworkReply* reply = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_transfer->mutex);
        m_transfer->cancelled = true;
        if (!m_transfer->finished) {
            reply = m_transfer->reply;
        }
    }
    if (reply != nullptr) {
        // On the worker thread, which owns the reply.
        handoff::invokeQueued(reply, [reply] { reply->abort(); });
    }
}

void AwsDownload::releaseReply()
{
    QNetworkReply* reply = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_transfer->mutex);
        // The pointer is taken out under the lock, so only one caller ever gets it to delete.
        std::swap(reply, m_transfer->reply);
    }
    if (reply != nullptr) {
        reply->deleteLater();
    }
}

void AwsDownload::downloadProgress(qint64 received, qint64 total)
{
    m_progress = received;
    // Only the first known total is kept: for example, progress (100, -1) then (200, 5000) sets
    // 5000 once, and later totals are ignored.
    if (m_totalSize == -1 && total != -1) {
        m_totalSize = total;
        emit totalSizeChanged(m_totalSize);
    }
    emit progressChanged(received, total);
}

void AwsDownload::finish()
{
    bool done = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    {
        std::lock_guard<std::mutex> lock(m_transfer->mutex);
        done = m_transfer->finished;
        error = m_transfer->error;
    }
    if (!done) {
        emit downloadError(QNetworkReply::UnknownContentError);
    } else if (error != QNetworkReply::NoError) {
        emit downloadError(error);
    } else {
        emit finished(this);
    }
}
