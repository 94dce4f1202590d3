#include "aws/awscloudfrontdownloader.h"

#include "aws/awscloudfrontutils.h"
#include "aws/awsdownload.h"
#include "aws/awsutils.h"
#include "signingconfig.h"

#include <QDebug>

#include <QUrl>
#include <algorithm>

namespace {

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
    signPolicy();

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

void AwsCloudfrontDownloader::signPolicy()
{
    m_encodedPolicy.clear();
    m_signature.clear();
    if (m_baseAddress.isEmpty() || m_distribution.isEmpty() || !m_signing->usable()) {
        return;
    }
    const QString policy = createPolicyTemplate(m_baseAddress, static_cast<quint64>(createExpireDate()));
    m_encodedPolicy = AWSUtils::urlsafeBase64(policy.toLatin1());
    m_signature = CloudfrontUtils::createSignature(policy, m_signing->key.get());
    if (m_signature.isEmpty()) {
        qWarning() << "update check: signing the policy failed; nothing is sent";
    }
}

void AwsCloudfrontDownloader::clockOffsetChanged()
{
    signPolicy();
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

bool AwsCloudfrontDownloader::canSend() const
{
    return !m_signature.isEmpty();
}

qint64 AwsCloudfrontDownloader::createExpireDate() const
{
    // 64-bit: a 32-bit count of seconds ends in 2038.
    return getTime().addYears(2).toMSecsSinceEpoch() / 1000;
}

QString AwsCloudfrontDownloader::createPolicyTemplate(const QString& url, quint64 expiry) const
{
    QString policy
        = QString::fromLatin1(kPolicyTemplate).arg(url + QLatin1Char('*'), QString::number(expiry));
    policy.remove(QLatin1Char(' '));
    return policy;
}

QNetworkRequest AwsCloudfrontDownloader::createNetworkRequest(const QString& file) const
{
    QUrl url(m_baseAddress + file, QUrl::TolerantMode);
    const QString signedItems
        = QStringLiteral("Policy=%1&Signature=%2&Key-Pair-Id=%3")
              .arg(QString::fromLatin1(m_encodedPolicy), QString::fromLatin1(m_signature),
                  QString::fromLatin1(m_signing->keyPairId));
    const QString query = url.query(QUrl::FullyEncoded);
    url.setQuery(query.isEmpty() ? signedItems : query + QLatin1Char('&') + signedItems, QUrl::StrictMode);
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
    if (!canSend()) {
        // Nothing unsigned leaves the machine.
        d->failLater(QNetworkReply::AuthenticationRequiredError);
        return d;
    }
    return download(d);
}

AwsDownload* AwsCloudfrontDownloader::start(AwsDownload* d)
{
    AwsDownload* running = downloadNowOrAddToWaitingDownloads(d);
    if (running != d) {
        delete d;
    }
    return running;
}

AwsDownload* AwsCloudfrontDownloader::downloadData(const QString& file, const QString& identifier)
{
    return start(prepareCFDownload(file, identifier));
}

AwsDownload* AwsCloudfrontDownloader::downloadFile(const QString& file, const QString& identifier)
{
    AwsDownload* d = prepareCFDownload(file, identifier);
    const QString name = d->request().url().fileName(QUrl::FullyDecoded);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        d->failLater(QNetworkReply::ProtocolInvalidOperationError);
        return d;
    }
    d->setTargetFileName(downloadFolder() + name);
    return start(d);
}
