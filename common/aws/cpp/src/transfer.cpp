#include "transfer.h"

#include <handoff/QtHandOff.h>

#include <QDateTime>
#include <QMetaObject>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace {

constexpr size_t kChunkSize = 64 * 1024;

// Qt sets the error of an HTTP error answer only when it finishes, so the status decides
// where its bytes go while they arrive.
bool isErrorAnswer(QNetworkReply* reply)
{
    return reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

// The error Qt gives an HTTP error status when the answer ends by itself.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

std::atomic<quint64> nextTicket { 1 };

} // namespace

Transfer::Transfer()
    : ticket(nextTicket.fetch_add(1))
{
}

void Transfer::attach(QNetworkReply* newReply)
{
    bool abortNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = newReply;
        total = -1;
        received = 0;
        sentAtMs = QDateTime::currentMSecsSinceEpoch();
        m_digest.reset();
        abortNow = cancelled;
    }
    newReply->setReadBufferSize(kReadBufferSize);
    const std::shared_ptr<Transfer> self = shared_from_this();
    // The reply lives on this (the worker) thread, so these run here, before the downloader's
    // queued completion that is connected after them. Their callables may still be freed on Qt's
    // network thread: it receives other signals of the reply, and a thread that drops one of
    // those frees whatever connections of the reply are dropped by then.
    handoff::connectDirect(
        newReply, &QNetworkReply::readyRead, newReply, [self, newReply] { self->receive(newReply); });
    handoff::connectDirect(newReply, &QNetworkReply::redirected, newReply, [self] {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->redirected = true;
    });
    handoff::connectDirect(
        newReply, &QNetworkReply::finished, newReply, [self, newReply] { self->complete(newReply); });
    if (abortNow) {
        newReply->abort();
    }
}

void Transfer::receive(QNetworkReply* source)
{
    std::lock_guard<std::mutex> lock(mutex);
    readAvailable(source);
}

void Transfer::readAvailable(QNetworkReply* source)
{
    if (finished || m_localError != QNetworkReply::NoError) {
        source->skip(source->bytesAvailable());
        return;
    }
    if (isErrorAnswer(source)) {
        errorBody.append(source->read(std::max<qint64>(0, kMaxErrorBodySize - errorBody.size())));
        if (errorBody.size() >= kMaxErrorBodySize) {
            // The rest is never read: an answer that trickles on would hold the download, and
            // every request for its address, for as long as it trickles.
            const QNetworkReply::NetworkError code = source->error() != QNetworkReply::NoError
                ? source->error()
                : errorOfStatus(source->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
            stop(source, code, QStringLiteral("error answer cut at its kept part"));
        }
        return;
    }
    if (total < 0) {
        // Qt drops the length of a compressed body, whose decoded size is unknown.
        const QVariant length = source->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) {
            total = length.toLongLong();
        }
        if (!target.isEmpty() && total > maxFileSize) {
            stop(source, QNetworkReply::UnknownContentError, QStringLiteral("file announced beyond the bound"));
            return;
        }
    }
    char buffer[kChunkSize];
    while (source->bytesAvailable() > 0) {
        const qint64 n = source->read(buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        if (total >= 0 && received + n > total) {
            stop(source, QNetworkReply::ContentConflictError, QStringLiteral("more bytes than announced"));
            return;
        }
        received += n;
        if (target.isEmpty()) {
            if (data.size() + n > kMaxDataSize) {
                stop(source, QNetworkReply::UnknownContentError, QStringLiteral("data larger than 1 MiB"));
                return;
            }
            data.append(buffer, static_cast<int>(n));
            continue;
        }
        if (received > maxFileSize) {
            stop(source, QNetworkReply::UnknownContentError, QStringLiteral("file beyond the bound"));
            return;
        }
        if (expected.size >= 0 && received > expected.size) {
            stop(source, QNetworkReply::ContentConflictError,
                QStringLiteral("file longer than the manifest gives"));
            return;
        }
        QString why;
        if ((!m_file.isOpen() && !m_file.open(target, &why)) || !m_file.write(buffer, n, &why)) {
            stop(source, QNetworkReply::UnknownContentError, why);
            return;
        }
        if (!expected.sha256.isEmpty()) {
            m_digest.addData(buffer, static_cast<int>(n));
        }
    }
}

void Transfer::complete(QNetworkReply* source)
{
    std::lock_guard<std::mutex> lock(mutex);
    readAvailable(source);
    finished = true;
    error = m_localError != QNetworkReply::NoError ? m_localError : source->error();
    if (!target.isEmpty()) {
        settleFile(error == QNetworkReply::NoError);
    }
}

void Transfer::settleFile(bool success)
{
    if (!success) {
        m_file.discard();
        return;
    }
    QString why;
    if (!m_file.isOpen() && !m_file.open(target, &why)) {
        problem = why;
        error = QNetworkReply::UnknownContentError;
        return;
    }
    if (total > 0 && m_file.size() != total) {
        problem = QStringLiteral("file is wrong size!");
        error = QNetworkReply::ContentConflictError;
        m_file.discard();
        return;
    }
    // Where nothing announced the length, a body cut short looks complete: only what the
    // manifest gives can tell.
    if ((expected.size >= 0 && m_file.size() != expected.size)
        || (!expected.sha256.isEmpty() && m_digest.result() != expected.sha256)) {
        problem = QStringLiteral("file is not the one the manifest gives");
        error = QNetworkReply::ContentConflictError;
        m_file.discard();
        return;
    }
    if (!m_file.commit(&why)) {
        problem = why;
        error = QNetworkReply::UnknownContentError;
    }
}

void Transfer::stop(QNetworkReply* source, QNetworkReply::NetworkError code, const QString& why)
{
    m_localError = code;
    problem = why;
    m_file.discard();
    // Not from inside the reply's own signal.
    QMetaObject::invokeMethod(source, &QNetworkReply::abort, Qt::QueuedConnection);
}
