#include "aws/awscloudfrontdownloader.h"

#include "aws/awscloudfrontutils.h"
#include "aws/awsdownload.h"
#include "aws/awsutils.h"
#include "signingconfig.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

// A signed address opens its one file for this long: enough to send the request, too short for
// an address seen on the way (proxies, server logs) to be worth keeping.
constexpr qint64 kSignedAddressLifetimeSeconds = 10 * 60;

const char* const kSignedItems[] = { "Policy", "Signature", "Key-Pair-Id" };

const char* const kPolicyTemplate
    = "{\"Statement\":[{\"Resource\":\"%1\",\"Condition\":{\"DateLessThan\":{\"AWS:EpochTime\":%2}}}]}\n";

// The distribution and domain come from settings files: accept only a plain https root.
bool isPlainHttpsRoot(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.path() == QLatin1String("/") && url.userInfo().isEmpty() && !url.hasQuery()
        && !url.hasFragment();
}

// "*" and "?" are wildcards in a policy's resource. A "?" that starts a query cannot be
// escaped, so a file with a query (or a fragment, which is never sent) is not signed at all;
// written out as %3F or %23, the characters are part of the name.
bool isSignableFile(const QString& file)
{
    return !file.contains(QLatin1Char('?')) && !file.contains(QLatin1Char('#'));
}

// Escaped, a "*" in the name is no wildcard: the resource names one address.
QUrl withoutWildcards(const QUrl& url)
{
    return QUrl(
        url.toString(QUrl::FullyEncoded).replace(QLatin1Char('*'), QLatin1String("%2A")), QUrl::StrictMode);
}

// The query items after the file's own, when the last three are the signed ones.
QList<QPair<QString, QString>> signedItems(const QUrl& url)
{
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    const int count = static_cast<int>(std::size(kSignedItems));
    if (items.size() < count) {
        return {};
    }
    const QList<QPair<QString, QString>> tail = items.mid(items.size() - count);
    for (int i = 0; i < count; ++i) {
        if (tail[i].first != QLatin1String(kSignedItems[i])) {
            return {};
        }
    }
    return tail;
}

} // namespace

AwsCloudfrontDownloader::AwsCloudfrontDownloader(
    const QString& distribution, const QString& downloadFolder, QObject* parent)
    : AWSFileDownloader(downloadFolder, parent)
    , m_signing(std::make_unique<SigningConfig>(SigningConfig::load()))
{
    CloudfrontUtils::instance();
    if (!m_signing->usable()) {
        qWarning().noquote() << "update check disabled:" << m_signing->problem;
    }
    QMetaObject::invokeMethod(
        this, [this, distribution] { setDistribution(distribution); }, Qt::QueuedConnection);
}

AwsCloudfrontDownloader::~AwsCloudfrontDownloader()
{
    // Waiting downloads belong to their callers and outlive this.
    std::lock_guard<std::mutex> lock(m_waitingMutex);
    for (AwsDownload* d : m_waitingDownloads) {
        d->m_owner = nullptr;
    }
}

void AwsCloudfrontDownloader::setDistribution(const QString& distribution)
{
    m_distribution = distribution;
    m_baseAddress = QStringLiteral("https://%1%2/").arg(distribution, m_signing->domain);
    if (!distribution.isEmpty() && !isPlainHttpsRoot(m_baseAddress)) {
        qWarning() << "update check: the distribution and domain form no plain https address";
        m_baseAddress.clear();
    }

    std::vector<AwsDownload*> waiting;
    {
        std::lock_guard<std::mutex> lock(m_waitingMutex);
        for (AwsDownload* d : m_waitingDownloads) {
            d->m_owner = nullptr;
            d->setRequest(createNetworkRequest(d->requestFile()));
            d->setUrl(d->request().url());
        }
        waiting.swap(m_waitingDownloads);
    }
    for (AwsDownload* d : waiting) {
        if (downloadNowOrAddToWaitingDownloads(d) != d) {
            d->failLater(QNetworkReply::OperationCanceledError);
        }
    }
}

void AwsCloudfrontDownloader::forget(AwsDownload* d)
{
    {
        std::lock_guard<std::mutex> lock(m_waitingMutex);
        m_waitingDownloads.erase(
            std::remove(m_waitingDownloads.begin(), m_waitingDownloads.end(), d), m_waitingDownloads.end());
    }
    AWSFileDownloader::forget(d);
}

bool AwsCloudfrontDownloader::isSigned(const QUrl& url)
{
    const QList<QPair<QString, QString>> items = signedItems(url);
    return !items.isEmpty() && !items[0].second.isEmpty() && !items[1].second.isEmpty();
}

QUrl AwsCloudfrontDownloader::addressOf(const QUrl& url) const
{
    if (signedItems(url).isEmpty()) {
        return url;
    }
    QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
    items.erase(items.end() - static_cast<int>(std::size(kSignedItems)), items.end());
    QUrlQuery own;
    own.setQueryItems(items);
    QUrl address = url;
    address.setQuery(items.isEmpty() ? QString() : own.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return address;
}

bool AwsCloudfrontDownloader::isOwnHost(const QUrl& url) const
{
    const QUrl base(m_baseAddress, QUrl::StrictMode);
    return !m_baseAddress.isEmpty() && url.scheme() == base.scheme() && url.host() == base.host()
        && url.port(443) == base.port(443);
}

qint64 AwsCloudfrontDownloader::createExpireDate() const
{
    // 64-bit: a 32-bit count of seconds ends in 2038.
    return getTime().toMSecsSinceEpoch() / 1000 + kSignedAddressLifetimeSeconds;
}

QString AwsCloudfrontDownloader::createPolicyTemplate(const QString& url, quint64 expiry) const
{
    QString policy = QString::fromLatin1(kPolicyTemplate).arg(url, QString::number(expiry));
    policy.remove(QLatin1Char(' '));
    return policy;
}

QNetworkRequest AwsCloudfrontDownloader::createNetworkRequest(const QString& file) const
{
    QUrl url = withoutWildcards(QUrl(m_baseAddress + file, QUrl::TolerantMode));
    if (m_baseAddress.isEmpty() || m_distribution.isEmpty() || !m_signing->usable()
        || !isSignableFile(file)) {
        return QNetworkRequest(url);
    }
    // Signed anew for each request, dated by the clock as last corrected: the policy opens
    // this one address for a few minutes.
    const QString policy = createPolicyTemplate(
        url.toString(QUrl::FullyEncoded), static_cast<quint64>(createExpireDate()));
    const QByteArray signature = CloudfrontUtils::createSignature(policy, m_signing->key.get());
    if (signature.isEmpty()) {
        qWarning() << "update check: signing the request failed; nothing is sent";
    }
    const QString items = QStringLiteral("Policy=%1&Signature=%2&Key-Pair-Id=%3")
                              .arg(QString::fromLatin1(AWSUtils::urlsafeBase64(policy.toLatin1())),
                                  QString::fromLatin1(signature), QString::fromLatin1(m_signing->keyPairId));
    url.setQuery(items, QUrl::StrictMode);
    return QNetworkRequest(url);
}

AwsDownload* AwsCloudfrontDownloader::createDownload(
    const QNetworkRequest& request, const QString& file, const QString& identifier) const
{
    auto* d = new AwsDownload(request, downloadFolder(), identifier);
    d->setRequestFile(file);
    d->setDownloadIdentifier(identifier);
    return d;
}

AwsDownload* AwsCloudfrontDownloader::prepareCFDownload(const QString& file, const QString& identifier)
{
    return createDownload(createNetworkRequest(file), file, identifier);
}

AwsDownload* AwsCloudfrontDownloader::downloadNowOrAddToWaitingDownloads(AwsDownload* d)
{
    std::lock_guard<std::mutex> lock(m_waitingMutex);
    if (m_distribution.isEmpty()) {
        for (AwsDownload* waiting : m_waitingDownloads) {
            if (waiting->url() == d->url() && waiting->returnAsFile() == d->returnAsFile()) {
                return waiting;
            }
        }
        m_waitingDownloads.push_back(d);
        d->m_owner = this;
        return d;
    }
    if (!isSigned(d->request().url())) {
        // Nothing unsigned leaves the machine.
        d->failLater(QNetworkReply::AuthenticationRequiredError);
        return d;
    }
    return download(d);
}

AwsDownload* AwsCloudfrontDownloader::start(AwsDownload* d)
{
    if (!isSignableFile(d->requestFile())) {
        d->failLater(QNetworkReply::ProtocolInvalidOperationError);
        return d;
    }
    AwsDownload* running = downloadNowOrAddToWaitingDownloads(d);
    if (running == d) {
        return d;
    }
    if (running->expectation() != d->expectation()) {
        // The running one would not be checked against what this caller was given.
        d->failLater(QNetworkReply::ContentConflictError);
        return d;
    }
    delete d;
    return running;
}

AwsDownload* AwsCloudfrontDownloader::downloadData(const QString& file, const QString& identifier)
{
    return start(prepareCFDownload(file, identifier));
}

AwsDownload* AwsCloudfrontDownloader::downloadFile(const QString& file, const QString& identifier)
{
    return downloadFile(file, FileExpectation(), identifier);
}

AwsDownload* AwsCloudfrontDownloader::downloadFile(
    const QString& file, const FileExpectation& expected, const QString& identifier)
{
    AwsDownload* d = prepareCFDownload(file, identifier);
    d->setExpectation(expected);
    const QString name = d->request().url().fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        d->failLater(QNetworkReply::ProtocolInvalidOperationError);
        return d;
    }
    d->setTargetFileName(downloadFolder() + name);
    return start(d);
}
