#include "aws/awsfiledownloader.h"

#include "aws/awsdownload.h"
#include "downloadbackend.h"
#include "timeskew.h"
#include "transfer.h"

#include <handoff/QtHandOff.h>

#include <QDebug>
#include <QDir>
#include <QMetaEnum>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>

namespace {

// The worker only aborts and deletes replies on the way out; this is ample.
constexpr unsigned long kWorkerStopTimeoutMs = 10 * 1000;

// Host and path only: the query holds the signed policy.
QString where(const QUrl& url)
{
    return url.host() + QStringLiteral("  ") + url.path();
}

// A skew answer comes as 403 (Qt's 201), some services send 405 (Qt's 202).
bool isRefusal(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::ContentAccessDenied
        || error == QNetworkReply::ContentOperationNotPermittedError;
}

QString errorName(QNetworkReply::NetworkError error)
{
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

AWSFileDownloader::AWSFileDownloader(const QString& downloadFolder, QObject* parent)
    : QObject(parent)
    , m_downloadFolder(downloadFolder)
    , m_maxFileSize(Transfer::kDefaultMaxFileSize)
{
    // Outcomes travel through queued connections, also before any reply has registered them.
    qRegisterMetaType<QNetworkReply::NetworkError>();
    qRegisterMetaType<AwsDownload*>();
    if (!m_downloadFolder.endsWith(QLatin1Char('/'))) {
        m_downloadFolder += QLatin1Char('/');
    }
    QDir folder(m_downloadFolder);
    if (!folder.exists()) {
        if (folder.mkpath(QStringLiteral("."))) {
            qDebug().noquote() << "creating download folder:" << folder.absolutePath();
        } else {
            m_downloadFolder
                = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QLatin1Char('/');
        }
    }

    m_thread = new QThread;
    m_backend = new DownloadBackend;
    m_backend->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_backend, &QObject::deleteLater);
    connect(m_backend, &DownloadBackend::downloadReady, this, &AWSFileDownloader::requestStarted,
        Qt::DirectConnection);
    m_thread->start(QThread::InheritPriority);
    handoff::invokeQueued(m_backend, [backend = m_backend] { backend->initialize(); });
}

AWSFileDownloader::~AWSFileDownloader()
{
    QList<AwsDownload*> running;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        running.swap(m_downloads);
    }
    for (AwsDownload* d : running) {
        d->cancel();
    }
    m_thread->quit();
    if (!m_thread->wait(kWorkerStopTimeoutMs)) {
        // Deleting the thread now would end the process; leave it and what it holds.
        qWarning() << "update service: the download thread did not stop; leaving it running";
        return;
    }
    // The worker's manager took the replies with it.
    for (AwsDownload* d : running) {
        d->m_owner = nullptr;
        std::lock_guard<std::mutex> lock(d->m_transfer->mutex);
        d->m_transfer->reply = nullptr;
        d->m_transfer->finished = true;
    }
    qDeleteAll(running);
    delete m_thread;
}

void AWSFileDownloader::setAccessId(const QString& id)
{
    m_accessId = id;
}

void AWSFileDownloader::setAccessKey(const QString& key)
{
    m_accessKey = key;
}

AwsDownload* AWSFileDownloader::download(AwsDownload* d)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (AwsDownload* listed : qAsConst(m_downloads)) {
        if (listed != d && addressOf(listed->url()) == addressOf(d->url())) {
            qDebug().noquote() << "Already downloading!" << where(d->url());
            return listed;
        }
    }
    if (!m_downloads.contains(d)) {
        m_downloads.append(d);
        d->m_owner = this;
        d->m_clockCorrection = m_correction;
        {
            std::lock_guard<std::mutex> transferLock(d->m_transfer->mutex);
            d->m_transfer->maxFileSize = m_maxFileSize;
        }
        const QNetworkRequest request = d->request();
        const QString identifier = d->downloadIdentifier();
        const quint64 ticket = d->m_transfer->ticket;
        DownloadBackend* backend = m_backend;
        handoff::invokeQueued(m_backend,
            [backend, request, identifier, ticket] { backend->startDownload(request, identifier, ticket); });
    }
    return d;
}

void AWSFileDownloader::requestStarted(QNetworkReply* reply, const QString& identifier, quint64 ticket)
{
    Q_UNUSED(identifier)
    std::lock_guard<std::mutex> lock(m_mutex);
    if (AwsDownload* d = downloadOfLocked(ticket)) {
        d->setReply(reply);
        // Made here on the worker thread and called on this object's (where sender() is the
        // reply). Both go to this object, which outlives the worker, never to the download: its
        // caller may delete it while the reply reports (the abort its deletion asks for does), and
        // Qt 5 leaks the call object of a queued connection whose receiver is deleted while a
        // signal is being queued to it.
        handoff::connectQueued(reply, &QNetworkReply::downloadProgress, this,
            [this, ticket](qint64 received, qint64 total) { progressOf(ticket, received, total); });
        handoff::connectQueued(reply, &QNetworkReply::finished, this, [this] { replyFinished(); });
        return;
    }
    // Its download was withdrawn before the request went out.
    reply->abort();
    reply->deleteLater();
}

AwsDownload* AWSFileDownloader::downloadOfLocked(quint64 ticket) const
{
    for (AwsDownload* d : qAsConst(m_downloads)) {
        if (d->m_transfer->ticket == ticket) {
            return d;
        }
    }
    return nullptr;
}

void AWSFileDownloader::progressOf(quint64 ticket, qint64 received, qint64 total)
{
    AwsDownload* d = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        d = downloadOfLocked(ticket);
    }
    // A download deleted or completed meanwhile has left the list.
    if (d != nullptr) {
        d->downloadProgress(received, total);
    }
}

void AWSFileDownloader::replyFinished()
{
    // The sender is only compared, never used: a reply whose download was deleted meanwhile may
    // be gone already.
    const QObject* reply = sender();
    if (reply == nullptr) {
        qDebug() << "NOT A VALID REPLY";
        return;
    }
    AwsDownload* d = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (AwsDownload* listed : qAsConst(m_downloads)) {
            std::lock_guard<std::mutex> transferLock(listed->m_transfer->mutex);
            // Finished is set before this call is queued, so a stale call for a reply whose
            // address was reused cannot complete a younger download.
            if (listed->m_transfer->reply == reply && listed->m_transfer->finished) {
                d = listed;
                break;
            }
        }
    }
    if (d == nullptr) {
        qDebug() << "NO ACTIVE DOWNLOAD FOUND FOR REPLY";
        return;
    }

    QNetworkReply::NetworkError error;
    QByteArray body;
    qint64 received;
    qint64 total;
    bool redirected;
    qint64 sentAtMs;
    {
        std::lock_guard<std::mutex> lock(d->m_transfer->mutex);
        error = d->m_transfer->error;
        received = d->m_transfer->received;
        total = d->m_transfer->total;
        redirected = d->m_transfer->redirected;
        sentAtMs = d->m_transfer->sentAtMs;
        if (error == QNetworkReply::NoError) {
            body = d->m_transfer->data;
        } else {
            body = d->m_transfer->errorBody;
        }
    }
    const bool dropped = judgeCorrection(d, error);
    if (isRefusal(error)) {
        // Only the distribution itself may move the clock that dates every signature: not a
        // host a redirect reached, and not the answer to a request signed from its last correction.
        if (dropped) {
            qDebug() << "refused again after a clock correction: the correction is dropped";
        } else if (!redirected && isOwnHost(d->url()) && hasTimeSkew(body, sentAtMs)) {
            // Later requests are signed from the corrected clock.
            qDebug() << "Timescew between client and server detected";
        } else {
            qDebug().noquote() << "Error was" << errorName(error) << "with a body of" << body.size()
                               << "bytes," << where(d->url());
        }
        if (!d->returnAsFile()) {
            qDebug().noquote() << "data download failed" << where(d->url());
        }
    } else if (error != QNetworkReply::NoError) {
        logFailure(d);
    } else {
        if (redirected) {
            qDebug().noquote() << "redirected from" << where(d->url());
        }
        if (!d->returnAsFile()) {
            d->setData(body);
        }
    }
    // The final count stands in for a length the server never announced.
    if (error == QNetworkReply::NoError && d->m_totalSize == -1) {
        d->downloadProgress(received, total >= 0 ? total : received);
    }
    d->releaseReply();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downloads.removeAll(d);
        d->m_owner = nullptr;
    }
    // Last: the caller may dispose of d from here on.
    d->finish();
}

void AWSFileDownloader::logFailure(AwsDownload* d)
{
    QString problem;
    QNetworkReply::NetworkError error;
    {
        std::lock_guard<std::mutex> lock(d->m_transfer->mutex);
        problem = d->m_transfer->problem;
        error = d->m_transfer->error;
    }
    qDebug().noquote() << "download failed:" << errorName(error) << where(d->url()) << problem;
    qDebug() << "Request (raw) headers";
    const QNetworkRequest request = d->request();
    for (const QByteArray& name : request.rawHeaderList()) {
        qDebug().noquote() << QString::fromLatin1(name) + QStringLiteral(": ")
                + QString::fromLatin1(request.rawHeader(name));
    }
    qDebug().noquote() << QString(64, QLatin1Char('-'));
}

void AWSFileDownloader::forget(AwsDownload* d)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloads.removeAll(d);
}

bool AWSFileDownloader::judgeCorrection(const AwsDownload* d, QNetworkReply::NetworkError error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_correctionUnconfirmed || d->m_clockCorrection != m_correction) {
        return false;
    }
    if (error == QNetworkReply::NoError) {
        m_correctionUnconfirmed = false;
        return false;
    }
    if (!isRefusal(error)) {
        return false;
    }
    m_clockOffset = m_offsetBeforeCorrection;
    m_correctionUnconfirmed = false;
    ++m_correction;
    return true;
}

bool AWSFileDownloader::hasTimeSkew(const QByteArray& body, qint64 sentAtMs)
{
    qint64 offset = 0;
    if (!readTimeSkew(body, sentAtMs, &offset)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_correctionUnconfirmed) {
            m_offsetBeforeCorrection = m_clockOffset;
        }
        m_correctionUnconfirmed = true;
        ++m_correction;
        m_clockOffset = offset;
    }
    const qint64 magnitude = std::llabs(offset);
    const QDateTime span = QDateTime::fromMSecsSinceEpoch(magnitude, Qt::UTC);
    qDebug() << "Time skew detected";
    qDebug().noquote() << "Time difference to server" << QString::number(span.date().day() - 1) << "days"
                       << span.time().toString(QStringLiteral("HH:mm:ss"));
    return true;
}

QDateTime AWSFileDownloader::getTime() const
{
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch() + m_clockOffset, Qt::UTC);
}
